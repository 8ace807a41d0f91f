#pragma once
// The checks of the two personal identifiers of Hungarian social law: the 9-digit social
// security number (TAJ) and the 10-digit tax identifier, with the birth date the latter encodes.
// Callers clear a field that is one character long before checking, show the text of a
// non-zero code as a warning and keep the entered value.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vb {

enum TajCheck { TajValid = 0, TajWrongCheckDigit = 1, TajIncomplete = 2 };
enum TaxIdCheck {
    TaxIdValid = 0,
    TaxIdWrongCheckDigit = 1,
    TaxIdNotDigits = 2,
    TaxIdWrongLength = 3,
    TaxIdWrongFirstDigit = 4,
    TaxIdBirthDateMismatch = 5
};

// 0 valid (an empty text too), 1 wrong check digit, 2 not completely filled. With separators the
// text is as the mask "###-###-###" stores it.
int CheckTajNumber(const QString &text, bool hasSeparators);
// The texts of the TAJ codes 1 and 2 as the employee windows show them.
QString TajMessage(int code);

// 0 valid (an empty text too) or one of the codes of TaxIdMessages. `birthDate` null (or an
// invalid date) checks no birth date.
int CheckTaxId(const QString &text, bool hasSeparator, const QVariant &birthDate = QVariant());
// Entry n is the text of code n; entry 0 is empty.
const QStringList &TaxIdMessages();

// The day every tax identifier counts from.
QDate TaxIdBaseDate();
// The birth date a 10-character identifier encodes; a null date when the text is not 10
// characters long or its characters 2 to 6 are not digits.
QDate BirthDateFromTaxId(const QString &text);

} // namespace vb
