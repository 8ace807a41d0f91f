/*
 * Tests that each field routine writes only its own bytes, in the expected encoding, and raises
 * instead of cutting a value or writing outside the record. Every record is filled with dots, so
 * any byte a routine touches outside its field shows up in the comparison. The number and float
 * cases also fix the zero fill, the sign position and the exponent form. The text, date and flag
 * cases fix the code pages, the blank padding and the empty date.
 */
#include "app/fieldwriters.h"

#include "platform/core/berexception.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// A record of dots, so that every test sees exactly which bytes a routine touched.
QByteArray record(int n = 14) { return QByteArray(n, '.'); }

} // namespace

TEST(FieldWriters, NumbersZeroFilledAndOverflowRefused)
{
    struct Case { int32_t n; int width; const char *expected; };
    // Each field starts at offset 1, so the leading dot stays. For example, -5 at width 4 becomes
    // the digits "-5" with two zeros added on the left: ".00-5".
    const Case cases[] = {{0, 3, ".000.........."}, {42, 4, ".0042........."}, {-5, 4, ".00-5........."},
                          {1234, 4, ".1234........."}, {-123, 4, ".-123........."}};
    for (const auto &c : cases) {
        QByteArray r = record();
        PutNumberField(r, 1, c.n, c.width);
        EXPECT_EQ(r, QByteArray(c.expected)) << c.n;
    }
    QByteArray r = record();
    // 123456 needs six characters and -1234 needs five, so neither fits in four.
    EXPECT_THROW(PutNumberField(r, 1, 123456, 4), ber_EXCEPTION);
    EXPECT_THROW(PutNumberField(r, 1, -1234, 4), ber_EXCEPTION);
    // Offset 12 plus width 4 ends at byte 16, past the 14-byte record.
    EXPECT_THROW(PutNumberField(r, 12, 1, 4), ber_EXCEPTION); // beyond the record
    // None of the three refused calls may have written a byte before raising.
    EXPECT_EQ(r, record());                                    // a refused field leaves the record as it was
}

TEST(FieldWriters, GetNumberFieldAcceptsOnlyZeroFillBeforeTheSign)
{
    struct Ok { const char *field; int32_t expected; };
    // Each field is put after one "x" byte so that it is read at offset 1. The "  42" case shows
    // that blanks are allowed before the digits.
    for (const Ok &c : {Ok{"00-5", -5}, Ok{"0042", 42}, Ok{"-123", -123}, Ok{"  42", 42}, Ok{"0000", 0}})
        EXPECT_EQ(GetNumberField(QByteArray("x") + c.field, 1, 4), c.expected) << c.field;
    // Rejected fields include blanks only, blanks inside or after the digits, a plus sign, a blank
    // after the number, a letter after the sign and a doubled sign.
    for (const char *bad : {"12-5", "    ", "4 2 ", "42  ", "00-x", "+042", " -5 ", "00--"})
        EXPECT_THROW(GetNumberField(QByteArray("x") + bad, 1, 4), ber_EXCEPTION) << bad;
    // The three-byte record cannot hold a four-byte field at offset 1.
    EXPECT_THROW(GetNumberField("123", 1, 4), ber_EXCEPTION);
}

TEST(FieldWriters, FloatFieldTakesItsDecimalSeparator)
{
    struct Case { double v; int width; char sep; const char *expected; };
    const Case cases[] = {
        {2.5, 6, ',', "0002,5"}, {2.5, 6, '.', "0002.5"}, {100, 5, ',', "00100"},
        {0.125, 6, ',', "00,125"}, {-1.5, 6, ',', "00-1,5"}, {0.00001, 8, ',', "00,00001"},
        {1e20, 6, ',', "001E20"}, {1.5e-7, 8, ',', "001,5E-7"}, {123456789012345.0, 15, '.', "123456789012345"},
        {0.1 + 0.2, 6, ',', "0000,3"}, {0, 3, ',', "000"},
    };
    for (const auto &c : cases) {
        // The record is exactly the field's width, so the whole record must equal the expected
        // text.
        QByteArray r(c.width, ' ');
        PutFloatField(r, 0, c.width, c.v, QChar(c.sep));
        EXPECT_EQ(r, QByteArray(c.expected)) << c.v;
    }
    QByteArray r(3, ' ');
    // 2.25 needs the four characters "2,25", one more than the width of 3.
    EXPECT_THROW(PutFloatField(r, 0, 3, 2.25, ','), ber_EXCEPTION);
}

TEST(FieldWriters, TextFieldsInOemAndWindowsCodePage)
{
    const QString text = QString::fromUtf8("Árvíztűrő");
    QByteArray r = record(6);
    // Only the first 4 characters of the text fit, in the OEM code page. The dots on both sides
    // must stay.
    PutTextField(r, 1, text, 4, true);
    EXPECT_EQ(r.toHex(' '), QByteArray(".").toHex() + " b5 72 76 a1 " + QByteArray(".").toHex());
    r = record(11);
    PutTextField(r, 1, text, 9, false);
    EXPECT_EQ(r.mid(1, 9).toHex(' '), QByteArray("c1 72 76 ed 7a 74 fb 72 f5"));
    r = record(6);
    PutTextField(r, 1, "AB", 4, false);
    EXPECT_EQ(r, QByteArray(".AB  ."));
    // A character that the OEM code page cannot encode makes the call throw, and the check after
    // it shows that the record is unchanged.
    EXPECT_THROW(PutTextField(r, 1, QString::fromUtf8("☺"), 4, true), std::exception);
    EXPECT_EQ(r, QByteArray(".AB  ."));

    r = record(6);
    PutNumberTextField(r, 1, 42, 4);
    EXPECT_EQ(r, QByteArray(".42  ."));
    EXPECT_THROW(PutNumberTextField(r, 1, 12345, 4), ber_EXCEPTION);
}

TEST(FieldWriters, DatesAndFlags)
{
    QByteArray r = record(12);
    PutDateField(r, 1, QDate(2024, 12, 31));
    EXPECT_EQ(r, QByteArray(".20241231..."));
    PutDateField(r, 1, QDate());
    EXPECT_EQ(r, QByteArray(".18991230..."));
    // A year below 1000 is still written with four digits, zero-filled.
    PutDateField(r, 1, QDate(987, 1, 2));
    EXPECT_EQ(r, QByteArray(".09870102..."));

    r = record(12);
    PutMonthDayField(r, 0, QDate(2024, 3, 1));
    EXPECT_EQ(r, QByteArray("0301........"));

    r = record(12);
    PutDottedDateField(r, 1, QDate(2024, 3, 1));
    EXPECT_EQ(r, QByteArray(".2024.03.01."));
    // EmptyDate() and a null date both give blanks here, while PutDateField writes 18991230 for
    // the null date.
    PutDottedDateField(r, 1, EmptyDate());
    EXPECT_EQ(r, QByteArray(".          ."));
    PutDottedDateField(r, 1, QDate());
    EXPECT_EQ(r, QByteArray(".          ."));

    EXPECT_EQ(BoolToNI(true), u'I');
    EXPECT_EQ(BoolToNI(false), u'N');
}
