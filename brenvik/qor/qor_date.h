#pragma once
// Boundary days of years and quarters, and the quarter of a date. A quarter outside 1..4 is
// refused the way the date encoder refuses a day that does not exist.

#include <QDate>

namespace brenvik {

QDate FirstDayOfYear(int year);
QDate LastDayOfYear(int year);
// EConvertError "Invalid argument to date encode" for a quarter outside 1..4.
QDate FirstDayOfQuarter(int year, int quarter);
QDate LastDayOfQuarter(int year, int quarter);
int QuarterOf(const QDate &date);

} // namespace brenvik
