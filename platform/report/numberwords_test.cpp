/*
 * Checks currencyToStr against the Hungarian phrases expected for whole amounts, fractions,
 * negative amounts, milliárd amounts and units without a sub unit. Also checks that strToDateYMD
 * accepts dotted, spaced and dashed date texts and throws ReportError for invalid ones.
 */
#include "platform/report/numberwords.h"
#include "platform/report/reporterror.h"

#include <gtest/gtest.h>

using vb::Currency;

namespace {

// Parses with ',' as the decimal separator, matching the amounts written in the cases.
Currency amount(const char *text) { return Currency::parse(text, ','); }

TEST(CurrencyToStr, WholeAmountsReadAsOnPaymentDocuments)
{
    struct Case {
        const char *amount;
        const char *words;
    } cases[] = {
        {"0", "Nulla forint"},
        {"1", "Egy forint"},
        {"11", "Tizenegy forint"},
        {"25", "Huszonöt forint"},
        {"20", "Húsz forint"},
        {"100", "Egyszáz forint"},
        {"200", "Kettőszáz forint"},
        {"1000", "Egyezer forint"},
        {"1001", "Egyezer-egy forint"},
        {"5000", "Ötezer forint"},
        {"1234567", "Egymillió-kettőszázharmincnégyezer-ötszázhatvanhét forint"},
        {"1000000", "Egymillió forint"},
        {"-5", "Minusz öt forint"},
        {"-1234567", "Minusz egymillió-kettőszázharmincnégyezer-ötszázhatvanhét forint"},
        // A thousand million and more: milliárd groups, the count itself in words.
        {"1000000000", "Egymilliárd forint"},
        {"2500000001", "Kettőmilliárd-ötszázmillió-egy forint"},
        {"1000000000000", "Egyezermilliárd forint"},
        {"-3000000000", "Minusz hárommilliárd forint"},
    };
    // Every case uses two decimals and "forint;fillér". The whole amounts have no fraction, so the
    // fillér part never appears. The failing amount is streamed into the message.
    for (const Case &c : cases)
        EXPECT_EQ(vb::currencyToStr(amount(c.amount), 2, "forint;fillér"), QString::fromUtf8(c.words)) << c.amount;
}

TEST(CurrencyToStr, FractionsInTheSubUnit)
{
    EXPECT_EQ(vb::currencyToStr(amount("1234,56"), 2, "forint;fillér"),
              QString::fromUtf8("Egyezer-kettőszázharmincnégy forint ötvenhat fillér"));
    // Below the scale's resolution: the words say nulla.
    EXPECT_EQ(vb::currencyToStr(amount("0,004"), 2, "forint;fillér"), QString::fromUtf8("Nulla forint nulla fillér"));
    // Decimals of 1 or less keep a scale of ten.
    EXPECT_EQ(vb::currencyToStr(amount("3,5"), 0, "euró;cent"), QString::fromUtf8("Három euró öt cent"));
    // The sign stays with the whole part, and the fraction is read from its absolute value.
    EXPECT_EQ(vb::currencyToStr(amount("-2,25"), 2, "forint;fillér"), QString::fromUtf8("Minusz kettő forint huszonöt fillér"));
    // No sub unit given: the main unit alone.
    EXPECT_EQ(vb::currencyToStr(amount("7"), 2, "Ft"), QString::fromUtf8("Hét Ft"));
}

TEST(StrToDateYMD, ReadsTheProgramsDateTexts)
{
    EXPECT_EQ(vb::strToDateYMD("2024.03.15."), QDate(2024, 3, 15));
    EXPECT_EQ(vb::strToDateYMD("2024. 03. 15."), QDate(2024, 3, 15));
    EXPECT_EQ(vb::strToDateYMD("2024-3-5"), QDate(2024, 3, 5));
    // Covers an empty text, an impossible day, trailing characters, two parts only and non-numeric
    // text.
    for (const char *bad : {"", "2024.02.30.", "15.03.2024x", "2024.03", "abc"})
        EXPECT_THROW(vb::strToDateYMD(bad), vb::ReportError) << bad;
}

} // namespace
