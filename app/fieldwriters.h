#pragma once
// One encoding of numbers, texts, dates and yes/no flags for every fixed-record file: each
// routine puts exactly one field's bytes at its offset in the caller's record and nothing else.
// The caller owns the record, its initial contents and the line ends.
//
// A value that does not fit its field raises ber_EXCEPTION instead of being cut, and so does
// a field that does not lie inside the record.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <cstdint>

namespace vb {

// Decimal digits ("-" for a negative number) zero-filled on the left: -5 at width 4 is "00-5".
void PutNumberField(QByteArray &record, int offset, int32_t number, int width);
// Reads such a field back: zero fill may stand before the sign, nothing else may ("12-5" is an
// error); blanks before the digits are allowed. A field that is not a number raises.
int32_t GetNumberField(const QByteArray &record, int offset, int width);
// The shortest general form of the value (up to 15 significant digits, no thousands separator,
// exponent form for very large or small values) with the given decimal separator, zero-filled
// on the left like a number.
void PutFloatField(QByteArray &record, int offset, int width, double value, QChar decimalSeparator);
// Text cut to the width and blank-filled on the right, in the OEM code page when toOem is set,
// else in Windows-1250.
void PutTextField(QByteArray &record, int offset, const QString &text, int width, bool toOem);
// The digits of the number left-aligned and blank-filled, in the OEM code page.
void PutNumberTextField(QByteArray &record, int offset, int32_t number, int width);
// YYYYMMDD; the empty date (a null date, or 1899.12.30) gives 18991230.
void PutDateField(QByteArray &record, int offset, const QDate &date);
// MMDD.
void PutMonthDayField(QByteArray &record, int offset, const QDate &date);
// YYYY.MM.DD; the empty date gives 10 blanks.
void PutDottedDateField(QByteArray &record, int offset, const QDate &date);
// "I" for yes, "N" for no.
QChar BoolToNI(bool flag);

// The day the empty date of the old formats stands for.
QDate EmptyDate();

} // namespace vb
