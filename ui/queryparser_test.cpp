/*
 * Table-driven tests of TQueryParser and the string helpers. Clauses pairs statements with the
 * expected content of five clauses, and Replacements pairs setClause edits with the exact
 * resulting text, blanks and newlines included. Each loop labels its failures with SCOPED_TRACE
 * and the case name. Further tests cover aliases, clause lines, the error for an unterminated
 * string together with the kept statement, and the split and pad helpers.
 */
#include "ui/queryparser.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

struct ClauseCase {
    const char *name;
    const char *sql;
    const char *select, *from, *where, *group, *order;
};

// An empty expected string stands for an absent clause, since clause() returns an empty QString
// then.
const ClauseCase Clauses[] = {
    {"plain", "select A, B from T", "A, B", "T", "", "", ""},
    {"join where order", "select D.NEV, J.KEZDETE from DOLGOZO D\n  join DOLGOZOJOGV J on J.DOLGOZO_ID = D.DOLGOZO_ID\nwhere D.CEG = 1\norder by D.NEV",
     "D.NEV, J.KEZDETE", "DOLGOZO D\n  join DOLGOZOJOGV J on J.DOLGOZO_ID = D.DOLGOZO_ID", "D.CEG = 1", "", "D.NEV"},
    {"sub-select in list and where",
     "select A, (select max(X) from U where U.A = T.A order by 1) as M from T where T.B in (select B from V where C = 1) order by A desc",
     "A, (select max(X) from U where U.A = T.A order by 1) as M", "T", "T.B in (select B from V where C = 1)", "", "A desc"},
    {"group by having", "select CEG, count(*) from T where A > 0 group by CEG having count(*) > 1 order by 2",
     "CEG, count(*)", "T", "A > 0", "CEG", "2"},
    {"function with from inside", "select extract(year from KELTE) as EV, substring(NEV from 1 for 3) as R from S",
     "extract(year from KELTE) as EV, substring(NEV from 1 for 3) as R", "S", "", "", ""},
    {"keywords in strings, names and comments",
     "select 'from where order by' as X, \"WHERE\" from T -- where not here\n/* order by nothing */ where A = 'it''s from'",
     "'from where order by' as X, \"WHERE\"", "T -- where not here\n/* order by nothing */", "A = 'it''s from'", "", ""},
    {"order without by is a name", "select ORDER_NO from T where ORDER_NO > 1", "ORDER_NO", "T", "ORDER_NO > 1", "", ""},
    {"union kept whole", "select A from T where A = 1 union select A from U where A = 2 order by 1",
     "A", "T", "A = 1", "", "1"},
    {"lower case keywords", "SeLeCt a FrOm t WhErE b=1 OrDeR By a", "a", "t", "b=1", "", "a"},
};

TEST(QueryParser, SplitsClausesOutsideParenthesesStringsAndComments)
{
    for (const ClauseCase &c : Clauses) {
        SCOPED_TRACE(c.name);
        TQueryParser p(QString::fromUtf8(c.sql));
        // Comparing std::string values gives readable failure output for these literals.
        EXPECT_EQ(p.clause(TQueryParser::Select).toStdString(), c.select);
        EXPECT_EQ(p.clause(TQueryParser::From).toStdString(), c.from);
        EXPECT_EQ(p.clause(TQueryParser::Where).toStdString(), c.where);
        EXPECT_EQ(p.clause(TQueryParser::Group).toStdString(), c.group);
        EXPECT_EQ(p.clause(TQueryParser::Order).toStdString(), c.order);
    }
    TQueryParser u("select A from T where A = 1 union select A from U where A = 2 order by 1");
    // The Union part holds everything after UNION up to the closing ORDER BY, trimmed.
    EXPECT_EQ(u.clause(TQueryParser::Union), "select A from U where A = 2");
}

struct ReplaceCase {
    const char *name;
    const char *sql;
    TQueryParser::Clause clause;
    const char *text;
    const char *expected;
};

// The expected texts are exact. For example, "T \nwhere" keeps the blank that stood before the
// replaced or following keyword, and an added clause ends with '\n'.
const ReplaceCase Replacements[] = {
    {"where added at the end", "select A from T", TQueryParser::Where, "A = :A", "select A from T\nwhere A = :A\n"},
    {"where in front of order by", "select A from T\norder by A", TQueryParser::Where, "A = :A",
     "select A from T\nwhere A = :A\norder by A"},
    {"where in front of group by", "select A, count(*) from T group by A", TQueryParser::Where, "A > 1",
     "select A, count(*) from T \nwhere A > 1\ngroup by A"},
    {"where replaced", "select A from T where B = 2 order by A", TQueryParser::Where, "(B = 2) and (A = :A)",
     "select A from T \nwhere (B = 2) and (A = :A)\norder by A"},
    {"where removed", "select A from T where B = 2\norder by A", TQueryParser::Where, "  ", "select A from T order by A"},
    {"order replaced", "select A from T where B = 2\norder by A", TQueryParser::Order, "B desc",
     "select A from T where B = 2\norder by B desc\n"},
    {"order removed", "select A from T where B = 2\norder by A", TQueryParser::Order, "", "select A from T where B = 2\n"},
    {"where before union kept", "select A from T union select A from U order by 1", TQueryParser::Where, "A = 1",
     "select A from T \nwhere A = 1\nunion select A from U order by 1"},
    {"order after comment at the end", "select A from T -- all", TQueryParser::Order, "A",
     "select A from T -- all\norder by A\n"},
};

TEST(QueryParser, ReplacesOneClauseAndKeepsTheRest)
{
    for (const ReplaceCase &c : Replacements) {
        SCOPED_TRACE(c.name);
        TQueryParser p(QString::fromUtf8(c.sql));
        p.setClause(c.clause, QString::fromUtf8(c.text));
        // Each case builds a fresh parser, so the edits do not add up.
        EXPECT_EQ(p.SQL().toStdString(), c.expected);
    }
}

TEST(QueryParser, AliasesFromTheSelectList)
{
    // DISTINCT is stripped from the first item; "J.KEZDETE KEZD" and "1" produce no alias.
    TQueryParser p("select distinct D.NEV as NEV, D.TAJSZAM, coalesce(D.A, 0) as A, udf_x(D.B, D.C) AS \"Bé\",\n"
                   " D.CEG_ID, J.KEZDETE KEZD, 1 from DOLGOZO D");
    EXPECT_EQ(p.aliasExpression("NEV"), "D.NEV");
    // Plain aliases are found ignoring case.
    EXPECT_EQ(p.aliasExpression("nev"), "D.NEV");
    EXPECT_EQ(p.aliasExpression("TAJSZAM"), "D.TAJSZAM");
    EXPECT_EQ(p.aliasExpression("A"), "coalesce(D.A, 0)") << "the comma inside the call does not cut the item";
    // The quoted alias "Bé" is found only by its exact unquoted text.
    EXPECT_EQ(p.aliasExpression("Bé"), "udf_x(D.B, D.C)");
    EXPECT_EQ(p.aliasExpression("CEG_ID"), "D.CEG_ID");
    // An unknown name is returned as it was given.
    EXPECT_EQ(p.aliasExpression("OTHER"), "OTHER");
}

TEST(QueryParser, ClauseLinesDropLeadingBlanks)
{
    TQueryParser p("select A,\n       B\nfrom T");
    // Trailing text stays; only the indent of "B" is dropped.
    EXPECT_EQ(p.ClauseSelect(), (QStringList{"A,", "B"}));
    EXPECT_EQ(p.ClauseFrom(), (QStringList{"T"}));
    EXPECT_TRUE(p.ClauseWhere().isEmpty());
}

TEST(QueryParser, UnterminatedStringIsRefusedWithItsLineAndTheStatementKept)
{
    TQueryParser p("select A from T");
    try {
        // The open quote is on the third line, which the message must name.
        p.setSQL("select A\nfrom T\nwhere A = 'x");
        FAIL() << "no error";
    } catch (const EQueryParserError &e) {
        EXPECT_EQ(e.message(), "Invalid string constant on line 3");
    }
    // The failed setSQL leaves the earlier statement and its parsed clauses in place.
    EXPECT_EQ(p.SQL(), "select A from T");
    EXPECT_EQ(p.clause(TQueryParser::From), "T");
}

TEST(StringFunctions, SplitPadAndBlank)
{
    // "," maps to ';', the doubled ';' gives no empty part, and " b" is trimmed.
    EXPECT_EQ(SplitString("a, b;;c", ","), (QStringList{"a", "b", "c"}));
    // With no separators only ';' splits; the blank middle part survives as "".
    EXPECT_EQ(SplitString("a; ;b;", ""), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitString("NEV=desc,KOD", ","), (QStringList{"NEV=desc", "KOD"}));
    EXPECT_TRUE(SplitString("", ",").isEmpty());
    EXPECT_EQ(StrPadLeft("12345", 3, ' '), "123");
    EXPECT_EQ(StrPadLeft("ab", 4, '0'), "00ab");
    EXPECT_EQ(StrPadRight("ab", 4, '.'), "ab..");
    EXPECT_EQ(StrPadRight("abcdef", 4, '.'), "abcd");
    EXPECT_TRUE(VarIsBlank(QVariant()));
    EXPECT_TRUE(VarIsBlank("  "));
    // 0 turns into the text "0", which is not blank.
    EXPECT_FALSE(VarIsBlank(0));
}

TEST(StringFunctions, SplitTopLevelKeepsCallsAndStrings)
{
    // Commas inside the call and inside the quoted string do not split.
    EXPECT_EQ(SplitTopLevel("a, f(b, c), 'x,y'"), (QStringList{"a", "f(b, c)", "'x,y'"}));
}

} // namespace
