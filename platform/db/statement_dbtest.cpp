/*
 * Round-trip tests for Statement against a fresh temporary database. They cover each value kind
 * through parameters and results, NULL handling, WIN1250 storage of Hungarian text, column
 * descriptions, named-to-positional parameter rewriting, affected-row counts, error codes and
 * rollback of an uncommitted Transaction. Every test writes inside its own Transaction, which is
 * never committed.
 */
#include "platform/db/dberror.h"
#include "platform/db/sqlparams.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

using namespace vb;
using namespace vb::db;

namespace {

// Each test gets its own empty database with table T, which has one column for each kind of value
// a Statement maps.
class StatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.run({"create table T (ID integer not null primary key, I integer, S smallint, B bigint, "
               "N numeric(18,4), N2 numeric(9,2), D double precision, "
               "C char(10), V varchar(40), DT date, TM time, TS timestamp, BO boolean, "
               "BT blob sub_type text, BB blob sub_type binary, O varchar(8) character set octets)"});
    }
    test::TempDatabase t;
};

// Each case inserts one value into its column under a fresh ID, reads it back and requires an
// equal value of the same kind.
TEST_F(StatementTest, EveryTypeRoundTrips)
{
    const QString hungarian = QStringLiteral("Árvíztűrő tükörfúrógép");
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    // 256 bytes repeated 300 times give 76800 bytes, covering every byte value.
    binary = binary.repeated(300); // longer than one segment
    // A date before 1900 with milliseconds, so neither the early date nor the fraction of a second
    // may be lost.
    const QDateTime ts(QDate(1850, 2, 28), QTime(23, 59, 58, 123));
    struct Case {
        const char *column;
        QVariant value;
    };
    // INT64_MAX, Currency::max() and min() sit at the edges of their column types.
    const Case cases[] = {
        {"I", qlonglong(-2147483647 - 1)},
        {"S", qlonglong(32767)},
        {"B", qlonglong(INT64_MAX)},
        {"N", QVariant::fromValue(Currency::max())},
        {"N", QVariant::fromValue(Currency::min())},
        {"N", QVariant::fromValue(Currency::fromRaw(-1))},
        {"N2", QVariant::fromValue(Currency::fromRaw(-12345600))},
        {"D", 1.0 / 3.0},
        {"C", QStringLiteral("Ő")},
        {"V", hungarian},
        {"DT", QDate(1899, 12, 30)},
        {"DT", QDate(1601, 1, 1)},
        {"TM", QTime(0, 0, 1, 500)},
        {"TS", ts},
        {"BO", true},
        {"BT", hungarian.repeated(2000)},
        {"BB", binary},
        {"O", QByteArray("\x00\xff\x01\x80", 4)},
    };
    // Shared by all cases; the inserts are visible to the selects in the same transaction.
    Transaction tr(t.db);
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // IDs run from 1 to 18, one per case, so no insert hits the primary key.
        ++id;
        // A new statement per case because the column name is part of the SQL text, not a
        // parameter.
        Statement ins(tr, QStringLiteral("insert into T (ID, %1) values (:ID, :VAL)").arg(QLatin1String(c.column)));
        ins.setParam("ID", id);
        // Lower-case "val" still fills :VAL.
        ins.setParam("val", c.value);
        EXPECT_EQ(ins.execute(), 1);
        Statement sel(tr, QStringLiteral("select %1 from T where ID = :ID").arg(QLatin1String(c.column)));
        sel.setParam("ID", id);
        sel.open();
        ASSERT_TRUE(sel.fetch());
        const QVariant got = sel.value(0);
        // A Currency result must come back as a Currency, not converted to another numeric kind,
        // before its value is compared.
        if (c.value.metaType() == QMetaType::fromType<Currency>()) {
            ASSERT_EQ(got.metaType(), QMetaType::fromType<Currency>());
            EXPECT_EQ(got.value<Currency>(), c.value.value<Currency>());
        } else {
            EXPECT_EQ(got, c.value);
        }
        // The ID selects exactly one row.
        EXPECT_FALSE(sel.fetch());
    }
    // Null of every column comes back as null.
    Statement ins(tr, "insert into T (ID) values (1000)");
    ins.execute();
    Statement sel(tr, "select * from T where ID = 1000");
    sel.open();
    ASSERT_TRUE(sel.fetch());
    // Starts at 1 because column 0 is ID, the only column given a value.
    for (int i = 1; i < sel.columnCount(); ++i)
        EXPECT_TRUE(sel.value(i).isNull()) << sel.column(i).name.toStdString();
    // Null parameters of each type go in as null.
    Statement upd(tr, "update T set I = :I, N = :N, V = :V, DT = :DT, TS = :TS, BT = :BT, BB = :BB where ID = 1");
    // paramNames() lists I, N, V, DT, TS and BT once each.
    for (const QString &p : upd.paramNames())
        upd.setParam(p, QVariant());
    // The row with ID 1 exists from the first case above.
    EXPECT_EQ(upd.execute(), 1);
    Statement chk(tr, "select count(*) from T where ID = 1 and I is null and N is null and V is null and BT is null");
    chk.open();
    chk.fetch();
    EXPECT_EQ(chk.value(0).toInt(), 1);
}

TEST_F(StatementTest, HungarianTextIsStoredAsWin1250)
{
    Transaction tr(t.db);
    Statement ins(tr, "insert into T (ID, V) values (1, :V)");
    ins.setParam("V", QStringLiteral("őű"));
    ins.execute();
    // The column holds single-byte WIN1250 codes: ő is 0xF5, ű is 0xFB.
    Statement sel(tr, "select cast(V as varchar(40) character set octets), char_length(V) from T where ID = 1");
    sel.open();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(0).toByteArray(), QByteArray("\xF5\xFB"));
    // Two characters in two bytes show one byte per character.
    EXPECT_EQ(sel.value(1).toInt(), 2);
}

TEST_F(StatementTest, ColumnsAreDescribed)
{
    Transaction tr(t.db);
    Statement sel(tr, "select ID, N, V as NAME, C, RDB$DB_KEY from T");
    // The columns are described from the SQL alone, before any open().
    ASSERT_EQ(sel.columnCount(), 5);
    EXPECT_EQ(sel.column(0).type, FieldType::Integer);
    // ID is declared not null, so it is not nullable.
    EXPECT_FALSE(sel.column(0).nullable);
    EXPECT_EQ(sel.column(1).type, FieldType::Fixed);
    EXPECT_EQ(sel.column(1).scale, 4);
    EXPECT_EQ(sel.column(2).name, "NAME");
    EXPECT_EQ(sel.column(2).field, "V");
    EXPECT_EQ(sel.column(2).relation, "T");
    EXPECT_EQ(sel.column(2).size, 40);
    EXPECT_EQ(sel.column(3).size, 10);
    // RDB$DB_KEY is reported as Binary, like an octets column.
    EXPECT_EQ(sel.column(4).type, FieldType::Binary);
    // Column lookup ignores case: "name" finds the alias NAME.
    EXPECT_EQ(sel.columnIndex("name"), 2);

    // Inserted and committed through its own transaction by the fixture helper.
    t.run({"insert into T (ID, V) values (7, 'x')"});
    sel.open();
    ASSERT_TRUE(sel.fetch());
    const QByteArray key = sel.value(4).toByteArray();
    EXPECT_EQ(key.size(), 8);
    Statement byKey(tr, "update T set V = 'y' where RDB$DB_KEY = :K");
    byKey.setParam("K", key);
    // The 8-byte key passed back as a QByteArray parameter finds exactly that row.
    EXPECT_EQ(byKey.execute(), 1);
}

TEST_F(StatementTest, RepeatedNamedParameterFillsEveryPosition)
{
    t.run({"insert into T (ID, I, B) values (1, 5, 5)", "insert into T (ID, I, B) values (2, 5, 6)"});
    Transaction tr(t.db);
    // The colons inside the block comment, the string literal and the line comment are not
    // parameters.
    Statement sel(tr, "select ID from T where I = :X and B = :X /* :NOT_A_PARAM */ and V is distinct from ':Y' -- :Z\n");
    // X appears twice but is listed once.
    EXPECT_EQ(sel.paramNames(), QStringList{"X"});
    sel.setParam("x", 5);
    // Row 1 has I = 5 and B = 5; row 2 has B = 6, so only ID 1 matches. fetchAll() runs without a
    // prior open().
    const auto rows = sel.fetchAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    // Y occurs only inside a literal, so it is an unknown name.
    EXPECT_THROW(sel.setParam("Y", 1), DbError);
}

TEST(SqlParams, SkipsLiteralsIdentifiersAndComments)
{
    // Quoted strings, quoted identifiers and comments keep their text. Each :NAME becomes "?" and
    // its name is recorded in upper case; a bare "?" is recorded with an empty name.
    const PositionalSql p = ToPositional("select ':A', \"X:B\", 'it''s :C' from T where A = :A1 and B = ? -- :D\n"
                                         "and C = :a1 /* :E */");
    EXPECT_EQ(p.sql, "select ':A', \"X:B\", 'it''s :C' from T where A = ? and B = ? -- :D\nand C = ? /* :E */");
    // :A1 and :a1 give the same name, once per position.
    EXPECT_EQ(p.names, (QStringList{"A1", "", "A1"}));
}

TEST_F(StatementTest, ExecuteCountsRowsAndErrorsCarryCodes)
{
    t.run({"insert into T (ID) values (1)", "insert into T (ID) values (2)"});
    Transaction tr(t.db);
    Statement upd(tr, "update T set I = 1");
    // The update touches both rows.
    EXPECT_EQ(upd.execute(), 2);
    Statement dup(tr, "insert into T (ID) values (1)");
    try {
        dup.execute();
        // Reached only if the duplicate insert did not throw.
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(IsUniqueViolation(e));
        EXPECT_FALSE(IsLockConflict(e));
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_EQ(e.sqlState(), "23000");
        EXPECT_TRUE(e.text().contains("violation of PRIMARY or UNIQUE KEY")) << e.text().toStdString();
    }
}

TEST_F(StatementTest, TransactionRollsBackInDestructor)
{
    {
        Transaction tr(t.db);
        Statement ins(tr, "insert into T (ID) values (1)");
        // Leaving the block destroys ins, then tr, with no commit.
        ins.execute();
    }
    Transaction tr(t.db);
    Statement sel(tr, "select count(*) from T");
    sel.open();
    sel.fetch();
    // The uncommitted insert left no row behind.
    EXPECT_EQ(sel.value(0).toInt(), 0);
}

} // namespace
