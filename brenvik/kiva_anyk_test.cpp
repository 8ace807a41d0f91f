/*
 * Checks the yearly declaration exporters without the form filler. Each year's factory is found by
 * its year. The documents built from hand-made figures are flattened into page, field code and
 * text, and the expected codes are compared page by page. Rounding and allowance sharing are
 * tested on the static helpers. The file-writing path is tested against a generated test package
 * for refused months, package errors and missing field definitions, and each of these must leave
 * no output file.
 */
#include "brenvik/kiva_anyk_custom.h"
#include "brenvik/kiva_anyk2021.h"
#include "brenvik/kiva_anyk2025.h"
#include "brenvik/kiva_testpackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace brenvik;

namespace {

// Document building works here with default settings. A year without an exporter throws, so the
// test stops instead of calling a null function pointer.
std::unique_ptr<TKIVACustomANYKExport> Exporter(quint32 year, const package::TAnykPackageSettings &s = {})
{
    const TKIVAExportClass c = TKIVACustomANYKExport::GetExporterClass(year);
    if (!c)
        throw std::runtime_error("no exporter");
    return c(s);
}

// Every test uses the same taxpayer, so the header's tax number and name are predictable. Data
// names go in as Latin-1 keys with amounts in forints.
TKivaData Figures(quint32 year, int period, std::initializer_list<std::pair<const char *, qint64>> data = {})
{
    TKivaData d;
    d.SetAdoszam(QStringLiteral("12345678-1-42"));
    d.SetCegnev(QStringLiteral("Minta Kft."));
    d.SetYear(year);
    d.SetPeriod(period);
    for (const auto &[name, value] : data)
        d.AddData(QLatin1String(name), value);
    return d;
}

// Page ident -> code -> text, as the document holds them.
using Pages = std::map<QString, std::map<int, QString>>;

Pages Document(quint32 year, const TKivaData &data)
{
    const auto exporter = Exporter(year);
    const auto doc = exporter->BuildDocument(data);
    Pages pages;
    const TanykForm *form = doc->GetObject(0);
    for (int i = 0; i < form->ObjectCount(); ++i) {
        // Indexing alone creates the page's entry. A page the form holds with no fields therefore
        // shows as an empty map, while a page the exporter never wrote is absent and counts 0.
        pages[form->GetObject(i)->PageIdent()];
        for (const auto &[code, value] : form->GetObject(i)->Fields())
            pages[form->GetObject(i)->PageIdent()][code] = doc->ValueToText(value);
    }
    return pages;
}

} // namespace

TEST(KivaAnykExport, ThousandsAndAllowances)
{
    // Pairs of forints and expected thousands. Halves move away from zero on both sides, 499 and
    // -500 show the edge, and 3100000000 checks amounts beyond 32 bits.
    const std::pair<qint64, qint64> thousands[] = {{1499, 1}, {1500, 2}, {-1500, -2}, {-1499, -1}, {499, 0}, {-500, -1}, {0, 0},
                                                   {3100000000LL, 3100000}};
    for (const auto &[in, out] : thousands)
        EXPECT_EQ(TKIVACustomANYKExport::ToThousands(in), out) << in;

    qint64 remaining = 250000;
    // A negative amount passes unchanged while some allowance is left. A later amount larger than
    // the rest gets only the rest: 250000 - 100000 leaves 150000, so 200000 takes 150000 and
    // leaves 0.
    EXPECT_EQ(TKIVACustomANYKExport::TakeAllowance(-5, remaining), -5);
    EXPECT_EQ(remaining, 250000);
    EXPECT_EQ(TKIVACustomANYKExport::TakeAllowance(100000, remaining), 100000);
    EXPECT_EQ(TKIVACustomANYKExport::TakeAllowance(200000, remaining), 150000);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(TKIVACustomANYKExport::TakeAllowance(-5, remaining), 0);
}

TEST(KivaAnykExport, EveryYearHasItsForm)
{
    const std::tuple<quint32, const char *, const char *> forms[] = {
        {2021, "21KIVA", "3.0"}, {2022, "22KIVA", "3.0"}, {2023, "23KIVA", "1.0"}, {2024, "24KIVA", "1.0"}, {2025, "25KIVA", "1.0"}};
    for (const auto &[year, name, version] : forms) {
        const auto e = Exporter(year);
        EXPECT_EQ(e->GetFormName(), name);
        EXPECT_EQ(e->GetFormVersion(), version);
        // The definitions member is named with the full year, e.g. 2024KIVA.def, while the form
        // names use two digits.
        EXPECT_EQ(e->GetDefinitionsName(), QStringLiteral("%1KIVA.def").arg(year));
    }
    EXPECT_EQ(TKIVACustomANYKExport::GetExporterClass(2020), nullptr);
    EXPECT_NE(dynamic_cast<TKIVAANYKExport2025 *>(Exporter(2025).get()), nullptr);
}

TEST(KivaAnykExport, ZeroWholeYear2024WritesOnlyTheAlwaysFields)
{
    TKivaData d = Figures(2024, 0);
    // A contact of blanks only must not produce a header field. The header then holds just the tax
    // number without dashes, the name, the period and the E mark.
    d.SetAdatszolg(QStringLiteral("   "));
    const Pages p = Document(2024, d);
    EXPECT_EQ(p.at("22KIVA"), (std::map<int, QString>{{28741, "12345678142"}, {28751, "Minta Kft."}, {28776, "20240101"},
                                                       {28777, "20241231"}, {29072, "E"}}));
    std::map<int, QString> zeros;
    for (int code : {29488, 29489, 29490, 30032, 30019, 30020, 30021, 30022, 29492, 29503})
        zeros[code] = "0";
    EXPECT_EQ(p.at("ELSZAMOLAS"), zeros);
    EXPECT_EQ(p.count("ELOLEG"), 0u);
    // 2023 has no head counts by kind.
    EXPECT_EQ(Document(2023, Figures(2023, 0)).at("ELSZAMOLAS").count(30032), 0u);
}

TEST(KivaAnykExport, QuarterWritesHeaderAndAdvance)
{
    // The 90000 allowance is given, and 1002 thousands can only come from the 1000000 and the 1500
    // together. So the advance page shows nothing was taken off, and 1500 alone rounds to 2.
    const Pages p = Document(2024, Figures(2024, 3, {{"BERKOLTSEGKEDV", 1000000}, {"SZOCHOK50", 1500}, {"UAK_KEDV", 90000}}));
    EXPECT_EQ(p.at("22KIVA").at(29072), "N");
    EXPECT_EQ(p.at("22KIVA").at(28776), "20240701");
    EXPECT_EQ(p.at("22KIVA").at(28777), "20240930");
    EXPECT_EQ(p.at("22KIVA").count(29995), 0u);
    // From 2023 the fuel allowance is gone: nothing is deducted.
    EXPECT_EQ(p.at("ELOLEG"), (std::map<int, QString>{{29087, "1002"}, {29145, "2"}}));
    EXPECT_EQ(p.count("ELSZAMOLAS"), 0u);
}

TEST(KivaAnykExport, FuelAllowanceMonths2021And2022)
{
    const auto figures = [](quint32 year, int period) {
        // An allowance of 250000 against a personnel cost of 600000 gives 350 thousands in every
        // case. February's 300000 exceeds the allowance and goes in as 250.
        return Figures(year, period, {{"BERKOLTSEGKEDV", 600000}, {"UAK_KEDV", 250000}, {"UAK_2", 300000}, {"UAK_3", 0},
                                      {"UAK_7", 1000}, {"UAK_10", 0}});
    };
    // 2021 writes a month only when not 0, and the third quarter carries none.
    EXPECT_EQ(Document(2021, figures(2021, 1)).at("ELOLEG"), (std::map<int, QString>{{29087, "350"}, {29712, "250"}}));
    EXPECT_EQ(Document(2021, figures(2021, 3)).at("ELOLEG"), (std::map<int, QString>{{29087, "350"}}));
    EXPECT_EQ(Document(2021, figures(2021, 1)).at("21KIVA").at(29995), "X");
    // 2022 writes every month of the quarter, 0 too; the allowance was used up by the earlier ones.
    EXPECT_EQ(Document(2022, figures(2022, 4)).at("ELOLEG"), (std::map<int, QString>{{29087, "350"}, {29720, "0"}}));
    EXPECT_EQ(Document(2022, figures(2022, 3)).at("ELOLEG"),
              (std::map<int, QString>{{29087, "350"}, {29720, "1"}, {29712, "0"}, {29704, "0"}}));
    const auto settlement = Document(2022, figures(2022, 0)).at("ELSZAMOLAS");
    EXPECT_EQ(settlement.at(29493), "350");
    EXPECT_EQ(settlement.at(30032), "250");
    EXPECT_EQ(settlement.at(30019), "0");
    EXPECT_EQ(settlement.at(30022), "0");
    // 2021's settlement has no field 30019, which 2022's settlement writes even when it is 0.
    EXPECT_EQ(Document(2021, figures(2021, 0)).at("ELSZAMOLAS").count(30019), 0u);
    // Without an allowance no month is written, not even in 2022.
    EXPECT_EQ(Document(2022, Figures(2022, 2, {{"UAK_4", 5000}})).at("ELOLEG").count(29720), 0u);
}

// A real test package lets Execute reach the reading of definitions. Periods 5 and 16 are the
// first and last monthly identifiers.
TEST(KivaAnykExport, MonthsAreRefusedAndPackageFaultsLeaveNoFile)
{
    QTemporaryDir dir;
    const auto settings = testsupport::MakeTestPackage(QDir(dir.path()));
    const QString file = dir.filePath("out.xml");
    for (int month : {5, 16}) {
        try {
            Exporter(2024, settings)->Execute(file, Figures(2024, month));
            ADD_FAILURE() << "month " << month << " exported";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Havi KIVA jelentés nem exportálható ÁNYK-ba!"));
        }
    }
    auto wrongPassword = settings;
    wrongPassword.PackagePassword = QStringLiteral("rossz");
    // A wrong package password and a missing package file must both fail before the output file
    // exists.
    EXPECT_ANY_THROW(Exporter(2024, wrongPassword)->Execute(file, Figures(2024, 0)));
    auto missing = settings;
    missing.PackageFileName = dir.filePath("nincs.dat");
    EXPECT_ANY_THROW(Exporter(2024, missing)->Execute(file, Figures(2024, 0)));
    EXPECT_FALSE(QFile::exists(file));

    // 29503 is written by every whole-year 2024 settlement, even at zero. A package lacking its
    // definition must therefore fail, naming the form and the code.
    QDir(dir.path()).mkdir("lacking");
    const auto lacking = testsupport::MakeTestPackage(QDir(dir.filePath("lacking")), 29503);
    try {
        Exporter(2024, lacking)->Execute(file, Figures(2024, 0));
        ADD_FAILURE() << "a field without definition was exported";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Nem található: 24KIVA / 29503"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(file));
    // Only the complete package produces the file, at the same path the failures left empty.
    Exporter(2024, settings)->Execute(file, Figures(2024, 0));
    EXPECT_TRUE(QFile::exists(file));
}
