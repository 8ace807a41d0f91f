/*
 * Scanner reads a statement one token at a time and skips blanks and both comment styles. Each
 * token is an upper-cased name, a whole quoted string or quoted name, or one other character, and
 * the scanner tracks parenthesis depth as it goes. parse() looks for clause keywords among the
 * names outside parentheses and records a Part for each clause it finds; buildAliases() then reads
 * the select list. setClause() edits the text and goes back through setSQL(), which restores the
 * previous statement when parsing throws. The string helpers at the end are separate from the
 * parser.
 */
#include "ui/queryparser.h"

#include <QRegularExpression>

namespace vb {

namespace {

// Indexed by the Clause enum, so the order must match it; GROUP and ORDER appear alone because
// parse() checks the following BY itself.
const char *const Keywords[TQueryParser::ClauseCount] = {"SELECT", "FROM", "WHERE", "GROUP", "HAVING", "UNION", "PLAN", "ORDER"};

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// '$' may continue a name but not start one.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Walks a statement token by token and tells where names stand outside parentheses, strings,
// quoted names and comments.
class Scanner {
public:
    explicit Scanner(const QString &s) : s_(s) {}

    // Moves to the next token; false at the end. Sets name (a plain name) and depth.
    bool next()
    {
        name_.clear();
        // Skips blanks and comments before the token; line_ counts newlines only so the error for
        // an unterminated string can name its line.
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == QLatin1Char('\n')) {
                ++line_;
                ++i_;
            } else if (c.isSpace()) {
                ++i_;
            } else if (c == QLatin1Char('-') && peek(1) == QLatin1Char('-')) {
                // A line comment stops at the newline and leaves it, so the next pass of the loop
                // counts the line.
                while (i_ < s_.size() && s_[i_] != QLatin1Char('\n'))
                    ++i_;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                // An unterminated block comment runs to the end of the text; the newlines inside
                // it are still counted.
                const int end = int(s_.indexOf(QLatin1String("*/"), i_ + 2));
                const int stop = end < 0 ? int(s_.size()) : end + 2;
                line_ += int(QStringView(s_).mid(i_, stop - i_).count(QLatin1Char('\n')));
                i_ = stop;
            } else {
                break;
            }
        }
        if (i_ >= s_.size())
            return false;
        start_ = i_;
        const QChar c = s_[i_];
        // Names are upper-cased, so "OrDeR" compares equal to the keyword "ORDER".
        if (isNameStart(c)) {
            while (i_ < s_.size() && isNameChar(s_[i_]))
                ++i_;
            name_ = s_.mid(start_, i_ - start_).toUpper();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted(c);
        } else {
            // An unmatched ')' cannot push depth below zero.
            if (c == QLatin1Char('('))
                ++depth_;
            else if (c == QLatin1Char(')') && depth_ > 0)
                --depth_;
            // Any other character is a token of its own; ">=" gives two tokens.
            ++i_;
        }
        return true;
    }
    const QString &name() const { return name_; }
    int start() const { return start_; }
    int end() const { return i_; }
    int depth() const { return depth_; }
    QChar symbol() const { return s_[start_]; }

private:
    // Returns a null QChar past the end, which matches none of the comment starters.
    QChar peek(int ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : QChar(); }
    void quoted(QChar q)
    {
        // The error names the line on which the string opened, not the line at which the text ran
        // out.
        const int firstLine = line_;
        ++i_;
        for (;;) {
            if (i_ >= s_.size())
                throw EQueryParserError(QStringLiteral("%1 on line %2").arg(QStringLiteral("Invalid string constant")).arg(firstLine));
            const QChar c = s_[i_++];
            if (c == QLatin1Char('\n'))
                ++line_;
            if (c == q) {
                // A doubled quote is an escaped quote, so 'it''s' is read as one string.
                if (i_ < s_.size() && s_[i_] == q) {
                    ++i_;
                    continue;
                }
                return;
            }
        }
    }

    const QString &s_;
    int i_ = 0;
    int start_ = 0;
    int line_ = 1;
    int depth_ = 0;
    QString name_;
};

int keywordOf(const QString &name)
{
    for (int k = 0; k < TQueryParser::ClauseCount; ++k)
        if (name == QLatin1String(Keywords[k]))
            return k;
    return -1;
}

// Leading DISTINCT, ALL, FIRST n and SKIP n of a select list are not part of its first item.
QString withoutSelectPrefix(QString item)
{
    // Strips one prefix per pass and loops, so "distinct first 10 D.NEV" becomes "D.NEV". Each
    // prefix must be followed by whitespace.
    static const QRegularExpression prefix(QStringLiteral(R"(^\s*(distinct|all|first\s+\S+|skip\s+\S+)\s+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (;;) {
        const auto m = prefix.match(item);
        if (!m.hasMatch())
            return item;
        item = item.mid(m.capturedLength());
    }
}

} // namespace

QString TQueryParser::keywordText(Clause c)
{
    // Lower-case text used when a clause is written back; Group and Order include their "by".
    static const char *const Texts[ClauseCount] = {"select", "from", "where", "group by", "having", "union", "plan", "order by"};
    return QString::fromLatin1(Texts[c]);
}

void TQueryParser::setSQL(const QString &sql)
{
    // Kept so the earlier statement can be restored if the new one does not parse.
    const QString previous = sql_;
    sql_ = sql;
    try {
        parse();
    } catch (...) {
        // Parses the restored text again so parts_ and aliases_ match it before the error is
        // passed on.
        sql_ = previous;
        parse();
        throw;
    }
}

void TQueryParser::parse()
{
    // keyword -1 marks a clause as absent.
    parts_.fill(Part{});
    Scanner sc(sql_);
    // current is the last clause started; clauses are accepted only in increasing enum order.
    int current = -1;
    bool afterUnion = false;
    while (sc.next()) {
        // Only names outside parentheses are considered, so extract(year from X) and sub-selects
        // never start a clause.
        if (sc.depth() != 0 || sc.name().isEmpty())
            continue;
        const int k = keywordOf(sc.name());
        // A name is skipped as a clause start when it is not a keyword, or when UNION was seen and
        // it is not ORDER. It is also skipped when it does not come after the current clause, such
        // as a second WHERE, or when nothing has started yet and it is not SELECT.
        if (k < 0 || (afterUnion && k != Order) || k <= current || (current < 0 && k != Select))
            continue;
        const int keyword = sc.start();
        int contentStart = sc.end();
        if (k == Group || k == Order) {
            // The token after GROUP or ORDER is consumed either way; without BY the keyword is
            // treated as content.
            if (!sc.next() || sc.name() != QLatin1String("BY"))
                continue;
            contentStart = sc.end();
        }
        // The previous clause ends where this keyword starts, so its range keeps trailing blanks
        // and comments, which clause() trims.
        if (current >= 0)
            parts_[current].end = keyword;
        // The end is set to the end of the text until a later clause shortens it.
        parts_[k] = Part{keyword, contentStart, int(sql_.size())};
        current = k;
        // Everything after UNION stays in the Union part until a top-level ORDER BY.
        if (k == Union)
            afterUnion = true;
    }
    buildAliases();
}

QString TQueryParser::clause(Clause c) const
{
    const Part &p = parts_[c];
    // Absent clauses give an empty string.
    return p.keyword < 0 ? QString() : sql_.mid(p.start, p.end - p.start).trimmed();
}

QStringList TQueryParser::clauseLines(Clause c) const
{
    QStringList lines;
    const QString text = clause(c);
    if (text.isEmpty())
        return lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Removing '\r' handles CRLF text; only the leading blanks of each line are dropped.
        line.remove(QLatin1Char('\r'));
        int i = 0;
        while (i < line.size() && line[i].isSpace())
            ++i;
        lines << line.mid(i);
    }
    return lines;
}

// For example, setting Where in "select A from T group by A" gives at the position of "group".
// Because the character before it is a space, "\nwhere A > 1\n" is inserted there.
void TQueryParser::setClause(Clause c, const QString &text)
{
    QString s = sql_;
    const Part &p = parts_[c];
    int at;
    if (p.keyword >= 0) {
        // The removed range runs up to the next clause keyword, so blanks between the clauses go
        // with it.
        s.remove(p.keyword, p.end - p.keyword);
        at = p.keyword;
    } else {
        at = int(s.size());
        // An absent clause goes in front of the first later clause that is present, or at the end
        // of the text.
        for (int k = c + 1; k < ClauseCount; ++k)
            if (parts_[k].keyword >= 0) {
                at = parts_[k].keyword;
                break;
            }
    }
    const QString body = text.trimmed();
    if (!body.isEmpty()) {
        // The trailing newline separates the new clause from whatever follows it.
        QString insert = keywordText(c) + QLatin1Char(' ') + body + QLatin1Char('\n');
        // at > 0 keeps s[at - 1] inside the string; a newline is added only when the clause would
        // not otherwise start a line.
        if (at > 0 && s[at - 1] != QLatin1Char('\n'))
            insert.prepend(QLatin1Char('\n'));
        s.insert(at, insert);
    }
    // If the rewritten text does not parse, setSQL keeps the statement as it was and rethrows.
    setSQL(s);
}

void TQueryParser::buildAliases()
{
    aliases_.clear();
    // The greedy (.*\S) makes the last " as " the split point, and a quoted alias keeps its
    // quotes.
    static const QRegularExpression as(QStringLiteral(R"(^(.*\S)\s+as\s+("[^"]+"|[A-Za-z_][A-Za-z0-9_$]*)$)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Matches one table prefix and a name, so "J.KEZDETE KEZD" matches neither pattern and gives
    // no alias.
    static const QRegularExpression qualified(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*\.("[^"]+"|[A-Za-z_][A-Za-z0-9_$]*)$)"));
    const QStringList items = SplitTopLevel(clause(Select));
    for (int i = 0; i < items.size(); ++i) {
        QString item = items[i].simplified();
        // Only the first item can carry DISTINCT, ALL, FIRST or SKIP.
        if (i == 0)
            item = withoutSelectPrefix(item);
        if (const auto m = as.match(item); m.hasMatch())
            aliases_ << qMakePair(m.captured(2), m.captured(1).trimmed());
        else if (const auto q = qualified.match(item); q.hasMatch())
            aliases_ << qMakePair(q.captured(1), item);
    }
}

QString TQueryParser::aliasExpression(const QString &name) const
{
    for (const auto &a : aliases_) {
        QString alias = a.first;
        // A quoted alias is compared exactly without its quotes; a plain alias is compared
        // ignoring case.
        if (alias.startsWith(QLatin1Char('"')) ? alias.mid(1, alias.size() - 2) == name
                                               : alias.compare(name, Qt::CaseInsensitive) == 0)
            return a.second;
    }
    // The first matching alias wins; an unknown name comes back unchanged.
    return name;
}

QStringList SplitTopLevel(const QString &text, QChar separator)
{
    QStringList parts;
    int depth = 0;
    int from = 0;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes everything is skipped until the same quote character; a doubled quote
        // closes and reopens, which keeps 'x''y' in one part.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == separator && depth == 0) {
            parts << text.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    const QString last = text.mid(from).trimmed();
    // Empty text gives an empty list, while "a," gives "a" and an empty last part.
    if (!last.isEmpty() || !parts.isEmpty())
        parts << last;
    return parts;
}

bool VarIsBlank(const QVariant &value) { return value.toString().trimmed().isEmpty(); }

QStringList SplitString(const QString &text, const QString &separators)
{
    QString s = text;
    // ';' always separates, whatever separators holds.
    for (QChar sep : separators)
        s.replace(sep, QLatin1Char(';'));
    QStringList parts;
    // SkipEmptyParts drops only truly empty parts; a blank part such as " " becomes "" after
    // trimming and is kept.
    for (const QString &part : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        parts << part.trimmed();
    // Drops a last part left empty by trimming, as in "a; ".
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

// A longer text is cut to length and a shorter one padded, so "abcdef" at 4 gives "abcd".
QString StrPadRight(const QString &text, int length, QChar fill) { return text.left(length).leftJustified(length, fill); }

// The cut keeps the beginning here too: "12345" at 3 gives "123", not "345".
QString StrPadLeft(const QString &text, int length, QChar fill) { return text.left(length).rightJustified(length, fill); }

} // namespace vb
