#pragma once
// The fixed-point currency type of every amount: a signed 64-bit count of ten-thousandths,
// the same value range as Firebird's NUMERIC(18,4). No amount passes through a double.

#include <QMetaType>

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vb {

class CurrencyOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

class CurrencyFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class Currency {
public:
    static constexpr int Decimals = 4;
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(12) is 12.0000.
    constexpr Currency(int v) : raw_(int64_t(v) * Scale) {}
    static Currency fromUnits(int64_t units);
    // The stored value itself, in ten-thousandths (as Firebird hands over NUMERIC(18,4)).
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
    // A value given with another number of decimals (NUMERIC(p, scale) columns); more than four
    // decimals are rounded half away from zero.
    static Currency fromScaled(int64_t value, int scale);
    // "-1234,56" with the given decimal separator; blanks around it are allowed, thousands
    // separators are not. Throws CurrencyFormatError for anything that is not such a number and
    // CurrencyOverflow past the range.
    static Currency parse(std::string_view text, char decimalSeparator = ',');

    constexpr int64_t raw() const { return raw_; }
    // Truncated toward zero.
    constexpr int64_t units() const { return raw_ / Scale; }
    // Digits, an optional "-", the decimal separator and exactly `decimals` decimals (0 to 4);
    // when fewer decimals than four are asked for, the value is rounded half away from zero.
    std::string toString(int decimals = 2, char decimalSeparator = ',') const;
    // The shortest form: no trailing zero decimals, no separator for a whole amount.
    std::string toShortString(char decimalSeparator = ',') const;

    Currency operator-() const;
    Currency &operator+=(Currency o);
    Currency &operator-=(Currency o);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    // Product and quotient of two amounts are rounded to four decimals half away from zero.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator/(Currency a, Currency b);
    friend Currency operator*(Currency a, int64_t b);
    friend Currency operator*(int64_t a, Currency b) { return b * a; }
    friend Currency operator/(Currency a, int64_t b);

    constexpr friend auto operator<=>(Currency a, Currency b) = default;
    constexpr friend bool operator==(Currency a, Currency b) = default;

    static constexpr Currency max() { return fromRaw(INT64_MAX); }
    static constexpr Currency min() { return fromRaw(INT64_MIN); }

private:
    int64_t raw_ = 0;
};

} // namespace vb

// Currency values travel in QVariants between the database layer, datasets and reports.
Q_DECLARE_METATYPE(vb::Currency)
