/*
 * Shared helpers of the payroll code: two rounding rules over the fixed-point Currency raw value,
 * padding to a width, upper-case command-line switch lookup, whole-file writes through QSaveFile,
 * random file names, CP852 encoding and a locale-free general number format. The functions share
 * no state. RandomFileName builds on LeftPad, and CmdLineSwitchPresent builds on
 * CmdLineSwitchIndex.
 */
#include "app/bertools.h"

#include "platform/text/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstdio>

namespace vb {

int64_t RoundHalfUp(Currency x)
{
    // Integer division truncates toward zero, so a negative value gives a zero or negative
    // firstDecimal and never gains one. For example, -2.7 gives whole -2 and firstDecimal -7, so
    // the result is -2.
    const int64_t whole = x.raw() / Currency::Scale;
    const int64_t firstDecimal = (x.raw() % Currency::Scale) / (Currency::Scale / 10);
    // 2.45 has raw 24500: whole is 2 and firstDecimal is 4, so the result is 2. The digits after
    // the first decimal never count.
    return firstDecimal >= 5 ? whole + 1 : whole;
}

Currency RoundDecimals(int digits, uint8_t mode, Currency x)
{
    // x = raw / 10^4; scaled by 10^digits the kept part is raw / 10^(4 - digits).
    if (digits >= Currency::Decimals)
        return x;
    if (digits < -14)
        return Currency();
    // The arithmetic runs in 128 bits so that kept times unit cannot wrap before the range check.
    // Example: digits 2, mode 1, value 1.005 gives raw 10050 and unit 100, so kept is 100 and rest
    // is 50. Since 50*2 equals the unit, it is an exact half; mode 1 adds one, and the result is
    // 10100, which is 1.01.
    __int128 unit = 1;
    for (int i = 0; i < Currency::Decimals - digits; ++i)
        unit *= 10;
    const __int128 raw = x.raw();
    __int128 kept = raw / unit;
    const __int128 rest = raw % unit; // negative or zero for a negative value: never rounds up
    if (rest > 0) {
        if (rest * 2 > unit)
            ++kept;
        else if (rest * 2 == unit) {
            // The parity of the kept part decides the half cases. For 2.345 at 2 digits the kept
            // part is 234, which is even, so mode 2 stays at 2.34 and mode 3 goes up to 2.35.
            const bool odd = (kept % 2) != 0;
            if (mode == 1 || (mode == 2 && odd) || (mode == 3 && !odd))
                ++kept;
        }
    }
    const __int128 result = kept * unit;
    // Rounding up next to the int64 limit can leave the Currency range; it throws instead of
    // wrapping.
    if (result > INT64_MAX || result < INT64_MIN)
        throw CurrencyOverflow("Az összeg túllépi a pénznem értékhatárát.");
    return Currency::fromRaw(int64_t(result));
}

QString LeftPad(const QString &text, QChar fill, int width)
{
    if (width <= 0)
        return QString();
    // Prepending a full width of fill means there are always at least width characters. "7" at
    // width 2 becomes "007", then "07"; "12345" at width 3 loses its left part and gives "345".
    return (QString(width, fill) + text).right(width);
}

QString RightPad(const QString &text, QChar fill, int width)
{
    if (width <= 0)
        return QString();
    return (text + QString(width, fill)).left(width);
}

int CmdLineSwitchIndex(const QString &upperSwitch, const QStringList &arguments)
{
    // Only the argument is upper-cased; the switch is compared as given.
    for (int i = 0; i < arguments.size(); ++i)
        if (arguments[i].toUpper() == upperSwitch)
            return i + 1;
    return 0;
}

int CmdLineSwitchIndex(const QString &upperSwitch)
{
    // mid(1) drops the program path, so positions count from the first real argument.
    return CmdLineSwitchIndex(upperSwitch, QCoreApplication::arguments().mid(1));
}

bool CmdLineSwitchPresent(const QString &upperSwitch)
{
    return CmdLineSwitchIndex(upperSwitch) > 0;
}

bool IsDirectoryEmpty(const QString &folder)
{
    QDir dir(folder);
    // An empty path must be rejected here because QDir with an empty path means the current
    // directory. A missing or unreadable folder reports false.
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return false;
    // Hidden and system entries count as content; only . and .. are ignored.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

bool WriteStringToFile(const QString &fileName, const QByteArray &bytes)
{
    const QFileInfo info(fileName);
    // mkpath also succeeds when the folder already exists, and fails when part of the path is a
    // file.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // is cancelled, so any earlier file stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString RandomFileName(const QString &prefix, const QString &extension, const RandomSource &random)
{
    return prefix + LeftPad(QString::number(random(1, 99998)), u'0', 5) + u'.' + extension;
}

QByteArray StrToOem(const QString &text)
{
    return encodeText(text, CodePage::Cp852);
}

int CountChar(const QString &text, QChar c)
{
    return int(text.count(c));
}

QString TrimControlChars(const QString &text)
{
    auto isTrimmed = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\b'; };
    qsizetype b = 0, e = text.size();
    while (b < e && isTrimmed(text[b]))
        ++b;
    while (e > b && isTrimmed(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// The general form of a floating-point value: fixed notation while the exponent is from -5 to
// 14, else d.dddE±x, with at most 15 significant digits and no trailing zeros.
QString FormatGeneralFloat(double value, QChar sep)
{
    if (!std::isfinite(value))
        throw ber_EXCEPTION(QStringLiteral("Érvénytelen számérték."));
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    // %.14e gives one digit before the point and 14 after, which is 15 significant digits, already
    // rounded.
    std::snprintf(buf, sizeof buf, "%.14e", value); // locale-independent in the C locale's digits
    QString s = QString::fromLatin1(buf);
    const qsizetype ePos = s.indexOf(u'e');
    QString mantissa = s.left(ePos);
    const int exponent = s.mid(ePos + 1).toInt();
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa.remove(0, 1);
    // With the sign and point gone, the mantissa is a bare digit string. For example, 1234.5
    // becomes "1.23450000000000e+03", which leaves "12345" with exponent 3.
    mantissa.remove(u'.');
    while (mantissa.size() > 1 && mantissa.endsWith(u'0'))
        mantissa.chop(1);
    QString out;
    // In fixed notation, a negative exponent puts -exponent-1 zeros after "0" and the separator,
    // so 0.00012 (exponent -4) becomes "0.00012". A mantissa of at most exponent+1 digits is
    // padded with zeros, so 100 becomes "1"+"00". Otherwise the separator goes after exponent+1
    // digits, so 1234.5 becomes "1234", the separator, then "5".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out = QStringLiteral("0") + sep + QString(-exponent - 1, u'0') + mantissa;
        } else if (mantissa.size() <= exponent + 1) {
            out = mantissa + QString(exponent + 1 - mantissa.size(), u'0');
        } else {
            out = mantissa.left(exponent + 1) + sep + mantissa.mid(exponent + 1);
        }
    } else {
        out = mantissa.left(1);
        if (mantissa.size() > 1)
            out += sep + mantissa.mid(1);
        // QString::number writes no plus sign: 1e15 gives "1E15" and 1e-6 gives "1E-6".
        out += u'E' + QString::number(exponent);
    }
    return negative ? u'-' + out : out;
}


} // namespace vb
