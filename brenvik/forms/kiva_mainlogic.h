#pragma once
// What the main window does, without the window: the chosen year with its calculator and table,
// the period, the hand-over, the default file names and both exports. The window only shows
// this and passes clicks on; a test drives it directly.

#include "brenvik/anyk/anyk_core.h"
#include "brenvik/kiva_calculator_custom.h"
#include "brenvik/kiva_data.h"
#include "brenvik/kiva_table.h"
#include "brenvik/package/anykpackagesettings.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace brenvik {

class TKivaMainLogic {
public:
    // Shown when the tax number or the name (the required fields of the first page) is blank.
    inline static const QString RequiredText = QStringLiteral("Az adózó adószámát és nevét kötelező megadni!");

    TKivaMainLogic();

    // Today, for the preselected year and quarter; tests fix it.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    // The registered years, ascending.
    QStringList Years() const;
    // The current calendar year when registered, else the last one.
    QString DefaultYear() const;

    quint32 Year() const { return FYear; }
    // A new calculator, table and period list; the period becomes today's quarter when the year
    // offers it, else the last period. Typed figures are lost.
    void SetYear(quint32 year);
    TKIVAPeriod Period() const { return FPeriod; }
    void SetPeriod(TKIVAPeriod period);
    const QList<TKIVAPeriodItem> &Periods() const { return FPeriods; }
    // The item of that period, else the last one (as the period list chooses).
    int PeriodIndex(int periodId) const;

    TCustomKIVACalculator *Calculator() const { return FCalculator.get(); }
    TKivaTable &Table() { return FTable; }
    TKivaData &KivaData() { return FKIVAData; }
    bool IsFullYear() const { return FPeriod == TKIVAPeriod::kpFull; }

    // The hand-over: on success the figures are in the table, year and period chosen.
    bool LoadCommandLineData(const QString &param, TKivaClipboard *clipboard);

    // "12345678-1-42": eight digits, the kind 1-5, two digits.
    static bool IsTaxNumber(const QString &adoszam);

    // "12345678_2024KIVA_E.xml", "..._N3.xml" (period id + 1).
    QString BuildDefaultFileName(const QString &folder, const QString &adoszamText, const QString &ext) const;

    // The figures of the declaration: the table's record, the taxpayer from the edits, the data
    // provider kept from the hand-over; `more` lets the extra-data frame add its values.
    void RefillData(const QString &adoszam, const QString &cegnev, const std::function<void(TKivaData &)> &more);
    // Refuses a month with the exporter's text; otherwise writes the year's declaration.
    void ExportDeclaration(const QString &fileName, const package::TAnykPackageSettings &settings);
    // Asks the question, starts the import and says how it went.
    void OfferImport(const QString &fileName, const TAnykAppLocations &locations, int waitMs = 1500);

    // The visible fields of the table, label in column A and value in column B, field i in row
    // i + 1; replaced only when complete.
    void ExportSpreadsheet(const QString &fileName) const;

private:
    std::unique_ptr<TCustomKIVACalculator> FCalculator;
    quint32 FYear = 0;
    TKIVAPeriod FPeriod = TKIVAPeriod::kpFull;
    QList<TKIVAPeriodItem> FPeriods;
    TKivaData FKIVAData;
    TKivaTable FTable;
};

} // namespace brenvik
