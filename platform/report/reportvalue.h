#pragma once
// Values inside the report engine are QVariants of a few kinds: text, 64-bit integer, Boolean,
// double, date, date and time, and vb::Currency for amounts (exact, never through double).

#include "platform/core/currency.h"

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>


namespace vb {

enum class ValueKind { Null, Text, Integer, Currency, Double, Boolean, Date, DateTime };

ValueKind valueKind(const QVariant &v);
inline QVariant currencyValue(Currency c) { return QVariant::fromValue(c); }

bool isNumeric(const QVariant &v);
bool toBool(const QVariant &v);
// Throws ReportError when the value is no whole number.
qint64 toInteger(const QVariant &v);
// Amounts as currency: integers and currencies exactly, texts parsed with "," or ".",
// doubles rounded to four decimals.
Currency toCurrency(const QVariant &v);
double toDouble(const QVariant &v);
QDate toDate(const QVariant &v);

// The text a value prints as when no display format is given: amounts in their shortest form
// with a decimal comma, dates "yyyy.MM.dd", Booleans "True"/"False".
QString valueToText(const QVariant &v);

// Display formats. A format holding "#" or "0" is a number format ("#,##0.00": blank as the
// thousands separator, comma as the decimal separator, as Hungarian documents print them);
// any other format is a date format of yyyy, yy, mmmm (Hungarian month name), mmm, mm, m,
// dd, d, hh, nn, ss, with text in apostrophes or double quotes kept literally.
QString formatNumber(const QVariant &v, const QString &format);
QString formatDateTime(const QDateTime &dt, const QString &format);
// Applies the display format that suits the value; texts and an empty format print as is.
QString formatValue(const QVariant &v, const QString &format);

QString hungarianMonthName(int month);

} // namespace vb
