#pragma once
// TQueryParser splits a SELECT statement into its clauses and puts it together again with one
// clause replaced: the browse windows sort and narrow by rewriting ORDER BY and WHERE of their
// dataset's statement.
//
//   TQueryParser p("select D.NEV as NEV from DOLGOZO D order by 1");
//   p.setClause(TQueryParser::Where, "D.CEG_ID = :CEG_ID");   // goes in front of ORDER BY
//   p.aliasExpression("NEV");                                  // "D.NEV"
//
// Keywords count only outside parentheses, strings, quoted names and comments, so sub-selects and
// function calls such as extract(YEAR from X) never start a clause. A clause runs to the next
// clause keyword that may follow it. After UNION only a closing ORDER BY starts a clause of its
// own: the united selects are kept whole.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <stdexcept>

namespace vb {

class EQueryParserError : public std::runtime_error {
public:
    explicit EQueryParserError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

class TQueryParser {
public:
    // In the order in which one may follow another.
    enum Clause { Select, From, Where, Group, Having, Union, Plan, Order, ClauseCount };

    TQueryParser() = default;
    explicit TQueryParser(const QString &sql) { setSQL(sql); }

    // Parses; throws EQueryParserError ("Invalid string constant on line 3").
    void setSQL(const QString &sql);
    const QString &SQL() const { return sql_; }

    bool hasClause(Clause c) const { return parts_[c].keyword >= 0; }
    // The clause's content without its keyword, trimmed; empty when the statement has none.
    QString clause(Clause c) const;
    // The content as lines, blanks at the beginning of each line dropped.
    QStringList clauseLines(Clause c) const;
    QStringList ClauseSelect() const { return clauseLines(Select); }
    QStringList ClauseFrom() const { return clauseLines(From); }
    QStringList ClauseWhere() const { return clauseLines(Where); }
    QStringList ClauseOrder() const { return clauseLines(Order); }

    // Rewrites the statement with the clause replaced (removed when text is blank) and parses again.
    void setClause(Clause c, const QString &text);

    // The select list's aliases: "EXPR AS NAME" gives NAME = EXPR, "T.NAME" gives NAME = T.NAME.
    const QList<QPair<QString, QString>> &aliases() const { return aliases_; }
    // The expression behind a select-list name (any case); the name itself when it has none.
    QString aliasExpression(const QString &name) const;

    static QString keywordText(Clause c);

private:
    struct Part {
        int keyword = -1;   // where the keyword starts
        int start = 0;      // where the content starts
        int end = 0;        // where the next clause (or the text) begins
    };
    void parse();
    void buildAliases();

    QString sql_;
    std::array<Part, ClauseCount> parts_{};
    QList<QPair<QString, QString>> aliases_;
};

// The string helpers of the same family.
// True when the value as text is empty after trimming blanks.
bool VarIsBlank(const QVariant &value);
// Every separator character counts as ";"; runs of separators count as one; parts are trimmed;
// a trailing empty part is dropped.
QStringList SplitString(const QString &text, const QString &separators);
// Cuts the text to `length` characters (its beginning stays) and fills it up with `fill`.
QString StrPadRight(const QString &text, int length, QChar fill);
QString StrPadLeft(const QString &text, int length, QChar fill);
// Splits at commas outside parentheses and quotes (a select list, an ORDER BY).
QStringList SplitTopLevel(const QString &text, QChar separator = QLatin1Char(','));

} // namespace vb
