/*
 * Scans the statement once. String literals, quoted identifiers and both kinds of comment are
 * copied unchanged. Each :NAME is replaced with ? and its upper-cased name is recorded, while a ?
 * already in the text is kept and recorded with an empty name.
 */
#include "platform/db/sqlparams.h"

namespace vb::db {

namespace {

// The characters $ and _ count as name characters, so :A_B$1 is one parameter named A_B$1.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

PositionalSql ToPositional(const QString &sql)
{
    PositionalSql r;
    r.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Appends the text from i up to end unchanged and moves i there.
    auto copyUntil = [&](qsizetype end) {
        r.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside.
            qsizetype j = i + 1;
            // An unclosed quote runs to the end of the text, which is then copied as it is.
            while (j < n) {
                if (sql[j] == c) {
                    // In 'it''s' the two middle quotes are skipped together, so the scan ends only
                    // after the final quote.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > n) j = n;
            copyUntil(j);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied up to, but not including, the newline, which the next pass
            // copies as plain text.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // For example, "where ID = :id" becomes "where ID = ?" with names ["ID"].
            r.names << sql.mid(i + 1, j - i - 1).toUpper();
            r.sql += QLatin1Char('?');
            i = j;
        } else if (c == QLatin1Char('?')) {
            r.names << QString();
            r.sql += c;
            ++i;
        } else {
            r.sql += c;
            ++i;
        }
    }
    return r;
}

} // namespace vb::db
