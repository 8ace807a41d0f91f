/*
 * Table tests of the shared helpers. They cover rounding of Currency values parsed from text,
 * padding at both ends, and case-sensitive switch lookup. They also cover whole-file writes in a
 * temporary folder and the text helpers, with an injected random source.
 */
#include "app/bertools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

// Every case text uses '.' as its decimal separator.
static Currency C(const char *s) { return Currency::parse(s, '.'); }

TEST(RoundHalfUp, OnlyTheFirstDecimalDecidesAndNegativesAreCut)
{
    struct Case { const char *x; int64_t expected; };
    // The last two cases are the largest and smallest raw values. Rounding the largest up still
    // fits in int64, and the smallest is cut toward zero.
    const Case cases[] = {
        {"2.45", 2}, {"2.5", 3}, {"0.5", 1}, {"0.49", 0}, {"2.96", 3}, {"7.0", 7},
        {"-2.5", -2}, {"-2.7", -2}, {"-0.5", 0}, {"1234567.5", 1234568}, {"2.4999", 2},
        {"922337203685477.5807", 922337203685478}, {"-922337203685477.5808", -922337203685477},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfUp(C(c.x)), c.expected) << c.x;
}

TEST(RoundDecimals, ModesAndScales)
{
    struct Case { int digits; uint8_t mode; const char *x; const char *expected; };
    // Rounding -15 to tens shows how negatives are cut. Raw -150000 with unit 100000 keeps -1, and
    // the rest, -50000, is not positive, so the result is -10. Mode 9 acts like mode 0, and 4 or 6
    // digits leave the value as it is.
    const Case cases[] = {
        {2, 1, "1.005", "1.01"},   {0, 2, "2.5", "2"},      {0, 2, "3.5", "4"},
        {-2, 1, "1250", "1300"},   {1, 1, "-1.26", "-1.2"}, {2, 2, "2.345", "2.34"},
        {2, 3, "2.345", "2.35"},   {2, 0, "2.345", "2.34"}, {2, 1, "2.345", "2.35"},
        {0, 9, "2.5", "2"},        {0, 1, "2.51", "3"},     {0, 0, "2.49", "2"},
        {-3, 2, "2500", "2000"},   {-3, 2, "3500", "4000"}, {-3, 3, "2500", "3000"},
        {0, 1, "-2.5", "-2"},      {4, 1, "1.2345", "1.2345"}, {6, 1, "1.2345", "1.2345"},
        {-1, 1, "-15", "-10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundDecimals(c.digits, c.mode, C(c.x)), C(c.expected))
            << c.digits << " " << int(c.mode) << " " << c.x;
}

TEST(Padding, KeepsRightmostOrLeftmostCharacters)
{
    struct Case { QString (*fn)(const QString &, QChar, int); const char *text; char fill; int width; const char *expected; };
    // Each case pairs the function under test with its arguments; a width of 0 yields an empty
    // text.
    const Case cases[] = {
        {LeftPad, "7", '0', 2, "07"},     {LeftPad, "-5", '0', 4, "00-5"}, {LeftPad, "12345", '0', 3, "345"},
        {LeftPad, "abc", ' ', 0, ""},     {LeftPad, "", 'x', 2, "xx"},
        {RightPad, "AB", ' ', 4, "AB  "}, {RightPad, "12345", '0', 3, "123"}, {RightPad, "AB", ' ', 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.text), QChar(c.fill), c.width), QString::fromUtf8(c.expected)) << c.text;
    // Widths count characters, not UTF-8 bytes, so each accented letter takes one place.
    EXPECT_EQ(LeftPad(QString::fromUtf8("Árvíz"), u'0', 3), QString::fromUtf8("víz"));
}

TEST(CommandLine, SwitchMatchesTheUpperCaseFormOfAnArgument)
{
    // Positions count from 1 within the list given.
    const QStringList args = {"first", "/clearupdates", "/CEGVALASZT"};
    EXPECT_EQ(CmdLineSwitchIndex("/CLEARUPDATES", args), 2);
    EXPECT_EQ(CmdLineSwitchIndex("/CEGVALASZT", args), 3);
    EXPECT_EQ(CmdLineSwitchIndex("/clearupdates", args), 0); // a caller's lower-case switch never matches
    EXPECT_EQ(CmdLineSwitchIndex("/X", args), 0);
}

TEST(Files, EmptyFolderAndWritingWholeFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A fresh temporary folder is empty, and a missing one reports false.
    EXPECT_TRUE(IsDirectoryEmpty(tmp.path()));
    EXPECT_FALSE(IsDirectoryEmpty(tmp.filePath("missing")));

    const QString file = tmp.filePath("a/b/out.txt");
    ASSERT_TRUE(WriteStringToFile(file, "first"));
    // The second write replaces the whole file, so no tail of "first" remains.
    ASSERT_TRUE(WriteStringToFile(file, "xy"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("xy"));
    EXPECT_FALSE(IsDirectoryEmpty(tmp.path()));

    // A dot-file is the only entry of "h", which shows that hidden entries count.
    QFile hidden(tmp.filePath("h/.hidden"));
    QDir().mkpath(tmp.filePath("h"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    EXPECT_FALSE(IsDirectoryEmpty(tmp.filePath("h")));

    // A folder that cannot be made: nothing is written and no error escapes.
    EXPECT_FALSE(WriteStringToFile(file + "/below-a-file", "z"));
}

TEST(Text, RandomNamesOemCountAndTrim)
{
    // The injected source checks the bounds it receives and returns 417, which is padded to
    // "00417".
    EXPECT_EQ(RandomFileName("db_", "gdb", [](int lo, int hi) { EXPECT_EQ(lo, 1); EXPECT_EQ(hi, 99998); return 417; }),
              "db_00417.gdb");
    // Returning the upper bound shows that it fills all five digits.
    EXPECT_EQ(RandomFileName("db_", "gdb", [](int, int hi) { return hi; }), "db_99998.gdb");
    const QString name = RandomFileName("x", "y");
    EXPECT_TRUE(QRegularExpression("^x[0-9]{5}\\.y$").match(name).hasMatch()) << name.toStdString();

    // The encoded bytes are compared in hex, one byte per character.
    EXPECT_EQ(StrToOem(QString::fromUtf8("Árvíztűrő")).toHex(), QByteArray("b57276a17a74fb728b"));
    EXPECT_EQ(CountChar("a-b-c", u'-'), 2);
    EXPECT_EQ(TrimControlChars(" \r\n\bab c\n \b"), "ab c");
    // A text made only of trimmed characters comes back empty.
    EXPECT_EQ(TrimControlChars(" \r\n \n"), "");
    EXPECT_EQ(TrimControlChars("\tx"), "\tx"); // a tab is not one of the trimmed characters
}
