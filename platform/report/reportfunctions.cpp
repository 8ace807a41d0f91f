// The functions every report template can call: the program's own (_STRTODATE, CURRENCYTOSTR,
// LOADFROMFILE, DELETE, GETPAGEID) and the common string, number and date helpers.

#include "platform/report/expression.h"
#include "platform/report/numberwords.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportvalue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace vb {

namespace {

// Turns argument i into text with the shared value-to-text rule that every string function here
// uses.
QString text(const FunctionCall &c, int i) { return valueToText(c.arg(i)); }

// Only files inside the report folder may be read: a template names a file, and a name such as
// "../../etc/passwd" or an absolute path must not reach anything else.
QString loadFromFile(const FunctionCall &c)
{
    QString name = text(c, 0);
    QString folder = c.context().reportFolder();
    // canonicalFilePath resolves ".." and symbolic links and is empty for a path that does not
    // exist. A missing report folder therefore leaves base empty and is reported as a file not
    // found.
    QString base = QFileInfo(folder).canonicalFilePath();
    QString path = QFileInfo(QDir(folder), name).absoluteFilePath();
    QFileInfo info(path);
    if (base.isEmpty() || !info.exists())
        throw ReportError(QStringLiteral("A fájl nem található: %1").arg(name));
    QString canonical = info.canonicalFilePath();
    // The trailing '/' rejects a sibling folder that shares the prefix: with base /r/rep,
    // /r/reports/a.txt does not pass. It also rejects the folder itself.
    if (!canonical.startsWith(base + '/'))
        throw ReportError(QStringLiteral("A fájl nem a jelentések mappájában van: %1").arg(name));
    QFile f(canonical);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("A fájl nem olvasható: %1 (%2)").arg(name, f.errorString()));
    // The file is decoded as UTF-8 whatever it holds.
    QString all = QStringDecoder(QStringDecoder::Utf8).decode(f.readAll());
    // Line ends are first reduced to '\n' and then all rewritten as "\r\n", so the result is the
    // same for either kind of line end. For example, "a\nb" and "a\r\nb\r\n" both give
    // "a\r\nb\r\n".
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = all.split('\n');
    // Only one empty last piece, the one left by a final line break, is dropped. An empty file
    // therefore returns an empty string.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// Positions are 1-based. A start outside 1..length or a length of zero or less returns s
// unchanged. The length is clamped to the end of the string: deleting 10 from position 5 of
// "abcdef" removes "ef" and leaves "abcd".
QString deleteText(const QString &s, qint64 from, qint64 len)
{
    if (from < 1 || from > s.size() || len <= 0)
        return s;
    QString r = s;
    r.remove(from - 1, std::min<qint64>(len, s.size() - from + 1));
    return r;
}

// Returns whole seconds, rounded to the nearest second by adding 500 ms before dividing. At local
// 12:00:00.600 the result is the count for 12:00:01 read as UTC.
qint64 pageId()
{
    // Local wall-clock time counted as if it were UTC, as the stamp has always been read.
    QDateTime now = QDateTime::currentDateTime();
    // offsetFromUtc is in seconds, so it is scaled to milliseconds before it is added.
    qint64 ms = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    return (ms + 500) / 1000;
}

} // namespace

// Fills the function table that templates call by name. Each entry carries its category,
// description text, argument count range and body.
void registerBuiltinReportFunctions(QHash<QString, ReportFunction> &into)
{
    auto add = [&](const char *name, const char *category, const char *description, int minArgs,
                   int maxArgs, std::function<QVariant(const FunctionCall &)> body) {
        ReportFunction f{QString::fromUtf8(name), QString::fromUtf8(category), QString::fromUtf8(description),
                         minArgs, maxArgs, std::move(body)};
        // QHash::insert replaces an entry of the same name, so calling this again overwrites
        // rather than duplicates.
        into.insert(f.name, f);
    };

    add("_STRTODATE", "User", "Convert string to date", 1, 1,
        [](const FunctionCall &c) { return QVariant(strToDateYMD(text(c, 0))); });
    add("CURRENCYTOSTR", "String", "CurrencyToStr(Currency)/return string", 1, 3, [](const FunctionCall &c) {
        Currency amount = toCurrency(c.arg(0));
        // With one argument, two decimals and the "forint;fillér" unit names are used. A third
        // argument replaces the unit text.
        int decimals = c.count() > 1 ? int(toInteger(c.arg(1))) : 2;
        QString units = c.count() > 2 ? text(c, 2) : QStringLiteral("forint;fillér");
        return QVariant(currencyToStr(amount, decimals, units));
    });
    add("LOADFROMFILE", "String", "Loadfromfile(filename)/return string", 1, 1,
        [](const FunctionCall &c) { return QVariant(loadFromFile(c)); });
    add("DELETE", "String", "Delete(StrParam,frompos,len)", 3, 3, [](const FunctionCall &c) {
        return QVariant(deleteText(text(c, 0), toInteger(c.arg(1)), toInteger(c.arg(2))));
    });
    add("GETPAGEID", "Integer", "GetPageID", 0, 0, [](const FunctionCall &) { return QVariant(pageId()); });

    // The format comes first in the template call, but formatNumber takes the value first.
    add("FORMATFLOAT", "Other", "FormatFloat(Format, Value)", 2, 2,
        [](const FunctionCall &c) { return QVariant(formatNumber(c.arg(1), text(c, 0))); });
    add("FORMATDATETIME", "Other", "FormatDateTime(Format, Date)", 2, 2, [](const FunctionCall &c) {
        QVariant v = c.arg(1);
        // A value that is not a date-time is converted to a date and taken at midnight.
        QDateTime dt = valueKind(v) == ValueKind::DateTime ? v.toDateTime() : QDateTime(toDate(v), QTime(0, 0));
        return QVariant(formatDateTime(dt, text(c, 0)));
    });
    add("STR", "String", "Str(Value)", 1, 1, [](const FunctionCall &c) { return QVariant(text(c, 0)); });
    // Works in 1-based positions. A start below 1 counts as 1, so COPY("abcdef", 0, 3) gives
    // "abc". A start past the end or a count of zero or less gives an empty string, and mid clips
    // a count that runs past the end.
    add("COPY", "String", "Copy(Str, From, Count)", 3, 3, [](const FunctionCall &c) {
        QString s = text(c, 0);
        qint64 from = toInteger(c.arg(1)), n = toInteger(c.arg(2));
        if (from < 1)
            from = 1;
        if (from > s.size() || n <= 0)
            return QVariant(QString());
        return QVariant(s.mid(from - 1, n));
    });
    // indexOf's -1 for "not found" becomes 0, and a match at the first character becomes 1. An
    // empty substring is found at 0 and gives 1.
    add("POS", "String", "Pos(SubStr, Str)", 2, 2,
        [](const FunctionCall &c) { return QVariant(qint64(text(c, 1).indexOf(text(c, 0)) + 1)); });
    add("LENGTH", "String", "Length(Str)", 1, 1, [](const FunctionCall &c) { return QVariant(qint64(text(c, 0).size())); });
    add("UPPERCASE", "String", "UpperCase(Str)", 1, 1, [](const FunctionCall &c) { return QVariant(text(c, 0).toUpper()); });
    add("LOWERCASE", "String", "LowerCase(Str)", 1, 1, [](const FunctionCall &c) { return QVariant(text(c, 0).toLower()); });
    add("TRIM", "String", "Trim(Str)", 1, 1, [](const FunctionCall &c) { return QVariant(text(c, 0).trimmed()); });
    add("STRTOINT", "Integer", "StrToInt(Str)", 1, 1, [](const FunctionCall &c) { return QVariant(toInteger(c.arg(0))); });
    // Rounds by having Currency print the value with no decimals and then parsing that text back
    // as an integer.
    add("ROUND", "Math", "Round(Value)", 1, 1, [](const FunctionCall &c) {
        Currency v = toCurrency(c.arg(0));
        return QVariant(qint64(QString::fromStdString(v.toString(0, '.')).toLongLong()));
    });
    add("DATE", "Date", "Date", 0, 0, [](const FunctionCall &) { return QVariant(QDate::currentDate()); });
    add("NOW", "Date", "Now", 0, 0, [](const FunctionCall &) { return QVariant(QDateTime::currentDateTime()); });
    add("MONTHNAME", "Date", "MonthName(Month)", 1, 1,
        [](const FunctionCall &c) { return QVariant(hungarianMonthName(int(toInteger(c.arg(0))))); });
}

} // namespace vb
