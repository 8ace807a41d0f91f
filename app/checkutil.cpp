/*
 * Validates the TAJ number and the tax identifier by their check digits, and derives the birth
 * date the tax identifier holds. Both checks strip the mask separators, trim, and treat an empty
 * result as valid. They return a code that TajMessage or TaxIdMessages turns into text. CheckTaxId
 * calls BirthDateFromTaxId to compare with a given birth date.
 */
#include "app/checkutil.h"

namespace vb {

namespace {

int digitAt(const QString &text, int i)
{
    // Callers must keep i below the text size; any non-digit gives -1.
    const QChar c = text.at(i);
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

} // namespace

int CheckTajNumber(const QString &text, bool hasSeparators)
{
    QString t = text;
    if (hasSeparators) {
        // The mask's two dashes: the 4th character, then the 7th of what remains.
        if (t.size() > 3)
            t.remove(3, 1);
        if (t.size() > 6)
            t.remove(6, 1);
    }
    t = t.trimmed();
    if (t.isEmpty())
        return TajValid;
    if (t.size() < 9)
        return TajIncomplete;
    // The weights alternate 3 and 7 over the first eight digits. The ninth digit must equal the
    // sum modulo 10: for 1 to 8 the sum is 188, so the check digit is 8. Characters after the
    // ninth are ignored.
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = digitAt(t, i);
        if (d < 0)
            return TajIncomplete;
        sum += d * (i % 2 == 0 ? 3 : 7);
    }
    // A non-digit ninth character gives -1, which never equals a remainder, so it is reported as a
    // wrong check digit.
    return digitAt(t, 8) == sum % 10 ? TajValid : TajWrongCheckDigit;
}

QString TajMessage(int code)
{
    switch (code) {
    case TajWrongCheckDigit:
        return QStringLiteral("A TAJ szám hibás!");
    case TajIncomplete:
        return QStringLiteral("A TAJ szám nincs végig kitöltve!");
    default:
        return QString();
    }
}

const QStringList &TaxIdMessages()
{
    // The list is indexed by the TaxIdCheck codes, so its order must follow the enum.
    static const QStringList texts{
        QString(),
        QStringLiteral("Az adóazonosító hibás!"),
        QStringLiteral("Az adóazonosító csak számjegyekből állhat!"),
        QStringLiteral("Rövid az adóazonosító hossza!"),
        QStringLiteral("Az adóazonosító nem héttel vagy nyolccal kezdődik!"),
        QStringLiteral("A szül. időből végrehajtott ellenőrzés rossz!"),
    };
    return texts;
}

QDate TaxIdBaseDate()
{
    static const QDate base(1867, 1, 1);
    return base;
}

int CheckTaxId(const QString &text, bool hasSeparator, const QVariant &birthDate)
{
    QString t = text;
    if (hasSeparator && t.size() > 1)
        t.remove(1, 1);
    t = t.trimmed();
    if (t.isEmpty())
        return TaxIdValid;
    // Length and first digit are checked before the digits, so "6414071007" reports the first
    // digit even though its other characters are digits too.
    if (t.size() != 10)
        return TaxIdWrongLength;
    if (t.at(0) != u'7' && t.at(0) != u'8')
        return TaxIdWrongFirstDigit;
    int digits[10];
    for (int i = 0; i < 10; ++i) {
        digits[i] = digitAt(t, i);
        if (digits[i] < 0)
            return TaxIdNotDigits;
    }
    int sum = 0;
    // The weights run from 1 to 9. For 8414071007 the sum is 8+8+3+16+0+42+7+0+0 = 84, and 84 mod
    // 11 = 7, which matches the last digit.
    for (int i = 0; i < 9; ++i)
        sum += digits[i] * (i + 1);
    // A remainder of 10 is never issued: no tenth digit can stand for it.
    const int remainder = sum % 11;
    if (remainder == 10 || digits[9] != remainder)
        return TaxIdWrongCheckDigit;
    // A null variant, or a value that is not a valid date, skips the comparison.
    if (!birthDate.isNull()) {
        const QDate born = birthDate.toDate();
        if (born.isValid() && BirthDateFromTaxId(t) != born)
            return TaxIdBirthDateMismatch;
    }
    return TaxIdValid;
}

QDate BirthDateFromTaxId(const QString &text)
{
    if (text.size() != 10)
        return QDate();
    int days = 0;
    // Characters 2 to 6 form a day count; 8414071007 gives 41407 days after the base date.
    for (int i = 1; i <= 5; ++i) {
        const int d = digitAt(text, i);
        if (d < 0)
            return QDate();
        days = days * 10 + d;
    }
    return TaxIdBaseDate().addDays(days);
}

} // namespace vb
