/*
 * Spells whole numbers in Hungarian words, builds currency amounts in words from them, and reads
 * year-month-day date texts. groupWords spells one group of up to three digits. positiveWords
 * joins the milliárd, millió, ezer and unit groups with hyphens, and recurses for the milliárd
 * count. numberToWords adds zero, the sign and the leading capital. currencyToStr calls it once
 * for the whole part and, when the amount has a fraction, once for the scaled fraction.
 */
#include "platform/report/numberwords.h"

#include "platform/report/reporterror.h"

#include <QStringList>

namespace vb {

namespace {

const char *const kUnits[] = {"", "egy", "kettő", "három", "négy", "öt", "hat", "hét", "nyolc", "kilenc"};
const char *const kTens[] = {"", "tíz", "húsz", "harminc", "negyven", "ötven", "hatvan", "hetven",
                             "nyolcvan", "kilencven"};

// Spells 0..999 in lower case and returns an empty string for 0, which callers skip. For 234: h=2
// gives "kettőszáz", t=3 gives "harminc" and u=4 gives "négy". Tens of 1 and 2 followed by units
// use the joining forms, so 11 is "tizenegy" but 20 stays "húsz".
QString groupWords(int n)
{
    int h = n / 100, t = n / 10 % 10, u = n % 10;
    QString s;
    if (h)
        s += QString::fromUtf8(kUnits[h]) + QStringLiteral("száz");
    if (t) {
        if (t == 1 && u)
            s += QStringLiteral("tizen");
        else if (t == 2 && u)
            s += QStringLiteral("huszon");
        else
            s += QString::fromUtf8(kTens[t]);
    }
    if (u)
        s += QString::fromUtf8(kUnits[u]);
    return s;
}

// Lower-case words of a positive number, groups joined by "-".
QString positiveWords(quint64 n)
{
    QString text;
    // Empty groups add nothing, so zero groups leave no double hyphen: 1001 gives "egyezer" then
    // "egy", joined as "egyezer-egy".
    auto add = [&](const QString &words, const QString &unit) {
        if (words.isEmpty())
            return;
        if (!text.isEmpty())
            text += '-';
        text += words + unit;
    };
    // The milliárd count is spelled recursively, so it may itself hold groups: 10^12 gives
    // positiveWords(1000) = "egyezer", read as "egyezermilliárd".
    add(n >= 1000000000ULL ? positiveWords(n / 1000000000ULL) : QString(), QStringLiteral("milliárd"));
    add(groupWords(int(n / 1000000 % 1000)), QStringLiteral("millió"));
    add(groupWords(int(n / 1000 % 1000)), QStringLiteral("ezer"));
    add(groupWords(int(n % 1000)), QString());
    return text;
}

} // namespace

QString numberToWords(qint64 n)
{
    if (n == 0)
        return QStringLiteral("Nulla");
    bool negative = n < 0;
    // Negates in unsigned arithmetic, so the most negative qint64 still yields its magnitude.
    quint64 a = negative ? quint64(0) - quint64(n) : quint64(n);
    QString text = positiveWords(a);
    if (negative)
        return QStringLiteral("Minusz ") + text;
    // Only a positive result gets a capital; for a negative one the capital is already in "Minusz
    // ".
    text[0] = text[0].toUpper();
    return text;
}

QString currencyToStr(Currency amount, int decimals, const QString &units)
{
    // Splits at the first ';'; without one, the sub unit is empty.
    int sep = units.indexOf(';');
    QString mainUnit = sep < 0 ? units : units.left(sep);
    QString subUnit = sep < 0 ? QString() : units.mid(sep + 1, 255);
    QString result = numberToWords(amount.units()) + ' ' + mainUnit;

    qint64 scale = 1;
    // The scale is 10^decimals, capped at 10^12; decimals of 0 or 1 both give 10.
    for (int i = 0; i < std::min(decimals, 12); ++i)
        scale *= 10;
    if (decimals <= 1)
        scale = 10;
    // The fraction as raw units below Currency::Scale, made positive so the sign shows only on the
    // whole part.
    qint64 fracRaw = amount.raw() % Currency::Scale;
    if (fracRaw < 0)
        fracRaw = -fracRaw;
    // The scaled fraction keeps four decimals; only its whole part is put in words.
    qint64 scaledRaw = fracRaw * scale;
    // The sub unit appears whenever the raw fraction is non-zero, even if its scaled words are
    // "nulla". For example, 0,004 at two decimals truncates to 0.
    if (scaledRaw != 0)
        result += ' ' + numberToWords(scaledRaw / Currency::Scale).toLower() + ' ' + subUnit;
    return result;
}

// Removes spaces, drops one trailing dot and turns the remaining dots into dashes, so "2024. 03.
// 15." becomes "2024-03-15". It then needs exactly three integer parts that QDate accepts, and
// throws for anything else, such as 30 February.
QDate strToDateYMD(const QString &text)
{
    QString s = text;
    s.remove(' ');
    if (s.endsWith('.'))
        s.chop(1);
    s.replace('.', '-');
    QStringList parts = s.split('-');
    QDate d;
    if (parts.size() == 3) {
        bool ok1 = false, ok2 = false, ok3 = false;
        int y = parts[0].toInt(&ok1), m = parts[1].toInt(&ok2), day = parts[2].toInt(&ok3);
        if (ok1 && ok2 && ok3 && !parts[0].isEmpty())
            d = QDate(y, m, day);
    }
    if (!d.isValid())
        throw ReportError(QStringLiteral("\"%1\" nem érvényes dátum").arg(text));
    return d;
}

} // namespace vb
