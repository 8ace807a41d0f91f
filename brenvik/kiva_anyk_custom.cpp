/*
 * Builds a small-business-tax declaration document from one period's data and writes it to a file.
 * Exporter classes are found by year through a process-wide register. BuildDocument checks the
 * period and stores the data, tax number, name and period bounds in members. It then creates the
 * form and calls the virtual WriteHeader, followed by WriteAdvance for a quarter or
 * WriteSettlement for the year. The year classes override these to choose the page helpers'
 * options. The page helpers use FForm and FKivaData, so they work only during BuildDocument.
 */
#include "brenvik/kiva_anyk_custom.h"

#include "brenvik/package/anykdefinitions.h"
#include "brenvik/qor/qor_date.h"

namespace brenvik {

TKIVAExportANYKRegister &TKIVAExportANYKRegister::GetDefault()
{
    // The built-in exporters are registered exactly once, on the first call, and under C++ static
    // initialisation rules that first call is thread-safe.
    static TKIVAExportANYKRegister reg = [] {
        TKIVAExportANYKRegister r;
        RegisterBuiltInKIVAExporters(r);
        return r;
    }();
    return reg;
}

void TKIVACustomANYKExport::RegisterExporter(TKIVAExportClass exporterClass, quint32 AYear)
{
    // Years are keyed by their decimal text, for example 2024 as "2024".
    TKIVAExportANYKRegister::GetDefault().Register(QString::number(AYear), exporterClass);
}

TKIVAExportClass TKIVACustomANYKExport::GetExporterClass(quint32 AYear)
{
    return TKIVAExportANYKRegister::GetDefault().GetItem(QString::number(AYear));
}

// Integer division truncates toward zero, so the remainder is checked on both sides, which rounds
// halves away from zero. For example, 1499 gives 1, 1500 gives 2, -1499 gives -1 and -1500 gives
// -2.
qint64 TKIVACustomANYKExport::ToThousands(qint64 value)
{
    const qint64 q = value / 1000;
    const qint64 r = value % 1000;
    if (r >= 500)
        return q + 1;
    if (r <= -500)
        return q - 1;
    return q;
}

// Takes as much of the amount as the remaining pool allows and reduces the pool by it; a zero or
// negative amount passes through without touching the pool. For example, with a pool of 100, 30
// gives 30 (70 left), then 90 gives 70 (0 left), then anything gives 0.
qint64 TKIVACustomANYKExport::TakeAllowance(qint64 amount, qint64 &remaining)
{
    if (remaining == 0)
        return 0;
    if (amount <= 0)
        return amount;
    if (amount < remaining) {
        remaining -= amount;
        return amount;
    }
    const qint64 taken = remaining;
    remaining = 0;
    return taken;
}

qint64 TKIVACustomANYKExport::Data(const char *name) const { return FKivaData->GetData(QLatin1String(name)); }

std::unique_ptr<TanykExport> TKIVACustomANYKExport::BuildDocument(const TKivaData &AKivaData)
{
    const int period = AKivaData.Period();
    // Periods 5 to 16 are refused outright; any other value outside 0 to 4 is out of range. 0 is
    // the whole year and 1 to 4 are quarters.
    if (period >= 5 && period <= 16)
        throw EArgumentException(MonthlyRefused);
    if (period < 0 || period > 16)
        throw EArgumentOutOfRangeException(QStringLiteral("Ismeretlen bevallási időszak: %1").arg(period));
    FKivaData = &AKivaData;
    FAdoszam = AKivaData.Adoszam();
    // Dashes are dropped, so "1234-5" is written as "12345".
    FAdoszam.remove(QLatin1Char('-'));
    FCegNev = AKivaData.Cegnev();
    const int year = int(AKivaData.Year());
    FPeriodBegin = period == 0 ? FirstDayOfYear(year) : FirstDayOfQuarter(year, period);
    FPeriodEnd = period == 0 ? LastDayOfYear(year) : LastDayOfQuarter(year, period);

    auto document = std::make_unique<TanykExport>();
    FExport = document.get();
    FForm = document->CreateForm(GetFormName(), GetFormVersion());
    FForm->AddFormInformation(QStringLiteral("adozo.nev"), QVariant(FCegNev));
    FForm->AddFormInformation(QStringLiteral("adozo.adoszam"), QVariant(FAdoszam));
    FForm->AddFormInformation(QStringLiteral("idoszak.tol"), FPeriodBegin);
    FForm->AddFormInformation(QStringLiteral("idoszak.ig"), FPeriodEnd);
    WriteHeader();
    if (period != 0)
        WriteAdvance();
    else
        WriteSettlement();
    // The form pointers are cleared once the pages are written; the returned document owns the
    // form.
    FExport = nullptr;
    FForm = nullptr;
    return document;
}

void TKIVACustomANYKExport::Execute(const QString &AFileName, const TKivaData &AKivaData)
{
    const std::unique_ptr<TanykExport> document = BuildDocument(AKivaData);
    package::TanykDefinitions definitions;
    definitions.SetPackagePassword(FSettings.PackagePassword);
    definitions.LoadDefinitions(DefinitionsFileName(), GetDefinitionsName());
    document->ExportTo(AFileName, definitions);
}

void TKIVACustomANYKExport::WriteHeader() { WriteHeaderPage(false); }

void TKIVACustomANYKExport::WriteHeaderPage(bool fuelAllowanceMark)
{
    TanykPage *page = FForm->CreatePage(HeaderPageIdent());
    page->SetFieldValue(28741, FAdoszam, false);
    page->SetFieldValue(28751, FCegNev, false);
    page->SetFieldValue(28774, FKivaData->Adatszolg().trimmed(), false);
    page->SetFieldValue(28775, FKivaData->AdatszolgTel().trimmed(), false);
    page->SetFieldValue(28776, FPeriodBegin, false);
    page->SetFieldValue(28777, FPeriodEnd, false);
    if (fuelAllowanceMark && Data("UAK_KEDV") > 0)
        page->SetFieldValue(29995, QStringLiteral("X"), false);
    // Only this field is written with true as the last argument: "N" for a quarter, "E" for the
    // year.
    page->SetFieldValue(29072, Period() != 0 ? QStringLiteral("N") : QStringLiteral("E"), true);
}

void TKIVACustomANYKExport::WriteMonthAllowances(TanykPage *page, const QList<QPair<int, const char *>> &months, TAllowances how) const
{
    // With no allowance or a non-positive pool nothing is written. Otherwise each month draws on
    // the UAK_KEDV pool in list order, so the raw amounts taken never add up to more than the
    // pool.
    if (how == TAllowances::None || Data("UAK_KEDV") <= 0)
        return;
    qint64 remaining = Data("UAK_KEDV");
    for (const auto &[code, name] : months)
        page->SetFieldValue(code, qlonglong(K(TakeAllowance(Data(name), remaining))), how == TAllowances::Always);
}

void TKIVACustomANYKExport::WriteAdvancePage(bool fuelDeducted, TAllowances allowances)
{
    TanykPage *page = FForm->CreatePage(QStringLiteral("ELOLEG"));
    // Example with fuel deducted: 1,000,000 + 200,000 + 100,000 − 300,000 = 1,000,000 goes into
    // the calculation.
    const qint64 personnel = Data("BERKOLTSEGKEDV") + Data("SZOCHOK100") + Data("SZOCHOK50") - (fuelDeducted ? Data("UAK_KEDV") : 0);
    page->SetFieldValue(29087, qlonglong(K(personnel)), false);
    switch (Period()) {
    // The field codes are shared between quarters: a quarter's last month always goes to 29704 and
    // earlier months go upward. The fourth quarter lists only month 10.
    case 1: WriteMonthAllowances(page, {{29712, "UAK_2"}, {29704, "UAK_3"}}, allowances); break;
    case 2: WriteMonthAllowances(page, {{29720, "UAK_4"}, {29712, "UAK_5"}, {29704, "UAK_6"}}, allowances); break;
    case 3: WriteMonthAllowances(page, {{29720, "UAK_7"}, {29712, "UAK_8"}, {29704, "UAK_9"}}, allowances); break;
    case 4: WriteMonthAllowances(page, {{29720, "UAK_10"}}, allowances); break;
    default: break;
    }
    page->SetFieldValue(29145, qlonglong(K(Data("SZOCHOK100") + Data("SZOCHOK50"))), false);
    page->SetFieldValue(29086, qlonglong(K(Data("JOVAHAGYOTTOSZT"))), false);
    page->SetFieldValue(29085, qlonglong(K(Data("KAPOTTOSZT"))), false);
}

void TKIVACustomANYKExport::WriteSettlementPage(bool fuelDeducted, TAllowances allowances, bool headCountsByKind)
{
    TanykPage *page = FForm->CreatePage(QStringLiteral("ELSZAMOLAS"));
    const auto amount = [&](int code, qint64 value, bool always = false) { page->SetFieldValue(code, qlonglong(K(value)), always); };
    const auto count = [&](int code, qint64 value) { page->SetFieldValue(code, qlonglong(value), true); };

    amount(29493, Data("BERKOLTSEGKEDV") + Data("SZOCHOK100") + Data("SZOCHOK50") - (fuelDeducted ? Data("UAK_KEDV") : 0));
    WriteMonthAllowances(page, {{30032, "UAK_2"}, {30019, "UAK_3"}, {30020, "UAK_4"}, {30021, "UAK_5"}, {30022, "UAK_6"}}, allowances);
    amount(29494, Data("SZOCHOK100") + Data("SZOCHOK50"));
    amount(29059, Data("TOKEKIVONAS"));
    amount(28816, Data("TOKEBEVONAS"));
    amount(28815, Data("JOVAHAGYOTTOSZT"));
    amount(28814, Data("KAPOTTOSZT"));
    amount(28813, Data("PENZTARNOV"));
    amount(28812, Data("PENZTARCSOKK"));
    amount(29141, Data("NEMVALLKOLTSEG"));
    amount(29464, Data("KULFOLDIJOV"));
    amount(28810, Data("KAPCSOLTVALL"));
    amount(29465, Data("ELOZOELHATVESZT"));
    amount(29466, Data("TARGYEVIUJBERUH"));
    amount(29467, Data("ELOZOUJBERUGAZELHATVESZT"));
    amount(29486, Data("KIVAELOLEG"));
    amount(29488, FKivaData->OsszesBevetel(), true);
    amount(29489, FKivaData->AdozasElottiEredmeny(), true);
    count(29490, FKivaData->KedvezFoglSzam());
    // These codes are the same fields the month allowances use. In the year classes, only
    // settlements that write no allowances ask for head counts.
    if (headCountsByKind) {
        count(30032, FKivaData->KedvezFoglSzam_SN());
        count(30019, FKivaData->KedvezFoglSzam_ML());
        count(30020, FKivaData->KedvezFoglSzam_MV());
        count(30021, FKivaData->KedvezFoglSzam_PHD());
        count(30022, FKivaData->KedvezFoglSzam_KUT());
    }
    count(29492, FKivaData->StatLetszam());
    amount(29503, FKivaData->EszkozErtek(), true);
}

} // namespace brenvik
