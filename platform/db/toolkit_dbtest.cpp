/*
 * Exercises the database toolkit against a temporary database that ToolkitTest::SetUp fills with
 * two tables linked by a foreign key, a user exception, two sequences and three procedures. Google
 * Test builds a new fixture for each TEST_F, so every test starts from this same schema and data.
 * Each test works inside its own Transaction, which rolls back whatever is still active when it
 * goes out of scope. Between them the tests cover calling stored procedures, classifying and
 * translating DbError, stepping sequences, quoting identifiers and expanding macros before a query
 * is prepared.
 */
#include "platform/db/dberror.h"
#include "platform/db/storedproc.h"
#include "platform/db/testdb.h"
#include "platform/db/toolkit.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::db;

namespace {

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "gen_kis" is created quoted, so its lower-case name is kept, unlike GEN_X. SP_HIBA
        // raises E_TILOS with its default text when UZENET is null and with UZENET otherwise. The
        // single DOLGOZO row references CEG 1, which the foreign key test depends on.
        t.run({"create table CEG (ID integer not null primary key, NEV varchar(40))",
               "create table DOLGOZO (ID integer not null primary key, CEG_ID integer "
               "constraint FK_DOLGOZO_CEG references CEG(ID), NEV varchar(40))",
               "create exception E_TILOS 'Alap szöveg'",
               "create sequence GEN_X",
               "create sequence \"gen_kis\"",
               "create procedure SP_SZOROZ (A integer, B numeric(18,4)) returns (C numeric(18,4)) as "
               "begin C = A * B; end",
               "create procedure SP_SOROK (N integer) returns (I integer, S varchar(10)) as "
               "begin I = 1; while (I <= N) do begin S = 'sor' || I; suspend; I = I + 1; end end",
               "create procedure SP_HIBA (UZENET varchar(60)) as "
               "begin if (UZENET is null) then exception E_TILOS; exception E_TILOS UZENET; end",
               "insert into CEG values (1, 'Minta Kft.')",
               "insert into DOLGOZO values (1, 1, 'Kiss Ádám')"});
    }
    test::TempDatabase t;
};

TEST_F(ToolkitTest, ExecutableProcedureTakesNamedInputs)
{
    Transaction tr(t.db);
    StoredProc sp(tr, "SP_SZOROZ");
    EXPECT_EQ(sp.inputNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(sp.outputNames(), QStringList{"C"});
    // Parameter names match regardless of case, so "b" sets B. With A = 3 the result is three
    // times the raw value: 3 × 12345 = 37035.
    sp.setParam("b", QVariant::fromValue(Currency::fromRaw(12345)));
    sp.setParam("A", 3);
    sp.execute();
    EXPECT_EQ(sp.value("C").value<Currency>(), Currency::fromRaw(37035));
    // An unknown parameter name throws, and so does an unknown procedure, which is already looked
    // up when the StoredProc is constructed.
    EXPECT_THROW(sp.setParam("NINCS", 1), DbError);
    EXPECT_THROW(StoredProc(tr, "SP_NINCS"), DbError);
}

TEST_F(ToolkitTest, SelectableProcedureGivesRows)
{
    Transaction tr(t.db);
    StoredProc sp(tr, "SP_SOROK");
    sp.setParam("N", 3);
    const auto rows = sp.fetchAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][0].toInt(), 3);
    EXPECT_EQ(rows[2][1].toString(), "sor3");
}

TEST_F(ToolkitTest, UserExceptionCarriesItsText)
{
    Transaction tr(t.db);
    StoredProc sp(tr, "SP_HIBA");
    struct Case {
        QVariant given;
        QString expected;
    };
    // The first case passes its own text and the second a null QVariant, for which the procedure
    // raises the exception's default message. The same StoredProc is executed again after each new
    // parameter value.
    for (const Case &c : {Case{QStringLiteral("Egyedi üzenet ő"), QStringLiteral("Egyedi üzenet ő")},
                          Case{QVariant(), QStringLiteral("Alap szöveg")}}) {
        sp.setParam("UZENET", c.given);
        try {
            sp.execute();
            FAIL() << "no exception";
        } catch (const DbError &e) {
            QString text;
            EXPECT_TRUE(IsUserException(e, &text)) << e.text().toStdString();
            EXPECT_EQ(text, c.expected) << e.text().toStdString();
        }
    }
    // A primary key clash on CEG 1 raises an engine error, and that error must not be taken for a
    // user exception.
    Statement dup(tr, "insert into CEG values (1, 'x')");
    try {
        dup.execute();
    } catch (const DbError &e) {
        EXPECT_FALSE(IsUserException(e));
    }
}

TEST_F(ToolkitTest, ForeignKeyDeleteIsTranslatedOthersAreNot)
{
    Transaction tr(t.db);
    Statement del(tr, "delete from CEG where ID = 1");
    try {
        del.execute();
        FAIL() << "delete accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(IsForeignKeyViolation(e));
        // Deleting the referenced CEG row fails on FK_DOLGOZO_CEG. The translated text names the
        // entity the caller gives and the referencing table DOLGOZO.
        const auto text = TranslateForeignKeyError(e, "cég");
        ASSERT_TRUE(text.has_value()) << e.text().toStdString();
        EXPECT_EQ(*text, "A(z) cég nem törölhető, mert a(z) DOLGOZO adataiban még megtalálható!");
    }
    // The same constraint refusing an insert is not a delete refusal.
    Statement ins(tr, "insert into DOLGOZO values (2, 99, 'x')");
    try {
        ins.execute();
        FAIL() << "insert accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(IsForeignKeyViolation(e));
        // Inserting a row that points at the missing CEG 99 also violates the foreign key, but it
        // is not a refused delete, so no text comes back. An exception that is not a DbError gives
        // no text either.
        EXPECT_FALSE(TranslateForeignKeyError(e, "dolgozó").has_value());
    }
    EXPECT_FALSE(TranslateForeignKeyError(std::runtime_error("x"), "dolgozó").has_value());
}

TEST_F(ToolkitTest, GeneratorStepZeroDoesNotAdvance)
{
    Transaction tr(t.db);
    EXPECT_EQ(NextGeneratorValue(tr, "GEN_X", 1), 1);
    // Step 0 reads the current value without advancing it: 1, then 1 again, then 1 + 5 = 6.
    EXPECT_EQ(NextGeneratorValue(tr, "GEN_X", 0), 1);
    EXPECT_EQ(NextGeneratorValue(tr, "GEN_X", 5), 6);
    EXPECT_EQ(NextGeneratorValue(tr, "gen_kis", 2), 2); // dialect 3: the name is case-sensitive
    // Because the name is case-sensitive, "gen_x" does not name GEN_X and the call throws.
    EXPECT_THROW(NextGeneratorValue(tr, "gen_x", 1), DbError);
    // Only the low 32 bits are handed back.
    Statement set(tr, "alter sequence GEN_X restart with 4294967295");
    set.execute();
    // The restart is committed before the next step, and the same Transaction starts again on its
    // next use. Stepping past 4294967295 gives 4294967296, whose low 32 bits are 0.
    tr.commit();
    EXPECT_EQ(NextGeneratorValue(tr, "GEN_X", 1), 0);
}

TEST(Toolkit, QuoteIdentifierFollowsDialect)
{
    // In dialect 1 the name is trimmed and upper-cased without quotes. In dialect 3 it is wrapped
    // in double quotes, with any inner quote doubled.
    EXPECT_EQ(QuoteIdentifier(" gen_a ", 1), "GEN_A");
    EXPECT_EQ(QuoteIdentifier("gen\"a", 3), "\"gen\"\"a\"");
}

TEST_F(ToolkitTest, MacroQueryReplacesMacrosBeforePrepare)
{
    // With no replacements the text comes back unchanged, macros included.
    EXPECT_EQ(ExpandMacros("select %F% from T %WHERE%", {}), "select %F% from T %WHERE%");
    // The %Y% that %X% brings in is itself replaced, so all three macros end up as b; the unused
    // %Z% changes nothing.
    EXPECT_EQ(ExpandMacros("a %X% %X% %Y%", {{"%X%", SqlFragment("%Y%")}, {"%Y%", SqlFragment("b")}, {"%Z%", "c"}}),
              "a b b b");
    // An empty fragment removes the macro and leaves the space in front of it.
    EXPECT_EQ(ExpandMacros("where 1=1 %WHERE%", {{"%WHERE%", SqlFragment()}}), "where 1=1 ");

    Transaction tr(t.db);
    // Macros are replaced before the statement is prepared, so the ID list and the ordering become
    // part of the SQL while :CEG stays a parameter. Only ID 1 exists, so one row comes back.
    auto q = CreateMacroQuery(tr, "select NEV from DOLGOZO where ID in (%IDS%) and CEG_ID = :CEG %ORDER%",
                              {{"%IDS%", SqlFragment::idList({1, 2})}, {"%ORDER%", SqlFragment("order by NEV")}});
    q->setParam("CEG", 1);
    const auto rows = q->fetchAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), "Kiss Ádám");
    // Passing the existing query gives it the new text. An empty ID list matches no row, so the
    // count is 0.
    CreateMacroQuery(*q, "select count(*) from DOLGOZO where ID in (%IDS%)", {{"%IDS%", SqlFragment::idList({})}});
    EXPECT_EQ(q->fetchAll().at(0).at(0).toInt(), 0);
}

} // namespace
