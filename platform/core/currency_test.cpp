/*
 * Checks Currency parsing, formatting, range limits and arithmetic with gtest. Each test builds
 * values through parse(), the constructors or fromScaled() and compares their formatted strings or
 * the expected exceptions.
 */
#include "platform/core/currency.h"

#include <gtest/gtest.h>

using vb::Currency;

TEST(Currency, ParseAndFormat)
{
    // One row: the input text, the decimal separator used both to parse and to format, the
    // expected two-decimal form and the expected short form.
    struct Case { const char *in; char sep; const char *out2; const char *shortForm; };
    // "-0,0001" rounds to "0,00" with no sign at two decimals. "-2,005" rounds away from zero to
    // "-2,01". "1,00005" shows that parse() rounds a fifth decimal up to "1,0001".
    const Case cases[] = {
        {"0", ',', "0,00", "0"},
        {"12,5", ',', "12,50", "12,5"},
        {"-0,0001", ',', "0,00", "-0,0001"},
        {" 1234.5678 ", '.', "1234.57", "1234.5678"},
        {"-2,005", ',', "-2,01", "-2,005"},
        {"1,00005", ',', "1,00", "1,0001"},
        {"+7", ',', "7,00", "7"},
    };
    for (const auto &c : cases) {
        Currency v = Currency::parse(c.in, c.sep);
        EXPECT_EQ(v.toString(2, c.sep), c.out2) << c.in;
        EXPECT_EQ(v.toShortString(c.sep), c.shortForm) << c.in;
    }
}

TEST(Currency, RefusesWhatIsNotAnAmount)
{
    // Each entry must throw CurrencyFormatError: empty text, a lone sign, a trailing letter, a
    // thousands separator, two separators, a doubled sign and a lone separator.
    for (const char *in : {"", "-", "12a", "1.000,5", "1,2,3", "--1", ","})
        EXPECT_THROW(Currency::parse(in, ','), vb::CurrencyFormatError) << in;
}

TEST(Currency, LimitsOfNumeric18_4)
{
    // NUMERIC(18,4) holds a signed 64-bit count of ten-thousandths.
    Currency max = Currency::parse("922337203685477,5807");
    // INT64_MIN is -9223372036854775808 ten-thousandths, so the minimum reaches one ten-thousandth
    // further than the maximum.
    Currency min = Currency::parse("-922337203685477,5808");
    EXPECT_EQ(max, Currency::max());
    EXPECT_EQ(min, Currency::min());
    EXPECT_EQ(max.toString(4), "922337203685477,5807");
    EXPECT_EQ(min.toString(4), "-922337203685477,5808");
    // One ten-thousandth past INT64_MAX must be refused rather than wrap around.
    EXPECT_THROW(Currency::parse("922337203685477,5808"), vb::CurrencyOverflow);
    EXPECT_THROW(max + Currency::fromRaw(1), vb::CurrencyOverflow);
    EXPECT_THROW(min - Currency::fromRaw(1), vb::CurrencyOverflow);
    // -INT64_MIN has no int64 value, so negating the minimum has to throw.
    EXPECT_THROW(-min, vb::CurrencyOverflow);
    EXPECT_THROW(max * 2, vb::CurrencyOverflow);
    EXPECT_EQ(max - max, Currency());
}

TEST(Currency, Arithmetic)
{
    Currency a = Currency::parse("1234,5678"), b = Currency::parse("-0,5");
    EXPECT_EQ((a + b).toString(4), "1234,0678");
    // 1234.5678 × -0.5 is exactly -617.2839, so no rounding happens here.
    EXPECT_EQ((a * b).toString(4), "-617,2839");
    EXPECT_EQ((Currency(10) / Currency(3)).toString(4), "3,3333");
    // 20/3 = 6.66666…, and the fifth decimal rounds the fourth up to 6,6667.
    EXPECT_EQ((Currency(20) / Currency(3)).toString(4), "6,6667");
    EXPECT_EQ((Currency(7) / 2).toString(4), "3,5000");
    EXPECT_EQ(Currency::fromScaled(12345, 2).toString(2), "123,45");
    // 123456 at scale 5 is 1.23456, which rounds to 1.2346.
    EXPECT_EQ(Currency::fromScaled(123456, 5).toString(4), "1,2346");
    EXPECT_LT(b, a);
    EXPECT_EQ(Currency::parse("-3,99").units(), -3);
    // Large products do not overflow on the way when the result fits.
    EXPECT_EQ((Currency::fromUnits(900000000000) * Currency::parse("0,5")).toString(0), "450000000000");
    EXPECT_THROW(Currency(1) / Currency(), std::domain_error);
}
