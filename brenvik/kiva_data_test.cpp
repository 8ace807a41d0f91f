/*
 * Tests TKivaData's exchange text in both directions: the exact text ToIniText writes, how
 * ReadFromIniText parses and refuses input while leaving the figures untouched on a fault, the
 * clipboard's first-line rule, saving and loading files with other sections kept and single-byte
 * or UTF-16 bytes decoded, and the move to and from a calculator's table. A fake clipboard keeps
 * the text and counts clears. Lines builds CR LF texts, and ErrorOf turns an EKivaDataError into
 * its message so the expected Hungarian messages compare as strings. The data-set tests build a
 * real table from the 2024 or 2022 calculator, so their expected results come from its formulas.
 */
#include "brenvik/kiva_calculator_custom.h"
#include "brenvik/kiva_data.h"
#include "brenvik/kiva_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Stands in for a program's clipboard; FClears counts Clear calls, so a test can check that
// copying clears once and that pasting never clears.
class FakeClipboard : public TKivaClipboard {
public:
    QString Text() const override { return FText; }
    void SetText(const QString &text) override { FText = text; }
    void Clear() override { FText.clear(); ++FClears; }
    QString FText;
    int FClears = 0;
};

// Puts CR LF after every line, the last one too, as ToIniText does; an empty string gives an empty
// line, so a trailing "" is the blank line that closes a section.
QString Lines(std::initializer_list<const char *> lines)
{
    QString s;
    for (const char *l : lines)
        s += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return s;
}

// Gives the message of an EKivaDataError thrown by f, or "no error" when f returns; any other
// exception passes through and fails the test.
std::string ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EKivaDataError &e) {
        return e.Message().toStdString();
    }
    return "no error";
}

} // namespace

// A fresh object writes the four texts even when empty, and PERIOD=1 and YEAR=0 although YEAR is
// zero; the KIVA_DATA section has no lines and is left out entirely.
TEST(KivaDataWriter, ClearedFiguresGiveOnlyTheInfoSection)
{
    TKivaData d;
    FakeClipboard clip;
    clip.FText = QStringLiteral("old");
    d.CopyToClipboard(clip);
    // One clear before the new text is set, so "old" is gone rather than appended to.
    EXPECT_EQ(clip.FClears, 1);
    EXPECT_EQ(clip.FText.toStdString(),
              "[KIVA_INFO]\r\nADOSZAM=\r\nCEGNEV=\r\nADATSZOLG=\r\nADATSZOLGTEL=\r\nPERIOD=1\r\nYEAR=0\r\n\r\n");
}

// Zero suppression only drops zeros: PERIOD=0 is still written, KEDVEZFOGL_ML=0 and the
// KAPOTTOSZT=0 data line vanish, KEDVEZFOGL_KUT=-1 stays, and the unset AdozasElottiEredmeny never
// appears; the revenue of 2,999,999,999 must come out whole.
TEST(KivaDataWriter, ExactTextWithZeroSuppressionAndLargeRevenue)
{
    TKivaData d;
    d.SetAdoszam(QStringLiteral("12345678-1-42"));
    d.SetCegnev(QStringLiteral("Árvíztűrő Kft."));
    d.SetAdatszolg(QStringLiteral("Kiss Éva"));
    d.SetAdatszolgTel(QStringLiteral("+36 1 234 5678"));
    d.SetYear(2024);
    d.SetPeriod(0);
    d.SetOsszesBevetel(2'999'999'999); // above 2^31 - 1: allowed by the tax
    d.SetKedvezFoglSzam(3);
    d.SetKedvezFoglSzam_ML(0);
    d.SetKedvezFoglSzam_KUT(-1);
    d.SetStatLetszam(12);
    d.AddData(QStringLiteral("BERKOLTSEG"), 1'500'000);
    d.AddData(QStringLiteral("KAPOTTOSZT"), 0);
    d.AddData(QStringLiteral("KIVAELOLEG"), 60'000);
    EXPECT_EQ(d.ToIniText(), Lines({"[KIVA_INFO]", "ADOSZAM=12345678-1-42", "CEGNEV=Árvíztűrő Kft.", "ADATSZOLG=Kiss Éva",
                                    "ADATSZOLGTEL=+36 1 234 5678", "PERIOD=0", "YEAR=2024", "OBEVETEL=2999999999", "KEDVEZFOGL=3",
                                    "KEDVEZFOGL_KUT=-1", "STATLETSZAM=12", "", "[KIVA_DATA]", "BERKOLTSEG=1500000",
                                    "KIVAELOLEG=60000", ""}));
}

// Each CR LF and each lone LF inside a text becomes one space, so
// "Cég\r\n[KIVA_DATA]\nKIVAELOLEG=999" reads back as a single CEGNEV value and opens no data
// section.
TEST(KivaDataWriter, LineBreakInATextCannotStartAnotherKey)
{
    TKivaData d;
    d.SetCegnev(QStringLiteral("Cég\r\n[KIVA_DATA]\nKIVAELOLEG=999"));
    TKivaData back;
    back.ReadFromIniText(d.ToIniText());
    EXPECT_EQ(back.Cegnev(), QStringLiteral("Cég [KIVA_DATA] KIVAELOLEG=999"));
    EXPECT_TRUE(back.Data().isEmpty());
}

// The second call, in lower case, changes 3 to 5 on the existing line, which keeps the spelling it
// was first added with.
TEST(KivaDataWriter, AddDataSetsAnExistingNameInAnyCase)
{
    TKivaData d;
    d.AddData(QStringLiteral("BERKOLTSEG"), 3);
    d.AddData(QStringLiteral("berkoltseg"), 5);
    ASSERT_EQ(d.Data().size(), 1);
    EXPECT_EQ(d.Data()[0].Name, QStringLiteral("BERKOLTSEG"));
    EXPECT_EQ(d.GetData(QStringLiteral("Berkoltseg")), 5);
    EXPECT_EQ(d.GetData(QStringLiteral("NINCS")), 0);
}

// One parse case: its input text and the period, year, revenue and data lines expected after
// reading; the data compare as name and value in list order, so spelling and order are both
// checked.
struct ReadCase {
    const char *what;
    QString text;
    qint32 period;
    quint32 year;
    qint64 revenue;
    QList<std::pair<QString, qint64>> data;
};

// Makes gtest name a failing case by its description instead of dumping its fields.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.what; }

class KivaDataReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(KivaDataReader, ReadsTheFigures)
{
    const ReadCase &c = GetParam();
    TKivaData d;
    d.ReadFromIniText(c.text);
    EXPECT_EQ(d.Period(), c.period);
    EXPECT_EQ(d.Year(), c.year);
    EXPECT_EQ(d.OsszesBevetel(), c.revenue);
    QList<std::pair<QString, qint64>> data;
    for (const TKivaDataLine &l : d.Data())
        data.append({l.Name, l.Value});
    EXPECT_EQ(data, c.data);
}

// Traced cases: a missing PERIOD reads as 0, not as the cleared 1; "0x" and "$" prefixes work in
// either case, so $7E8 is 2024 and -0X10 is -16; the first of duplicate keys or of a repeated
// section wins, ignoring letter case; blanks are trimmed, ";" lines, lines before any header and
// an empty name are skipped; lone LF also ends a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, KivaDataReader,
    ::testing::Values(
        ReadCase{"missing PERIOD is the whole year", Lines({"[KIVA_INFO]", "YEAR=2024"}), 0, 2024, 0, {}},
        ReadCase{"hexadecimal forms", Lines({"[KIVA_INFO]", "PERIOD=0x3", "YEAR=$7E8", "[KIVA_DATA]", "A=0x1F", "B=$ff", "C=-0X10"}), 3,
                 2024, 0, {{"A", 31}, {"B", 255}, {"C", -16}}},
        ReadCase{"duplicate keys keep the first, in any case",
                 Lines({"[KIVA_INFO]", "YEAR=2023", "year=2024", "[KIVA_DATA]", "BERKOLTSEG=10", "berkoltseg=20", "KIVAELOLEG=5"}), 0,
                 2023, 0, {{"BERKOLTSEG", 10}, {"KIVAELOLEG", 5}}},
        ReadCase{"a section met twice is read once",
                 Lines({"[KIVA_DATA]", "A=1", "[kiva_info]", "PERIOD=2", "[KIVA_DATA]", "A=9", "B=2"}), 2, 0, 0, {{"A", 1}}},
        ReadCase{"blanks, comments, empty values, lines before a header",
                 Lines({"YEAR=1999", "[KIVA_INFO]", "  ; a comment", "  YEAR =  2025  ", "PERIOD=", "[KIVA_DATA]", "  X  =  -7 ", "=5"}), 0,
                 2025, 0, {{"X", -7}}},
        ReadCase{"64-bit revenue", Lines({"[KIVA_INFO]", "OBEVETEL=3000000000", "[KIVA_DATA]", "BEVETEL=9000000000000"}), 0, 0,
                 3'000'000'000, {{"BEVETEL", 9'000'000'000'000}}},
        ReadCase{"lone LF line ends", QStringLiteral("[KIVA_INFO]\nPERIOD=4\n[KIVA_DATA]\nZ=1"), 4, 0, 0, {{"Z", 1}}}));

// Each case starts from year 2022 and a KEPT line, and both must survive the error, so parsing has
// to finish before anything is stored. Line numbers count from 1. The value 2^63 is one above the
// qint64 maximum and is reported as not an integer, while YEAR=-1 is reported as out of range.
TEST(KivaDataReader, FaultyTextIsRefusedNamingTheLineAndChangesNothing)
{
    struct Case {
        QString text;
        std::string message;
    } cases[] = {
        {Lines({"[KIVA_INFO]", "YEAR=2024", "[KIVA_DATA]", "BERKOLTSEG=12a"}),
         "Az átadott adatok 4. sora hibás: „BERKOLTSEG=12a” – az érték nem egész szám."},
        {Lines({"[KIVA_INFO]", "PERIOD=1.5"}), "Az átadott adatok 2. sora hibás: „PERIOD=1.5” – az érték nem egész szám."},
        {Lines({"[KIVA_INFO]", "YEAR=-1"}), "Az átadott adatok 2. sora hibás: „YEAR=-1” – az érték kívül esik a megengedett tartományon."},
        {Lines({"[KIVA_INFO]", "[KIVA_DATA]", "BERKOLTSEG"}), "Az átadott adatok 3. sora hibás: „BERKOLTSEG” – nem név=érték alakú."},
        {Lines({"[KIVA_INFO]", "[KIVA_DATA]", "A=9223372036854775808"}),
         "Az átadott adatok 3. sora hibás: „A=9223372036854775808” – az érték nem egész szám."},
        {Lines({"[KIVA_INFO]", "[KIVA_DATA]", "A=0x"}), "Az átadott adatok 3. sora hibás: „A=0x” – az érték nem egész szám."},
    };
    for (const Case &c : cases) {
        TKivaData d;
        d.SetYear(2022);
        d.AddData(QStringLiteral("KEPT"), 1);
        EXPECT_EQ(ErrorOf([&] { d.ReadFromIniText(c.text); }), c.message);
        EXPECT_EQ(d.Year(), 2022u);
        EXPECT_EQ(d.GetData(QStringLiteral("KEPT")), 1);
    }
}

// A zero line is not written and so not read back, yet GetData still answers 0, so a zero and an
// absent line look the same to a reader.
TEST(KivaDataReader, ZeroLinesAreNotWrittenAndReadBackAsZero)
{
    TKivaData d;
    d.AddData(QStringLiteral("NULLA"), 0);
    TKivaData back;
    back.ReadFromIniText(d.ToIniText());
    EXPECT_TRUE(back.Data().isEmpty());
    EXPECT_EQ(back.GetData(QStringLiteral("NULLA")), 0);
}

// An empty text, a text whose first line is a comment, and one with KIVA_INFO only on its second
// line are all refused with the year left at 1. The same commented text loads from a file, so the
// first-line rule holds for the clipboard only.
TEST(KivaDataClipboard, OnlyATextWhoseFirstLineIsTheInfoSectionIsFigures)
{
    const QString withComment = Lines({"; payroll", "[KIVA_INFO]", "YEAR=2024"});
    FakeClipboard clip;
    TKivaData d;
    d.SetYear(1);
    for (const QString &text : {QString(), withComment, QStringLiteral("hello\r\n[KIVA_INFO]\r\n")}) {
        clip.FText = text;
        EXPECT_FALSE(d.PasteFromClipboard(clip));
        EXPECT_EQ(d.Year(), 1u);
    }
    clip.FText = Lines({"[KIVA_INFO]", "YEAR=2024", "[KIVA_DATA]", "BERKOLTSEG=7"});
    EXPECT_TRUE(d.PasteFromClipboard(clip));
    EXPECT_EQ(d.Year(), 2024u);
    EXPECT_EQ(d.GetData(QStringLiteral("BERKOLTSEG")), 7);
    // Pasting leaves the clipboard text in place.
    EXPECT_EQ(clip.FClears, 0);

    // The same commented text is accepted from a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kiva.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withComment.toUtf8());
    f.close();
    TKivaData fromFile;
    EXPECT_TRUE(fromFile.LoadFromFile(path));
    EXPECT_EQ(fromFile.Year(), 2024u);
}

// Both KIVA sections are dropped wherever they stood and in any letter case, OTHER and LAST keep
// their order, and the new text is appended at the end. OLD reading back as 0 shows the old data
// lines are not merged, and the directory listing shows no other file is left beside kiva.ini.
TEST(KivaDataFile, SaveKeepsOtherSectionsAndReplacesOurs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kiva.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[OTHER]\r\nA=1\r\n[KIVA_DATA]\r\nOLD=5\r\n[kiva_info]\r\nYEAR=1990\r\n[LAST]\r\nB=2\r\n");
    f.close();

    TKivaData d;
    d.SetYear(2025);
    d.AddData(QStringLiteral("BERKOLTSEG"), 100);
    FakeClipboard clip;
    d.SaveToFile(path, &clip);

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_EQ(written, Lines({"[OTHER]", "A=1", "[LAST]", "B=2"}) + d.ToIniText());
    EXPECT_EQ(clip.FText, d.ToIniText());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kiva.ini")});

    TKivaData back;
    EXPECT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Year(), 2025u);
    EXPECT_EQ(back.GetData(QStringLiteral("OLD")), 0);
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(QStringLiteral("missing.ini"))));
}

// These bytes have no byte-order mark and are not valid UTF-8, so they take the single-byte path.
TEST(KivaDataFile, SingleByteAndUtf16FilesKeepAccents)
{
    // "CEGNEV=Árvíztűrő" in Windows-1250: Á C1, í ED, ű FB, ő F5.
    const QByteArray cp1250("[KIVA_INFO]\r\nCEGNEV=\xC1rv\xEDzt\xFBr\xF5\r\n");
    EXPECT_EQ(TKivaData::DecodeFileBytes(cp1250), QStringLiteral("[KIVA_INFO]\r\nCEGNEV=Árvíztűrő\r\n"));
    // FF FE marks little-endian UTF-16; the QString's code units follow it, two bytes each.
    QByteArray utf16("\xFF\xFE");
    const QString text = QStringLiteral("[KIVA_INFO]\r\nCEGNEV=Árvíztűrő\r\n");
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    TKivaData d;
    d.ReadFromFileBytes(utf16);
    EXPECT_EQ(d.Cegnev(), QStringLiteral("Árvíztűrő"));
}

// Loading clears first, so the year set to 2024 drops back to 0; each of the table's 28 fields
// gives one line, in field order, from BERKOLTSEG to FIZETENDOKIVA. The text then keeps only the
// non-zero ones, and their values follow from the calculator's formulas for a BERKOLTSEG of 1000.
TEST(KivaDataDataSet, LoadsEveryFieldAndWritesOnlyNonZero)
{
    const auto calc = TCustomKIVACalculator::GetKIVAClass(2024)();
    TKivaTable t;
    calc->BuildTable(t);
    t.SetAsCurrency(QStringLiteral("BERKOLTSEG"), TqorCurrency::FromUnits(1000));
    t.Post();
    TKivaData d;
    d.SetYear(2024);
    d.LoadDataFromDataSet(t);
    EXPECT_EQ(d.Year(), 0u); // loading clears first
    ASSERT_EQ(d.Data().size(), 28);
    EXPECT_EQ(d.Data()[0].Name, QStringLiteral("BERKOLTSEG"));
    EXPECT_EQ(d.Data()[27].Name, QStringLiteral("FIZETENDOKIVA"));
    // Whole year: BERKOLTSEGKEDV, SZEMJELLEGKIF, ELHATAROLTVESZTMOD, SZEMJELLEGKIFMODELHATVESZT,
    // KIVA_ALAP are 1000, KIVA and FIZETENDOKIVA 100; the advance results too.
    const QString text = d.ToIniText();
    EXPECT_TRUE(text.endsWith(Lines({"[KIVA_DATA]", "BERKOLTSEG=1000", "BERKOLTSEGKEDV=1000", "KIVAE_ALAP=1000", "KIVAE=100",
                                     "SZEMJELLEGKIF=1000", "ELHATAROLTVESZTMOD=1000", "SZEMJELLEGKIFMODELHATVESZT=1000",
                                     "KIVA_ALAP=1000", "KIVA=100", "FIZETENDOKIVA=100", ""})))
        << text.toStdString();
}

TEST(KivaDataDataSet, AnUnknownNameRefusesTheRecordBeforeAnythingIsSet)
{
    const auto calc = TCustomKIVACalculator::GetKIVAClass(2024)();
    TKivaTable t;
    calc->BuildTable(t);
    TKivaData d;
    d.ReadFromIniText(Lines({"[KIVA_INFO]", "YEAR=2024", "[KIVA_DATA]", "BERKOLTSEG=10", "UAK_2=5"}));
    EXPECT_EQ(ErrorOf([&] { d.SaveDataToDataSet(t); }),
              "Az átadott adatok 5. sora hibás: „UAK_2=5” – ismeretlen adat, nem szerepel a kalkulációban.");
    EXPECT_FALSE(t.HasRecord());
    EXPECT_EQ(t.State(), TKivaTable::TState::Browse);

    // A lower-case name still finds the BERKOLTSEG field, and the 999 given for KIVA does not
    // survive: from BERKOLTSEG 10 the posted record holds KIVA 1.
    TKivaData ok;
    ok.AddData(QStringLiteral("berkoltseg"), 10);
    ok.AddData(QStringLiteral("KIVA"), 999); // a result: the formulas overwrite it
    ok.SaveDataToDataSet(t);
    EXPECT_TRUE(t.HasRecord());
    EXPECT_EQ(t.AsCurrency(QStringLiteral("BERKOLTSEG")), TqorCurrency::FromUnits(10));
    EXPECT_EQ(t.AsCurrency(QStringLiteral("KIVA")), TqorCurrency::FromUnits(1));
}

// UAK_3 is a field of the 2022 table, but it refuses -5; the message joins the line number with
// the field's own reason, and the cancelled record leaves even the earlier BERKOLTSEG without a
// value.
TEST(KivaDataDataSet, ARefusedValueCancelsTheRecord)
{
    const auto calc = TCustomKIVACalculator::GetKIVAClass(2022)();
    TKivaTable t;
    calc->BuildTable(t);
    TKivaData d;
    d.ReadFromIniText(Lines({"[KIVA_INFO]", "YEAR=2022", "[KIVA_DATA]", "BERKOLTSEG=10", "UAK_3=-5"}));
    EXPECT_EQ(ErrorOf([&] { d.SaveDataToDataSet(t); }),
              "Az átadott adatok 5. sora hibás: „UAK_3=-5” – Az üzemanyag kedvezmény (Március) nem lehet negatív.");
    EXPECT_FALSE(t.HasRecord());
    EXPECT_FALSE(t.Value(QStringLiteral("BERKOLTSEG")).has_value());
}
