/*
 * Exercises TanykDefinitions end to end: parsing of the ten-column definition lines, page-number
 * filling of identifiers, the errors of RequireEAzon and the loaders, text encodings, the DES
 * layer and the password-protected ZIP package, and also TAnykPackageSettings. Each test builds
 * its table from text in memory or from a package the fixture writes into a temporary folder. It
 * then checks the result through the getters and through SaveDefinitions, whose output shows both
 * the content and the order of the table. Error tests search for fragments of the exception text
 * rather than comparing whole messages.
 */
#include "brenvik/package/anykdefinitions.h"

#include "brenvik/package/anykpackagesettings.h"
#include "brenvik/package/qordes.h"
#include "brenvik/package/qorzip.h"

#include <QBuffer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace brenvik::package;

namespace {

// Splits on LF only, so a text ending in a newline yields a final empty line that the loader has
// to skip.
QStringList Lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// Renders the table as definition lines in table order, which is how most tests compare whole
// tables.
QStringList Saved(const TanykDefinitions &d)
{
    QStringList out;
    d.SaveDefinitions(out);
    return out;
}

// Catches EqorException and its subclasses, EAnykDefinitionError among them; a call that succeeds
// returns "no error", so the later find checks fail with a readable message.
std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EqorException &e) {
        return e.what();
    }
    return "no error";
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rows 100 to 102 are dynamic (T), with a run of four X, a run of two X and no X at all; row 103
// is static but holds X, and row 104 has an empty identifier.
const char *const Sample =
    "24KIVA,28741,Adószám,N,11,01,1,1,F,0A0001C001A\n"
    "24KIVA,100,Sor,N,15,02,3,1,T,0B0XXXXC0100A\n"
    "24KIVA,101,Kétjegyű,N,15,02,4,1,T,0BXX01\n"
    "24KIVA,102,Nincs helye,N,15,02,5,1,T,0B0001\n"
    "24KIVA,103,Statikus,N,15,01,6,1,F,0A00XX\n"
    "24KIVA,104,Üres azonosító,N,15,01,6,1,F,\n";

} // namespace

TEST(TanykDefinitions, LinesParseAsTheFormatSays)
{
    TanykDefinitions d;
    // Fields are trimmed and blank or whitespace-only lines are skipped; -1 in the code column is
    // read as 4294967295, while MaxLen, Line and Column keep their sign.
    d.LoadDefinitions(Lines("  24KIVA , 7 ,Első, N ,5,01,1,2,T,A1  \n"
                            "\n"
                            "   \t\n"
                            "24KIVA,8,Kis t,N,5,01,1,2,t,A2\n"
                            "24KIVA,9,Szó,N,5,01,1,2,True,A3\n"
                            "24kiva,7,Más kis-nagybetű,N,5,01,1,2,F,B1\n"
                            "24KIVA,-1,Előjeles,N,-5,01,-1,-2,F,C1\n"
                            "24KIVA,7,Második,C,6,02,3,4,F,A1b\n"));
    // Five keys: 24KIVA|7, |8, |9, |4294967295 and 24kiva|7; the second 24KIVA|7 replaces the
    // first and moves to the end of the saved order.
    EXPECT_EQ(d.Count(), 5);
    TAnykDefinitionRecord r;
    ASSERT_TRUE(d.TryGetDefinition("24KIVA", 7, r));
    EXPECT_EQ(r.DisplayText, "Második");                   // the later line wins
    EXPECT_FALSE(r.IsDynamic);
    ASSERT_TRUE(d.TryGetDefinition("24KIVA", 8, r));
    EXPECT_FALSE(r.IsDynamic);                             // only "T" is dynamic
    ASSERT_TRUE(d.TryGetDefinition("24KIVA", 4294967295u, r));
    EXPECT_EQ(r.MaxLen, -5);
    EXPECT_TRUE(d.TryGetDefinition("24kiva", 7, r));       // keys are case-sensitive
    EXPECT_EQ(TanykDefinitions::MakeKey("24KIVA", 28741), "24KIVA|28741");

    // ...and it is written back last, in the saved format.
    EXPECT_EQ(Saved(d), QStringList({"24KIVA,8,Kis t,N,5,01,1,2,F,A2", "24KIVA,9,Szó,N,5,01,1,2,F,A3",
                                     "24kiva,7,Más kis-nagybetű,N,5,01,1,2,F,B1",
                                     "24KIVA,4294967295,Előjeles,N,-5,01,-1,-2,F,C1",
                                     "24KIVA,7,Második,C,6,02,3,4,F,A1b"}));

    // With SkipFirstLine the first line is dropped even though it is empty, and the five earlier
    // rows are gone.
    d.SetSkipFirstLine(true);
    d.LoadDefinitions(Lines("\n24KIVA,1,Egy,N,5,01,1,2,F,X1"));
    EXPECT_EQ(Saved(d), QStringList({"24KIVA,1,Egy,N,5,01,1,2,F,X1"}));   // and only the second load's
}

TEST(TanykDefinitions, PageNumbersFillTheRunOfX)
{
    TanykDefinitions d;
    d.LoadDefinitions(Lines(Sample));
    // Page 3 is zero-padded to the width of the four X, giving 0003; page 12 gives 0012.
    EXPECT_EQ(d.GetEAzon("24KIVA", 100, 3), "0B00003C0100A");
    EXPECT_EQ(d.GetEAzon("24KIVA", 100, 12), "0B00012C0100A");
    EXPECT_EQ(d.GetEAzon("24KIVA", 101, 123), "0B12301");       // a longer number is not cut
    EXPECT_EQ(d.GetEAzon("24KIVA", 102, 3), "0B0001");
    EXPECT_EQ(d.GetEAzon("24KIVA", 103, 3), "0A00XX");          // not dynamic
    EXPECT_EQ(d.GetEAzon("24KIVA", 28741, 1), "0A0001C001A");
    // A form ident missing from the table gives an empty string, not an error.
    EXPECT_EQ(d.GetEAzon("25KIVA", 28741, 1), "");
}

TEST(TanykDefinitions, AMissingFieldIsAnErrorNamingFieldAndYear)
{
    TanykDefinitions d;
    d.LoadDefinitions(Lines(Sample));
    // When the row exists and has an identifier, RequireEAzon fills the X run just as GetEAzon
    // does.
    EXPECT_EQ(d.RequireEAzon("24KIVA", 100, 2), "0B00002C0100A");
    const std::string missing = ErrorOf([&] { d.RequireEAzon("24KIVA", 99999, 1); });
    EXPECT_NE(missing.find("Nem található: 24KIVA / 99999"), std::string::npos) << missing;
    EXPECT_NE(missing.find("2024. évi"), std::string::npos) << missing;
    // Row 104 exists but its identifier is empty, and it is refused in the same way.
    const std::string empty = ErrorOf([&] { d.RequireEAzon("24KIVA", 104, 1); });
    EXPECT_NE(empty.find("24KIVA / 104"), std::string::npos) << empty;
}

TEST(TanykDefinitions, MalformedLinesAreRefusedWithTheirNumber)
{
    struct Case { const char *line; const char *says; };
    // Fields are not quoted, so a comma in the display text adds a column; 4294967296 overflows
    // the 32-bit code; decimals, empty numbers and 0x hex are refused.
    const Case cases[] = {
        {"24KIVA,1,Kevés,N,5,01,1,2,F", "10 oszlop helyett 9"},
        {"24KIVA,1,Vessző, a felirat­ban,N,5,01,1,2,F,A", "10 oszlop helyett 11"},
        {"24KIVA,1,Üres típus, ,5,01,1,2,F,A", "üres az adattípus"},
        {"24KIVA,egy,Kód,N,5,01,1,2,F,A", "2. oszlop nem egész szám: „egy”"},
        {"24KIVA,4294967296,Kód,N,5,01,1,2,F,A", "2. oszlop"},
        {"24KIVA,1,Hossz,N,5.5,01,1,2,F,A", "5. oszlop"},
        {"24KIVA,1,Sor,N,5,01,,2,F,A", "7. oszlop"},
        {"24KIVA,1,Oszlop,N,5,01,1,0x2,F,A", "8. oszlop"},
    };
    for (const auto &c : cases) {
        TanykDefinitions d;
        // Each bad line follows a good line and a blank one, so the number in the message, 3,
        // counts blank lines too.
        const QStringList lines{"24KIVA,7,Jó,N,5,01,1,2,F,A1", "", QString::fromUtf8(c.line)};
        const std::string error = ErrorOf([&] { d.LoadDefinitions(lines); });
        EXPECT_NE(error.find("3. sora hibás"), std::string::npos) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
        EXPECT_EQ(d.Count(), 0) << c.line;                  // never a half-read table
    }
}

TEST(TanykDefinitions, TextEncodingsAndLineEnds)
{
    const QString line = QStringLiteral("24KIVA,5,Őrség tűrő,N,5,01,1,2,F,A5");
    // Builds UTF-16 little-endian by hand: an FF FE byte order mark, then each code unit low byte
    // first, ending with CR LF.
    const QByteArray utf16 = [&] {
        QByteArray b("\xFF\xFE");
        for (QChar c : line + "\r\n")
            b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return b;
    }();
    // Each text must yield the same single line: UTF-8 with BOM, UTF-16LE with BOM, Windows-1250
    // ended by CR alone, and a CR-separated header line.
    const QByteArray texts[] = {
        QByteArray("\xEF\xBB\xBF") + line.toUtf8() + "\r\n",
        utf16,
        QByteArray("24KIVA,5,\xD5rs\xE9g t\xFBr\xF5,N,5,01,1,2,F,A5\r"),    // Windows-1250, CR only
        QByteArray("x\r24KIVA,5,\xD5rs\xE9g t\xFBr\xF5,N,5,01,1,2,F,A5"),
    };
    for (const QByteArray &text : texts) {
        TanykDefinitions d;
        // Only the text that starts with the header x turns SkipFirstLine on.
        d.SetSkipFirstLine(text.startsWith('x'));
        QBuffer in;
        in.setData(text);
        in.open(QIODevice::ReadOnly);
        d.LoadDefinitions(in);
        EXPECT_EQ(Saved(d), QStringList({line})) << text.toHex().constData();
    }

    // Written back in Windows-1250 with CR LF; the bytes below are worked out by hand.
    TanykDefinitions d;
    // The second row checks that T is written back as T.
    d.LoadDefinitions(QStringList({line, "24KIVA,6,B,N,5,01,1,2,T,A6"}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    d.SaveDefinitions(out);
    EXPECT_EQ(out.data(), QByteArray("24KIVA,5,\xD5rs\xE9g t\xFBr\xF5,N,5,01,1,2,F,A5\r\n"
                                     "24KIVA,6,B,N,5,01,1,2,T,A6\r\n"));
}

TEST(TanykDefinitions, DesLayerIsEcbWithPkcs7UnderTheZeroPaddedKey)
{
    TanykDefinitions d;
    d.LoadDefinitions(Lines(Sample));
    // With a key set, SaveDefinitions must write exactly the DES-ECB encryption of what it writes
    // without one.
    d.SetEncryptionKey("kulcs");
    QBuffer cipher;
    cipher.open(QIODevice::ReadWrite);
    d.SaveDefinitions(cipher);

    TanykDefinitions plain;
    plain.LoadDefinitions(Lines(Sample));
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    plain.SaveDefinitions(text);
    auto des = CreateDES();
    des->SetCipherMode(TCipherMode::ECB);
    // The five-byte key, zero-padded to the eight bytes DES takes.
    des->SetKey(TqorBuffer(QByteArray("kulcs\0\0\0", 8)));
    EXPECT_EQ(cipher.data(), des->Encrypt(text.data()).ToBytes());

    TanykDefinitions back;
    back.SetEncryptionKey("kulcs");
    back.LoadDefinitions(cipher);
    // Loading with the same key decrypts back to the same table.
    EXPECT_EQ(Saved(back), Saved(plain));

    TanykDefinitions longKey;                               // cut to the cipher's eight bytes
    longKey.SetEncryptionKey("kulcs\0\0\0 ami hosszabb");
    longKey.LoadDefinitions(cipher);
    EXPECT_EQ(longKey.Count(), plain.Count());

    QBuffer truncated;
    // Dropping three bytes leaves a length that is not a multiple of the 8-byte block, which
    // decryption refuses.
    truncated.setData(cipher.data().chopped(3));
    truncated.open(QIODevice::ReadOnly);
    EXPECT_NE(ErrorOf([&] { back.LoadDefinitions(truncated); }).find("Illegal cipher text."), std::string::npos);
}

class DefinitionPackage : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Each test gets a fresh temporary folder and so a fresh package.
    QString package = dir.filePath("kiva.dat");

    // Writes two members into one package; the second save adds 2025KIVA.def beside 2024KIVA.def
    // rather than replacing the file, as the member list checked below shows.
    void SetUp() override
    {
        TanykDefinitions d;
        d.SetPackagePassword("Tízkarakter");
        d.LoadDefinitions(Lines(Sample));
        d.SaveDefinitions(package, TanykDefinitions::DefinitionFileName(2024));
        d.LoadDefinitions(Lines("25KIVA,28741,Adószám,N,11,01,1,1,F,0A0001C001A"));
        d.SaveDefinitions(package, TanykDefinitions::DefinitionFileName(2025));
    }
};

TEST_F(DefinitionPackage, MembersPerYearLoadWithThePassword)
{
    TanykDefinitions d;
    d.SetPackagePassword("Tízkarakter");
    d.LoadDefinitions(package, "2024KIVA.def");
    EXPECT_EQ(d.Count(), 6);
    EXPECT_EQ(d.GetEAzon("24KIVA", 28741, 1), "0A0001C001A");
    // Loading another member replaces the whole table, so the 2024 rows are gone.
    d.LoadDefinitions(package, "2025KIVA.def");
    EXPECT_EQ(d.GetEAzon("25KIVA", 28741, 1), "0A0001C001A");
    EXPECT_EQ(d.GetEAzon("24KIVA", 28741, 1), "");
    const std::string missing = ErrorOf([&] { d.RequireEAzon("25KIVA", 1, 1); });
    // The error names the package and the member the table came from.
    EXPECT_NE(missing.find("kiva.dat, 2025KIVA.def"), std::string::npos) << missing;

    TqorCryptZipFile zip("Tízkarakter");
    zip.Open(package, TZipMode::Read);
    EXPECT_EQ(zip.FileNames(), QStringList({"2024KIVA.def", "2025KIVA.def"}));
    for (int i = 0; i < 2; ++i) {
        // Bit 0 of the general-purpose flag marks an encrypted member, and method 8 is deflate, as
        // in the ZIP format.
        EXPECT_TRUE(zip.FileInfo(i).Flag & 1);
        EXPECT_EQ(zip.FileInfo(i).CompressionMethod, 8);
    }
}

TEST_F(DefinitionPackage, FailuresSayWhatIsWrongAndLeaveNoTable)
{
    struct Case { QString password, file, member; const char *says; };
    const Case cases[] = {
        {"Tízkarakterx", package, "2024KIVA.def", "jelszava hibás"},
        {"", package, "2024KIVA.def", "jelszava nincs megadva"},
        {"Tízkarakter", package, "2026KIVA.def", "„2026KIVA.def” nem található"},
        {"Tízkarakter", dir.filePath("nincs.dat"), "2024KIVA.def", "nincs.dat” fájl nem nyitható meg"},
    };
    for (const auto &c : cases) {
        TanykDefinitions d;
        d.LoadDefinitions(Lines(Sample));
        // The table is filled before each failing load to show that a failure empties it rather
        // than keeping the old rows.
        d.SetPackagePassword(c.password);
        const std::string error = ErrorOf([&] { d.LoadDefinitions(c.file, c.member); });
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find("Tízkarakter"), std::string::npos) << "the password is never shown";
        EXPECT_EQ(d.Count(), 0);
    }
}

TEST_F(DefinitionPackage, AMemberClaimingAHugeSizeIsRefusedBeforeReading)
{
    QByteArray bytes = ReadAll(package);
    // Finds the first central-directory header; offset 24 in it is the uncompressed size, which is
    // overwritten with a value far above MaxDefinitionSize.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    qToLittleEndian<quint32>(0xFFFFFF00u, bytes.data() + central + 24);
    QFile f(package);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TanykDefinitions d;
    d.SetPackagePassword("Tízkarakter");
    EXPECT_NE(ErrorOf([&] { d.LoadDefinitions(package, "2024KIVA.def"); }).find("túl nagy"), std::string::npos);
}

TEST(TAnykPackageSettings, PackageAndPasswordComeFromTheSettings)
{
    QTemporaryDir dir;
    QSettings empty(dir.filePath("empty.ini"), QSettings::IniFormat);
    // With no keys set, the package is kiva.dat in the program folder and the password is empty.
    const auto defaults = TAnykPackageSettings::Load(empty, "/opt/brenvik");
    EXPECT_EQ(defaults.PackageFileName, "/opt/brenvik/kiva.dat");
    EXPECT_EQ(defaults.PackagePassword, "");

    QSettings set(dir.filePath("set.ini"), QSettings::IniFormat);
    set.setValue(TAnykPackageSettings::PackageFileKey, "adat/kiva.dat");
    set.setValue(TAnykPackageSettings::PackagePasswordKey, "Tízkarakter");
    const auto given = TAnykPackageSettings::Load(set, "/opt/brenvik");
    EXPECT_EQ(given.PackageFileName, "/opt/brenvik/adat/kiva.dat");
    EXPECT_EQ(given.PackagePassword, "Tízkarakter");
}
