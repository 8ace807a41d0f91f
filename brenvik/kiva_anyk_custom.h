#pragma once
// The small-business-tax declaration of one KIVA computation as the form filler's import file.
// The base does what every year does (taxpayer, period, the form, the field definitions, the
// file); a year's class answers its form's name, version and definition member and fills the
// header, the advance page of a quarter and the settlement page of the whole year with that
// year's field codes. Amounts go in thousands of forints, head counts as they are.

#include "brenvik/anyk/anyk_core.h"
#include "brenvik/kiva_data.h"
#include "brenvik/package/anykpackagesettings.h"
#include "brenvik/qor/qor_registers.h"

#include <QDate>
#include <QString>

#include <memory>

namespace brenvik {

class TKIVACustomANYKExport;
using TKIVAExportClass = std::unique_ptr<TKIVACustomANYKExport> (*)(const package::TAnykPackageSettings &);

class TKIVAExportANYKRegister : public TqorNameRegister<TKIVAExportClass> {
public:
    // The process-wide register with every built-in year registered.
    static TKIVAExportANYKRegister &GetDefault();
};

class TKIVACustomANYKExport {
public:
    inline static const QString MonthlyRefused = QStringLiteral("Havi KIVA jelentés nem exportálható ÁNYK-ba!");

    explicit TKIVACustomANYKExport(const package::TAnykPackageSettings &settings) : FSettings(settings) {}
    virtual ~TKIVACustomANYKExport() = default;

    template <typename C> static std::unique_ptr<TKIVACustomANYKExport> Create(const package::TAnykPackageSettings &s)
    {
        return std::make_unique<C>(s);
    }
    static void RegisterExporter(TKIVAExportClass exporterClass, quint32 AYear);
    // None (nullptr) for a year without an exporter.
    static TKIVAExportClass GetExporterClass(quint32 AYear);

    // Writes the declaration of the figures (period 0 the whole year, 1-4 a quarter; a month is
    // refused with MonthlyRefused). The definitions are read before the file is touched, so a
    // package fault leaves no file; the file itself is replaced only when complete.
    void Execute(const QString &AFileName, const TKivaData &AKivaData);
    // The document of the figures, not yet written (what Execute writes).
    std::unique_ptr<TanykExport> BuildDocument(const TKivaData &AKivaData);

    virtual QString GetFormName() const = 0;
    virtual QString GetFormVersion() const = 0;
    virtual QString GetDefinitionsName() const = 0;

    QString DefinitionsFileName() const { return FSettings.PackageFileName; }
    TanykForm *Form() const { return FForm; }
    const TKivaData *KivaData() const { return FKivaData; }
    QString Adoszam() const { return FAdoszam; }
    QString CegNev() const { return FCegNev; }
    QDate PeriodBegin() const { return FPeriodBegin; }
    QDate PeriodEnd() const { return FPeriodEnd; }

    // Thousands, halves away from zero (1500 -> 2, 1499 -> 1, -1500 -> -2).
    static qint64 ToThousands(qint64 value);
    // Takes what is left of an allowance for one amount: earlier amounts use it up first.
    static qint64 TakeAllowance(qint64 amount, qint64 &remaining);

protected:
    virtual QString HeaderPageIdent() const = 0;
    virtual void WriteHeader();
    virtual void WriteAdvance() = 0;
    virtual void WriteSettlement() = 0;

    // The shapes the years share; a year's writer picks its variant.
    enum class TAllowances { None, WhenNotZero, Always };
    void WriteHeaderPage(bool fuelAllowanceMark);
    // fuelDeducted: the personnel cost goes in less the fuel allowance (2021, 2022).
    void WriteAdvancePage(bool fuelDeducted, TAllowances allowances);
    void WriteSettlementPage(bool fuelDeducted, TAllowances allowances, bool headCountsByKind);

    qint64 Data(const char *name) const;
    qint64 K(qint64 value) const { return ToThousands(value); }
    int Period() const { return FKivaData->Period(); }

private:
    // Month allowances of the advance page per quarter, or of the settlement page.
    void WriteMonthAllowances(TanykPage *page, const QList<QPair<int, const char *>> &months, TAllowances how) const;

    package::TAnykPackageSettings FSettings;
    TanykExport *FExport = nullptr;
    TanykForm *FForm = nullptr;
    const TKivaData *FKivaData = nullptr;
    QString FCegNev;
    QDate FPeriodEnd;
    QString FAdoszam;
    QDate FPeriodBegin;
};

void RegisterBuiltInKIVAExporters(TKIVAExportANYKRegister &reg);

} // namespace brenvik
