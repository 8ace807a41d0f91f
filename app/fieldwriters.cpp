/*
 * Writes and reads fields at fixed byte offsets inside a fixed-length record held in a QByteArray.
 * Every writer goes through place or checkPlace, which throw ber_EXCEPTION when a field would
 * reach past the record end. Numbers go through LeftPad with '0', text through RightPad with
 * blanks and then one of two code pages, and dates are written as digits, with an invalid date
 * replaced by EmptyDate.
 */
#include "app/fieldwriters.h"

#include "app/bertools.h"
#include "platform/text/codepage.h"

#include <cmath>
#include <cstdio>

namespace vb {

namespace {

void checkPlace(const QByteArray &record, int offset, int width)
{
    // The sum is taken in qsizetype so a large offset plus width cannot overflow int; the message
    // counts the position from 1.
    if (offset < 0 || width < 0 || qsizetype(offset) + width > record.size())
        throw ber_EXCEPTION(QStringLiteral("A mező (%1. pozíció, %2 karakter) nem fér el a %3 hosszú rekordban.")
                                .arg(offset + 1)
                                .arg(width)
                                .arg(record.size()));
}

void place(QByteArray &record, int offset, const QByteArray &bytes)
{
    checkPlace(record, offset, int(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
}

void putZeroFilled(QByteArray &record, int offset, const QString &digits, int width)
{
    checkPlace(record, offset, width);
    // Checked before padding, so too many digits fail with the value itself named in the message.
    if (digits.size() > width)
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 érték nem fér el a(z) %2 karakter széles mezőben.")
                                .arg(digits)
                                .arg(width));
    place(record, offset, LeftPad(digits, u'0', width).toLatin1());
}

bool isEmptyDate(const QDate &d)
{
    return !d.isValid() || d == EmptyDate();
}

QString fourDigitYear(const QDate &d)
{
    return LeftPad(QString::number(d.year()), u'0', 4);
}

QString twoDigits(int n)
{
    return LeftPad(QString::number(n), u'0', 2);
}

} // namespace

QDate EmptyDate()
{
    return QDate(1899, 12, 30);
}

void PutNumberField(QByteArray &record, int offset, int32_t number, int width)
{
    putZeroFilled(record, offset, QString::number(number), width);
}

int32_t GetNumberField(const QByteArray &record, int offset, int width)
{
    checkPlace(record, offset, width);
    const QString field = QString::fromLatin1(record.mid(offset, width));
    QString text = field;
    // Only zeros may precede a minus: "00-5" keeps "-5" and gives -5, while "0 -5" throws.
    const qsizetype minus = text.indexOf(u'-');
    if (minus >= 0) {
        for (qsizetype i = 0; i < minus; ++i)
            if (text[i] != u'0')
                throw ber_EXCEPTION(QStringLiteral("A mező tartalma (\"%1\") nem szám.").arg(field));
        text = text.mid(minus);
    }
    qsizetype i = 0;
    // Leading blanks are skipped, so "  12" gives 12.
    while (i < text.size() && text[i] == u' ')
        ++i;
    text = text.mid(i);
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    // toInt would take "+5" and trailing blanks the same as digits only: refuse them.
    const bool digitsOnly = !text.isEmpty() && text.back().isDigit() && !text.contains(u' ') && !text.startsWith(u'+');
    // A field of blanks only leaves text empty and fails here too.
    if (!ok || !digitsOnly)
        throw ber_EXCEPTION(QStringLiteral("A mező tartalma (\"%1\") nem szám.").arg(field));
    return value;
}

void PutFloatField(QByteArray &record, int offset, int width, double value, QChar decimalSeparator)
{
    putZeroFilled(record, offset, FormatGeneralFloat(value, decimalSeparator), width);
}

void PutTextField(QByteArray &record, int offset, const QString &text, int width, bool toOem)
{
    checkPlace(record, offset, width);
    const QString cut = RightPad(text, u' ', width);
    // Cp852 when toOem is set, otherwise Windows-1250; place throws if the encoded bytes pass the
    // record end.
    place(record, offset, encodeText(cut, toOem ? CodePage::Cp852 : CodePage::Windows1250));
}

void PutNumberTextField(QByteArray &record, int offset, int32_t number, int width)
{
    const QString digits = QString::number(number);
    // Too many digits are refused here, before the text writer runs.
    if (digits.size() > width)
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 érték nem fér el a(z) %2 karakter széles mezőben.")
                                .arg(digits)
                                .arg(width));
    PutTextField(record, offset, digits, width, true);
}

void PutDateField(QByteArray &record, int offset, const QDate &date)
{
    // An invalid date is written as EmptyDate, i.e. the eight bytes "18991230".
    const QDate d = date.isValid() ? date : EmptyDate();
    place(record, offset, (fourDigitYear(d) + twoDigits(d.month()) + twoDigits(d.day())).toLatin1());
}

void PutMonthDayField(QByteArray &record, int offset, const QDate &date)
{
    const QDate d = date.isValid() ? date : EmptyDate();
    place(record, offset, (twoDigits(d.month()) + twoDigits(d.day())).toLatin1());
}

void PutDottedDateField(QByteArray &record, int offset, const QDate &date)
{
    // A date that is invalid or equal to EmptyDate becomes ten blanks, the same width as
    // "YYYY.MM.DD".
    if (isEmptyDate(date)) {
        place(record, offset, QByteArray(10, ' '));
        return;
    }
    place(record, offset,
          (fourDigitYear(date) + u'.' + twoDigits(date.month()) + u'.' + twoDigits(date.day())).toLatin1());
}

QChar BoolToNI(bool flag)
{
    return flag ? u'I' : u'N';
}

} // namespace vb
