#pragma once
// Whole-forint amounts of the calculator as a fixed-point value: a signed 64-bit count of
// ten-thousandths. Sums and differences are exact; the two roundings the tax needs (a rate
// applied half to even, the declaration's thousands half away from zero) are explicit.

#include <QString>

#include <compare>
#include <cstdint>

namespace brenvik {

class TqorCurrency {
public:
    static constexpr int64_t Scale = 10000;
    // The largest whole amount the type holds: INT64_MAX / Scale.
    static constexpr int64_t MaxUnits = INT64_MAX / Scale;

    constexpr TqorCurrency() = default;
    // Throws EqorArgumentOutOfRangeException beyond +-MaxUnits.
    static TqorCurrency FromUnits(int64_t units);
    static constexpr TqorCurrency FromRaw(int64_t raw) { TqorCurrency c; c.FRaw = raw; return c; }

    constexpr int64_t Raw() const { return FRaw; }
    // The whole amount, an exact half going to the even neighbour.
    int64_t ToUnitsHalfEven() const;

    // Base x percent / 100, formed exactly and rounded to a whole unit, half to even.
    TqorCurrency PercentHalfEven(int64_t percent) const;
    // The amount in thousands, rounded half away from zero (1500 -> 2, -2500 -> -3).
    int64_t ThousandsHalfAwayFromZero() const;

    // "1234" for whole amounts, "1234.5" otherwise; for messages and the command-line summary.
    QString ToString() const;

    TqorCurrency operator-() const;
    TqorCurrency &operator+=(TqorCurrency o);
    TqorCurrency &operator-=(TqorCurrency o);
    friend TqorCurrency operator+(TqorCurrency a, TqorCurrency b) { return a += b; }
    friend TqorCurrency operator-(TqorCurrency a, TqorCurrency b) { return a -= b; }
    constexpr friend auto operator<=>(TqorCurrency a, TqorCurrency b) = default;
    constexpr friend bool operator==(TqorCurrency a, TqorCurrency b) = default;

private:
    int64_t FRaw = 0;
};

// max(0, x) of the tax rules.
inline TqorCurrency NotNegative(TqorCurrency x) { return x < TqorCurrency() ? TqorCurrency() : x; }

} // namespace brenvik
