/*
 * Sorts the QVariants the report engine passes around into a few kinds, converts between those
 * kinds and turns values into printed text. valueKind is the one dispatch point: every converter
 * and formatter switches on its result, so a QVariant type that is not listed there is handled as
 * Text. Converting Null gives a neutral value (false, 0, an empty Currency, an invalid QDate),
 * while text that does not parse throws ReportError. formatValue picks formatNumber or
 * formatDateTime by kind, and formatNumber rounds through Currency, so the rounding is decimal.
 */
#include "platform/report/reportvalue.h"

#include "platform/report/reporterror.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace vb {

ValueKind valueKind(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return ValueKind::Null;
    // Currency is a registered custom metatype with no fixed built-in id, so it is compared by
    // metatype before the switch on ids.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return ValueKind::Currency;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Double;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    // Every type not listed above, QString included, counts as Text, so the converters parse its
    // toString().
    default:
        return ValueKind::Text;
    }
}

bool isNumeric(const QVariant &v)
{
    auto k = valueKind(v);
    return k == ValueKind::Integer || k == ValueKind::Currency || k == ValueKind::Double;
}

bool toBool(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Null:
        return false;
    case ValueKind::Boolean:
        return v.toBool();
    case ValueKind::Integer:
        return v.toLongLong() != 0;
    case ValueKind::Currency:
        return v.value<Currency>().raw() != 0;
    case ValueKind::Double:
        return v.toDouble() != 0;
    // After trimming and lowercasing, text is true only for "true", "1" or "igen": " TRUE " gives
    // true, while "yes" or "2" give false.
    case ValueKind::Text: {
        QString s = v.toString().trimmed().toLower();
        return s == "true" || s == "1" || s == "igen";
    }
    // Dates and date-times reach here and are always true.
    default:
        return true;
    }
}

qint64 toInteger(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Null:
        return 0;
    case ValueKind::Boolean:
        return v.toBool() ? 1 : 0;
    case ValueKind::Integer:
        return v.toLongLong();
    case ValueKind::Currency:
        return v.value<Currency>().units();
    case ValueKind::Double:
        // Doubles are truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(std::trunc(v.toDouble()));
    case ValueKind::Text: {
        bool ok = false;
        // Text must be a whole number once trimmed: "12" gives 12, while "12,5" or an empty string
        // throw.
        qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ReportError(QStringLiteral("Nem egész szám: \"%1\"").arg(v.toString()));
        return n;
    }
    // Dates and date-times are refused as whole numbers.
    default:
        throw ReportError(QStringLiteral("Nem egész szám: \"%1\"").arg(v.toString()));
    }
}

Currency toCurrency(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Null:
        return Currency();
    case ValueKind::Boolean:
    case ValueKind::Integer:
        // Booleans and integers become whole units, so true gives one unit.
        return Currency::fromUnits(toInteger(v));
    case ValueKind::Currency:
        return v.value<Currency>();
    case ValueKind::Double:
        // The double is scaled to Currency's raw unit and rounded half away from zero, so it never
        // passes through a binary fraction again.
        return Currency::fromRaw(qint64(std::llround(v.toDouble() * Currency::Scale)));
    case ValueKind::Text: {
        QString s = v.toString().trimmed();
        // Both separators are accepted: dots become commas before parsing with a comma as the
        // decimal separator, so "12.50" and "12,50" give the same amount.
        s.replace('.', ',');
        try {
            return Currency::parse(s.toStdString(), ',');
        } catch (const std::exception &) {
            throw ReportError(QStringLiteral("Nem összeg: \"%1\"").arg(v.toString()));
        }
    }
    default:
        throw ReportError(QStringLiteral("Nem összeg: \"%1\"").arg(v.toString()));
    }
}

double toDouble(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Currency:
        return double(v.value<Currency>().raw()) / Currency::Scale;
    case ValueKind::Text: {
        bool ok = false;
        QString s = v.toString().trimmed();
        // A decimal comma is swapped for a dot before parsing, so "3,5" gives 3.5.
        s.replace(',', '.');
        double d = s.toDouble(&ok);
        if (!ok)
            throw ReportError(QStringLiteral("Nem szám: \"%1\"").arg(v.toString()));
        return d;
    }
    case ValueKind::Null:
        return 0;
    case ValueKind::Date:
    // Dates are refused rather than turned into a day number.
    case ValueKind::DateTime:
        throw ReportError(QStringLiteral("Nem szám: \"%1\"").arg(valueToText(v)));
    default:
        return v.toDouble();
    }
}

QDate toDate(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Date:
        return v.toDate();
    case ValueKind::DateTime:
        return v.toDateTime().date();
    case ValueKind::Null:
        return QDate();
    default:
        throw ReportError(QStringLiteral("Nem dátum: \"%1\"").arg(valueToText(v)));
    }
}

QString valueToText(const QVariant &v)
{
    switch (valueKind(v)) {
    case ValueKind::Null:
        return QString();
    case ValueKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer:
        return QString::number(v.toLongLong());
    case ValueKind::Currency:
        return QString::fromStdString(v.value<Currency>().toShortString(','));
    case ValueKind::Double:
        // The double is printed with 15 significant digits and a decimal comma, so 0.1 prints as
        // "0,1".
        return QString::number(v.toDouble(), 'g', 15).replace('.', ',');
    case ValueKind::Date:
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    case ValueKind::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    case ValueKind::Text:
        return v.toString();
    }
    return QString();
}

QString hungarianMonthName(int month)
{
    static const char *names[] = {"január", "február", "március", "április", "május", "június",
                                  "július", "augusztus", "szeptember", "október", "november",
                                  "december"};
    // A month outside 1..12, 0 included, gives an empty name and never indexes past the table.
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf8(names[month - 1]);
}

namespace {

// Digits of |raw| (ten-thousandths) rounded to `decimals`, as whole and fraction digit strings.
void splitRounded(Currency c, int decimals, QString &whole, QString &frac, bool &negative)
{
    // Currency does the rounding to `decimals` places and prints with a dot; the string is then
    // split at that dot.
    QString s = QString::fromStdString(c.toString(decimals, '.'));
    negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    int dot = s.indexOf('.');
    whole = dot < 0 ? s : s.left(dot);
    frac = dot < 0 ? QString() : s.mid(dot + 1);
    // If Currency prints a value that rounds to zero with a minus sign (for example "-0.00"), the
    // sign is dropped, so the result prints as 0,00 and not -0,00.
    if (negative && whole.count('0') == whole.size() && frac.count('0') == frac.size())
        negative = false;
}

QString groupThousands(const QString &digits)
{
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A blank goes before each digit that starts a group of three counted from the right: with
        // "1234567", n is 7, the blank goes before index 1 and index 4, giving "1 234 567".
        if (i > 0 && (n - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

} // namespace

QString formatNumber(const QVariant &v, const QString &format)
{
    // Text before the first and after the last digit placeholder is kept as it stands.
    int first = -1, last = -1;
    // Each of # 0 , . counts as a placeholder, so the format "Ft #,##0 Ft" keeps "Ft " as its
    // prefix and " Ft" as its suffix.
    for (int i = 0; i < format.size(); ++i) {
        QChar ch = format[i];
        if (ch == '#' || ch == '0' || ch == ',' || ch == '.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A format with no placeholder falls back to the value's plain text.
    if (first < 0)
        return valueToText(v);
    QString prefix = format.left(first), suffix = format.mid(last + 1);
    QString pattern = format.mid(first, last - first + 1);
    int dot = pattern.indexOf('.');
    QString intPart = dot < 0 ? pattern : pattern.left(dot);
    QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    // Grouping is on when the integer part holds a comma anywhere; only the number of '0's sets
    // the minimum count of integer digits.
    bool grouping = intPart.contains(',');
    int minInt = intPart.count('0');
    int minFrac = fracPart.count('0');
    // At most four decimals are kept: "0.00##" gives minFrac 2 and maxFrac 4.
    int maxFrac = std::min<qsizetype>(4, fracPart.count('0') + fracPart.count('#'));

    Currency c;
    // Doubles larger than 9e14 in magnitude print unformatted and do not go through Currency.
    if (valueKind(v) == ValueKind::Double && std::fabs(v.toDouble()) > 9e14)
        return valueToText(v);
    c = toCurrency(v);
    QString whole, frac;
    bool negative = false;
    splitRounded(c, maxFrac, whole, frac, negative);
    // The value is rounded at maxFrac, then trailing zeros beyond minFrac are dropped: 12.5 with
    // "#,##0.0#" gives whole "12" and frac "50", which is cut to "5", so the output is "12,5".
    while (frac.size() > minFrac && frac.endsWith('0'))
        frac.chop(1);
    // Leading zeros are stripped and then padded back up to minInt, so 0 with "#,##0" prints "0",
    // while 0.4 with "#,###" rounds to "0", loses that zero and prints nothing between prefix and
    // suffix.
    whole.remove(QRegularExpression(QStringLiteral("^0+")));
    while (whole.size() < minInt)
        whole.prepend('0');
    QString out = grouping ? groupThousands(whole) : whole;
    if (!frac.isEmpty())
        out += ',' + frac;
    if (out.isEmpty())
        out = QString();
    // The minus sign goes between the prefix and the digits: -1234 with "Ft #,##0" gives "Ft -1
    // 234".
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

QString formatDateTime(const QDateTime &dt, const QString &format)
{
    QString out;
    QDate d = dt.date();
    QTime t = dt.time();
    int i = 0;
    // run counts the letters equal to ch, ignoring case, from position i onward, so "MMMM" and
    // "mmmm" both give 4.
    auto run = [&](QChar ch) {
        int n = 0;
        while (i + n < format.size() && format[i + n].toLower() == ch)
            ++n;
        return n;
    };
    while (i < format.size()) {
        QChar ch = format[i].toLower();
        // Quoted text up to the matching quote is copied without its quotes; an unclosed quote
        // takes the rest of the format.
        if (format[i] == '\'' || format[i] == '"') {
            QChar q = format[i];
            int end = format.indexOf(q, i + 1);
            if (end < 0)
                end = format.size();
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        int n = 0;
        if (ch == 'y') {
            n = run('y');
            // One or two y give the last two digits padded with zeros, three or more give the full
            // year padded to four: for 2024 that is "24" or "2024".
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                          : QString::number(d.year()).rightJustified(4, '0');
        } else if (ch == 'm') {
            n = run('m');
            // M always means the month here, and minutes are written with n: four or more M give
            // the full Hungarian name ("március"), three give its first three letters ("már").
            if (n >= 4)
                out += hungarianMonthName(d.month());
            else if (n == 3)
                out += hungarianMonthName(d.month()).left(3);
            else if (n == 2)
                out += QString::number(d.month()).rightJustified(2, '0');
            else
                out += QString::number(d.month());
        } else if (ch == 'd') {
            n = run('d');
            out += n >= 2 ? QString::number(d.day()).rightJustified(2, '0') : QString::number(d.day());
        } else if (ch == 'h') {
            n = run('h');
            out += n >= 2 ? QString::number(t.hour()).rightJustified(2, '0') : QString::number(t.hour());
        } else if (ch == 'n') {
            n = run('n');
            out += n >= 2 ? QString::number(t.minute()).rightJustified(2, '0') : QString::number(t.minute());
        } else if (ch == 's') {
            n = run('s');
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, '0') : QString::number(t.second());
        } else {
            // Any other character is copied as it stands, one at a time.
            out += format[i];
            n = 1;
        }
        i += n;
    }
    return out;
}

QString formatValue(const QVariant &v, const QString &format)
{
    if (format.isEmpty())
        return valueToText(v);
    switch (valueKind(v)) {
    case ValueKind::Integer:
    case ValueKind::Currency:
    case ValueKind::Double:
        return formatNumber(v, format);
    case ValueKind::Date:
        // A date is formatted as midnight, so hh, nn and ss print zeros.
        return formatDateTime(QDateTime(v.toDate(), QTime(0, 0)), format);
    case ValueKind::DateTime:
        return formatDateTime(v.toDateTime(), format);
    default:
        // Text, Booleans and Null ignore the format.
        return valueToText(v);
    }
}

} // namespace vb
