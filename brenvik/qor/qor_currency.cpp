/*
 * Implements the currency type's checked arithmetic and roundings on its count of ten-thousandths.
 * Intermediate results are formed in 128-bit integers, so products and sums cannot overflow before
 * Checked or the range test refuses a result outside the 64-bit range.
 */
#include "brenvik/qor/qor_currency.h"

#include "brenvik/qor/qor_core.h"

namespace brenvik {

namespace {

// Integer quotient n / d (d > 0) rounded to the nearest integer, an exact half to the even one.
__int128 DivHalfEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    // C++ division truncates toward zero, so a negative remainder is moved into 0..d-1 by
    // borrowing one from the quotient: -25000 / 10000 gives q -2, r -5000, then q -3, r 5000, and
    // the exact half then steps the odd -3 to the even -2.
    if (r < 0) {
        r += d;
        q -= 1;
    }
    // Now n = q * d + r with 0 <= r < d.
    if (2 * r > d || (2 * r == d && (q % 2 != 0)))
        q += 1;
    return q;
}

__int128 DivHalfAwayFromZero(__int128 n, __int128 d)
{
    __int128 a = n < 0 ? -n : n;
    // Adding half the divisor before truncating rounds the magnitude half up; for 1500 whole
    // units, raw 15,000,000 over 10,000,000 gives (30,000,000 + 10,000,000) / 20,000,000 = 2.
    __int128 q = (2 * a + d) / (2 * d);
    return n < 0 ? -q : q;
}

int64_t Checked(__int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        RaiseArgumentOutOfRange(QStringLiteral("amount"));
    return static_cast<int64_t>(v);
}

} // namespace

TqorCurrency TqorCurrency::FromUnits(int64_t units)
{
    if (units > MaxUnits || units < -MaxUnits)
        RaiseArgumentOutOfRange(QStringLiteral("amount"));
    // The range test above keeps units * Scale inside 64 bits.
    return FromRaw(units * Scale);
}

int64_t TqorCurrency::ToUnitsHalfEven() const
{
    return static_cast<int64_t>(DivHalfEven(FRaw, Scale));
}

TqorCurrency TqorCurrency::PercentHalfEven(int64_t percent) const
{
    // Base times percent is divided by 100 * Scale in one step, giving whole units; for 1234 units
    // at 15 percent, 185.1 becomes 185, stored as raw 1,850,000.
    const __int128 units = DivHalfEven(static_cast<__int128>(FRaw) * percent, static_cast<__int128>(100) * Scale);
    return FromRaw(Checked(units * Scale));
}

int64_t TqorCurrency::ThousandsHalfAwayFromZero() const
{
    return static_cast<int64_t>(DivHalfAwayFromZero(FRaw, static_cast<__int128>(1000) * Scale));
}

QString TqorCurrency::ToString() const
{
    const bool negative = FRaw < 0;
    // The magnitude is taken in 128 bits, since negating INT64_MIN does not fit in 64.
    const unsigned __int128 a = negative ? -static_cast<__int128>(FRaw) : FRaw;
    const uint64_t units = static_cast<uint64_t>(a / Scale);
    uint64_t frac = static_cast<uint64_t>(a % Scale);
    QString s = (negative ? QStringLiteral("-") : QString()) + QString::number(units);
    if (frac != 0) {
        // The fraction is padded to four digits and trailing zeros dropped, so raw 15000 shows as
        // "1.5" and raw 10001 as "1.0001".
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        s += QLatin1Char('.') + digits;
    }
    return s;
}

TqorCurrency TqorCurrency::operator-() const
{
    // Negation is checked because -INT64_MIN does not fit in int64_t.
    return FromRaw(Checked(-static_cast<__int128>(FRaw)));
}

TqorCurrency &TqorCurrency::operator+=(TqorCurrency o)
{
    FRaw = Checked(static_cast<__int128>(FRaw) + o.FRaw);
    return *this;
}

TqorCurrency &TqorCurrency::operator-=(TqorCurrency o)
{
    FRaw = Checked(static_cast<__int128>(FRaw) - o.FRaw);
    return *this;
}

} // namespace brenvik
