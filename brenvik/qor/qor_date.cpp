/*
 * Builds year and quarter boundary dates, refusing any impossible date or quarter with the same
 * EConvertError.
 */
#include "brenvik/qor/qor_date.h"

#include "brenvik/qor/qor_core.h"

namespace brenvik {

namespace {

QDate Encode(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

void CheckQuarter(int quarter)
{
    if (quarter < 1 || quarter > 4)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

} // namespace

QDate FirstDayOfYear(int year) { return Encode(year, 1, 1); }

QDate LastDayOfYear(int year) { return Encode(year, 12, 31); }

QDate FirstDayOfQuarter(int year, int quarter)
{
    CheckQuarter(quarter);
    // Quarter q starts in month 3q - 2, so quarter 3 starts on 1 July.
    return Encode(year, 3 * quarter - 2, 1);
}

QDate LastDayOfQuarter(int year, int quarter)
{
    CheckQuarter(quarter);
    const QDate first = Encode(year, 3 * quarter, 1);
    // The quarter's last month is 3q and its length decides the end, so quarter 2 ends on 30 June.
    return first.addDays(first.daysInMonth() - 1);
}

// Months 1 to 3 give 1 and months 10 to 12 give 4.
int QuarterOf(const QDate &date) { return (date.month() - 1) / 3 + 1; }

} // namespace brenvik
