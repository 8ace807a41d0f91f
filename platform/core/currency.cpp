/*
 * Fixed-point money: an int64 raw value holding the amount times Scale (10^Decimals). Each
 * operation widens to 128 bits, computes there, and passes through checked, which throws
 * CurrencyOverflow when the result no longer fits int64. Division and rescaling round half away
 * from zero through divRound. parse and toString convert between text and the raw value using the
 * given decimal separator.
 */
#include "platform/core/currency.h"

#include <cstdlib>

namespace vb {

namespace {

using i128 = __int128;

// Every result is narrowed here, so an overflow raises CurrencyOverflow instead of wrapping.
int64_t checked(i128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        throw CurrencyOverflow("Az összeg túllépi a pénznem értékhatárát.");
    return int64_t(v);
}

// q = n / d rounded half away from zero.
i128 divRound(i128 n, i128 d)
{
    if (d == 0)
        throw std::domain_error("Nullával osztás.");
    bool neg = (n < 0) != (d < 0);
    i128 an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
    i128 q = an / ad, r = an % ad;
    // Rounding is done on magnitudes, then the sign is restored. For example, 7/2 gives q 3 and r
    // 1; since 2·1 ≥ 2, q becomes 4, and −7/2 gives −4.
    if (r * 2 >= ad)
        ++q;
    return neg ? -q : q;
}

i128 pow10(int n)
{
    i128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Currency Currency::fromUnits(int64_t units)
{
    return fromRaw(checked(i128(units) * Scale));
}

Currency Currency::fromScaled(int64_t value, int scale)
{
    if (scale < 0)
        throw std::invalid_argument("Negatív tizedesjegy-szám.");
    // With at most Decimals digits the value is scaled up exactly. With more, the extra digits are
    // rounded away.
    if (scale <= Decimals)
        return fromRaw(checked(i128(value) * pow10(Decimals - scale)));
    return fromRaw(checked(divRound(value, pow10(scale - Decimals))));
}

Currency Currency::parse(std::string_view text, char decimalSeparator)
{
    auto bad = [&] { return CurrencyFormatError("Érvénytelen összeg: \"" + std::string(text) + "\""); };
    size_t b = 0, e = text.size();
    // Only spaces are trimmed. Other whitespace makes the text invalid.
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    std::string_view s = text.substr(b, e - b);
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        throw bad();
    i128 whole = 0, frac = 0;
    int fracDigits = 0;
    bool inFrac = false, anyDigit = false;
    int roundDigit = -1;
    for (char c : s) {
        // Only the first separator starts the fraction. A second one fails the digit check.
        if (c == decimalSeparator && !inFrac) {
            inFrac = true;
            continue;
        }
        if (c < '0' || c > '9')
            throw bad();
        anyDigit = true;
        int d = c - '0';
        if (!inFrac) {
            whole = whole * 10 + d;
            // The whole part is checked after each digit, so the 128-bit value cannot overflow.
            // The final checked call covers the value after it is multiplied by Scale.
            if (whole > i128(INT64_MAX))
                throw CurrencyOverflow("Az összeg túllépi a pénznem értékhatárát: \"" + std::string(text) + "\"");
        } else if (fracDigits < Decimals) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        }
    }
    if (!anyDigit)
        throw bad();
    // The fraction is scaled to full length. For example, "45678,5" gives frac 5 with one digit,
    // multiplied by 10^(Decimals − 1).
    i128 raw = whole * Scale + frac * pow10(Decimals - fracDigits);
    if (roundDigit >= 5)
        ++raw;
    // The sign is applied after rounding, so negative amounts round away from zero too.
    return fromRaw(checked(neg ? -raw : raw));
}

std::string Currency::toString(int decimals, char decimalSeparator) const
{
    if (decimals < 0 || decimals > Decimals)
        throw std::invalid_argument("A tizedesjegyek száma 0 és 4 között lehet.");
    // The raw value is first rounded to the requested number of decimals, so the digits below
    // always come out exact.
    i128 v = divRound(raw_, pow10(Decimals - decimals));
    bool neg = v < 0;
    if (neg)
        v = -v;
    i128 p = pow10(decimals);
    i128 whole = v / p, frac = v % p;
    std::string w;
    // do/while writes at least one digit, so zero prints as "0".
    do {
        w.insert(w.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole > 0);
    // The sign is taken after rounding, so an amount that rounds to zero prints without a minus.
    std::string out = neg ? "-" + w : w;
    if (decimals > 0) {
        std::string f(decimals, '0');
        for (int i = decimals - 1; i >= 0; --i) {
            f[i] = char('0' + int(frac % 10));
            frac /= 10;
        }
        out += decimalSeparator;
        out += f;
    }
    return out;
}

std::string Currency::toShortString(char decimalSeparator) const
{
    std::string s = toString(Decimals, decimalSeparator);
    // Trailing zeros are trimmed, then a bare separator.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == decimalSeparator)
        s.pop_back();
    return s;
}

Currency Currency::operator-() const
{
    return fromRaw(checked(-i128(raw_)));
}

Currency &Currency::operator+=(Currency o)
{
    raw_ = checked(i128(raw_) + o.raw_);
    return *this;
}

Currency &Currency::operator-=(Currency o)
{
    raw_ = checked(i128(raw_) - o.raw_);
    return *this;
}

Currency operator*(Currency a, Currency b)
{
    // The product of two raw values carries Scale twice, so it is divided by Scale once, with
    // rounding.
    return Currency::fromRaw(checked(divRound(i128(a.raw_) * b.raw_, Currency::Scale)));
}

Currency operator/(Currency a, Currency b)
{
    // The numerator is multiplied by Scale so that the quotient keeps Scale. A zero divisor throws
    // domain_error.
    return Currency::fromRaw(checked(divRound(i128(a.raw_) * Currency::Scale, b.raw_)));
}

Currency operator*(Currency a, int64_t b)
{
    return Currency::fromRaw(checked(i128(a.raw_) * b));
}

Currency operator/(Currency a, int64_t b)
{
    // Dividing by the integer 0 throws domain_error from divRound.
    return Currency::fromRaw(checked(divRound(a.raw_, b)));
}

} // namespace vb
