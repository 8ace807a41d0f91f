/*
 * Table tests of the identifier checks. Each case gives the text, whether it carries separators,
 * an optional birth date for the tax identifier, and the expected code. Further tests cover the
 * message texts and the day count that encodes the birth date.
 */
#include "app/checkutil.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(CheckTajNumber, TableOfValidAndInvalidNumbers)
{
    struct Case {
        const char *text;
        bool separators;
        int expected;
    };
    // A non-digit among the first eight characters means incomplete, while a non-digit ninth
    // character counts as a wrong check digit.
    const Case cases[] = {
        {"123-456-788", true, TajValid},        // 3*(1+3+5+7) + 7*(2+4+6+8) = 188
        {"123-456-789", true, TajWrongCheckDigit},
        {"123456788", false, TajValid},
        {"1234567880", false, TajValid},         // characters after the ninth do not count
        {"000000000", false, TajValid},
        {"", false, TajValid},
        {"   -   -   ", true, TajValid},          // the empty mask
        {"123-45 -788", true, TajIncomplete},    // a blank among the first eight
        {"123-456-78 ", true, TajIncomplete},    // trimmed to eight characters
        {"12345678", false, TajIncomplete},
        {"1234a6788", false, TajIncomplete},
        {"12345678x", false, TajWrongCheckDigit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckTajNumber(QString::fromUtf8(c.text), c.separators), c.expected) << c.text;
    EXPECT_EQ(TajMessage(TajWrongCheckDigit), QStringLiteral("A TAJ szám hibás!"));
    EXPECT_EQ(TajMessage(TajIncomplete), QStringLiteral("A TAJ szám nincs végig kitöltve!"));
}

TEST(CheckTaxId, TableOfValidAndInvalidIdentifiers)
{
    const QVariant none;
    const QVariant born1980(QDate(1980, 5, 15)); // 41407 days after 1867-01-01
    struct Case {
        const char *text;
        bool separator;
        QVariant birth;
        int expected;
    };
    // For 8000001233 the sum is 8*1 + 1*7 + 2*8 + 3*9 = 58, and 58 mod 11 = 3; its day count,
    // 00000, is the base date itself. For 8000000130 the sum is 8 + 8 + 27 = 43, which leaves
    // remainder 10.
    const Case cases[] = {
        {"8414071007", false, none, TaxIdValid},
        {"8414071007", false, born1980, TaxIdValid},
        {"8414071007", false, QVariant(QDate(1980, 5, 16)), TaxIdBirthDateMismatch},
        {"8414071008", false, none, TaxIdWrongCheckDigit},
        {"7000000007", false, none, TaxIdValid},
        {"8000001233", false, QVariant(QDate(1867, 1, 1)), TaxIdValid},
        {"8000001233", false, QVariant(QDate(1867, 1, 2)), TaxIdBirthDateMismatch},
        // weighted remainder 10: no check digit can match it
        {"8414071040", false, none, TaxIdWrongCheckDigit},
        {"8414071045", false, none, TaxIdWrongCheckDigit},
        {"8000000130", false, none, TaxIdWrongCheckDigit},
        {"6414071007", false, none, TaxIdWrongFirstDigit},
        {"841407100", false, none, TaxIdWrongLength},
        {"84140710077", false, none, TaxIdWrongLength},
        {"84140a1007", false, none, TaxIdNotDigits},
        {"841407100x", false, none, TaxIdNotDigits},
        {"8 414071007", true, none, TaxIdValid},
        {" 8414071007 ", false, none, TaxIdValid},
        {"", false, born1980, TaxIdValid},
        {"  ", false, none, TaxIdValid},
    };
    // With the separator flag the second character is dropped, so "8 414071007" is checked as
    // "8414071007". An empty text is valid even when a birth date is given.
    for (const Case &c : cases)
        EXPECT_EQ(CheckTaxId(QString::fromUtf8(c.text), c.separator, c.birth), c.expected) << c.text;
}

TEST(CheckTaxId, EveryCodeHasItsOwnText)
{
    const QStringList &m = TaxIdMessages();
    // There are six entries, one for each TaxIdCheck code.
    ASSERT_EQ(m.size(), 6);
    EXPECT_TRUE(m[TaxIdValid].isEmpty());
    EXPECT_EQ(m[TaxIdWrongCheckDigit], QStringLiteral("Az adóazonosító hibás!"));
    EXPECT_EQ(m[TaxIdWrongLength], QStringLiteral("Rövid az adóazonosító hossza!"));
    EXPECT_EQ(m[TaxIdWrongFirstDigit], QStringLiteral("Az adóazonosító nem héttel vagy nyolccal kezdődik!"));
    EXPECT_EQ(m[TaxIdBirthDateMismatch], QStringLiteral("A szül. időből végrehajtott ellenőrzés rossz!"));
    // The not-digits text is checked only to differ from the length text.
    EXPECT_NE(m[TaxIdNotDigits], m[TaxIdWrongLength]);
}

TEST(BirthDateFromTaxId, DaysSinceTheBaseDate)
{
    EXPECT_EQ(BirthDateFromTaxId("8414071007"), QDate(1980, 5, 15));
    // Zero days gives the base date.
    EXPECT_EQ(BirthDateFromTaxId("8000001233"), QDate(1867, 1, 1));
    // A text one character short, or one with a letter among characters 2 to 6, gives a null date.
    EXPECT_FALSE(BirthDateFromTaxId("841407100").isValid());
    EXPECT_FALSE(BirthDateFromTaxId("84a4071007").isValid());
    EXPECT_FALSE(BirthDateFromTaxId("").isValid());
}
