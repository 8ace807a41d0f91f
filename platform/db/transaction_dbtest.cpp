/*
 * Checks Transaction and Connection against temporary databases: retaining commits and rollbacks,
 * a single transaction spanning two databases, and how a created database is set up and then
 * dropped.
 */
#include "platform/db/dberror.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

using namespace vb::db;

namespace {

// Reads the first column of the first row in a transaction of its own, which rolls back when the
// function returns.
int count(Connection &c, const char *sql)
{
    Transaction tr(c);
    Statement q(tr, sql);
    return q.fetchAll().at(0).at(0).toInt();
}

TEST(Transaction, RetainingKeepsTheContext)
{
    test::TempDatabase t;
    t.run({"create table T (ID integer)"});
    Connection other;
    other.connect(t.params);
    Transaction tr(t.db);
    Statement ins(tr, "insert into T values (1)");
    ins.execute();
    Statement sel(tr, "select count(*) from T");
    sel.open();
    // After the retaining commit the transaction stays active, and a second connection already
    // sees the row while the cursor of sel is still open.
    tr.commitRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(count(other, "select count(*) from T"), 1);
    ins.execute();
    // The retaining rollback undoes only the second insert, so the count stays at 1.
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.active());
    EXPECT_EQ(count(t.db, "select count(*) from T"), 1);
    tr.commit();
    EXPECT_FALSE(tr.active());
}

TEST(Transaction, SpansTwoDatabases)
{
    test::TempDatabase a("a.fdb");
    test::TempDatabase b("b.fdb");
    a.run({"create table T (ID integer)"});
    b.run({"create table U (ID integer not null primary key)", "insert into U values (1)"});
    {
        Transaction tr({&a.db, &b.db});
        Statement(tr, "insert into T values (1)", &a.db).execute();
        Statement(tr, "insert into U values (2)", &b.db).execute();
        tr.commit();
    }
    EXPECT_EQ(count(a.db, "select count(*) from T"), 1);
    EXPECT_EQ(count(b.db, "select count(*) from U"), 2);
    // A failure on one side leaves neither side changed.
    {
        Transaction tr({&a.db, &b.db});
        Statement(tr, "insert into T values (2)", &a.db).execute();
        // The duplicate key fails on the second database. Leaving the block destroys the
        // transaction, which also rolls back the insert on the first database.
        EXPECT_THROW(Statement(tr, "insert into U values (1)", &b.db).execute(), DbError);
    }
    EXPECT_EQ(count(a.db, "select count(*) from T"), 1);
    EXPECT_EQ(count(b.db, "select count(*) from U"), 2);
}

TEST(Connection, CreateSetsPageSizeAndCharsetAndDropRemovesTheFile)
{
    test::TempDatabase t;
    EXPECT_EQ(t.db.dialect(), 3);
    EXPECT_EQ(count(t.db, "select MON$PAGE_SIZE from MON$DATABASE"), 4096);
    {
        Transaction tr(t.db);
        Statement q(tr, "select RDB$CHARACTER_SET_NAME from RDB$DATABASE");
        EXPECT_EQ(q.fetchAll().at(0).at(0).toString(), "WIN1250");
    }
    EXPECT_EQ(t.db.attachmentCount(), 1);
    t.db.disconnect();
    QString refusal;
    // The database is dropped only after this connection has been detached. Afterwards the file is
    // gone and connecting to it fails.
    EXPECT_TRUE(DropDatabase("x", t.params, &refusal));
    EXPECT_FALSE(QFile::exists(t.params.database));
    Connection c;
    EXPECT_THROW(c.connect(t.params), DbError);
}

} // namespace
