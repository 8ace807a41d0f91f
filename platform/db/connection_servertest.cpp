/*
 * Tests of the database layer against a running server, covering what only several attachments can
 * show. Before each test the fixture creates a fresh database named after that test on the `first`
 * connection and leaves it with table T holding row 1 'egy'. The tests then cover a lock conflict
 * between two transactions, a drop refused while another attachment is open, events posted on one
 * attachment reaching another, and backup and restore through the service manager. The global
 * environment supplies the server's connection parameters, file paths and SYSDBA password.
 */
#include "platform/db/dberror.h"
#include "platform/db/events.h"
#include "platform/db/services.h"
#include "platform/db/statement.h"
#include "platform/db/testserver.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <ibase.h>

#include <cstdio>
#include <cstdlib>

using namespace vb::db;

namespace {

// Registering at static initialization makes gtest set the server up before the first test; gtest
// owns the environment, and the variable only exists so the call runs.
[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new test::ServerEnvironment);


class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Naming the file after the test keeps each test's database apart, e.g.
        // "DropIsRefusedWhileAnotherAttachmentIsOpen.fdb".
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".fdb";
        params = test::ServerEnvironment::server()->params(name);
        file = test::ServerEnvironment::server()->file(name);
        // create leaves `first` attached to the new database, so the transaction below can start
        // on it at once.
        first.create(params);
        Transaction tr(first);
        Statement(tr, "create table T (ID integer not null primary key, V varchar(20))").execute();
        tr.commit();
        // The same Transaction object runs the insert after its commit, and the table is committed
        // before any row goes into it.
        Statement(tr, "insert into T values (1, 'egy')").execute();
        tr.commit();
    }
    ConnectionParams params;
    QString file;
    Connection first;
};

TEST_F(ServerTest, NoWaitUpdateOfLockedRowFailsWithLockConflict)
{
    Connection second;
    second.connect(params);
    Transaction holder(first);
    // An update that changes nothing still makes holder the row's writer, and it reports one
    // affected row.
    EXPECT_EQ(Statement(holder, "update T set V = V where ID = 1").execute(), 1);

    Transaction other(second);
    Statement upd(other, "update T set V = 'kettő' where ID = :ID");
    upd.setParam("ID", 1);
    try {
        upd.execute();
        FAIL() << "locked row updated";
    } catch (const DbError &e) {
        // Firebird 3 reports a no-wait update of a row another transaction changed as an update
        // conflict under the deadlock code.
        EXPECT_TRUE(e.hasCode(isc_update_conflict)) << e.text().toStdString();
        EXPECT_TRUE(IsLockConflict(e));
        // The lock conflict is also visible as SQLCODE -913, besides the gds codes checked above.
        EXPECT_EQ(e.sqlCode(), -913);
    }
    // Once the holder commits, the row is free again for a new statement of the other side.
    holder.commit();
    // Rolling back drops other's failed attempt; executing upd again with its bound ID of 1 then
    // updates exactly one row.
    other.rollback();
    EXPECT_EQ(upd.execute(), 1);
    other.commit();
}

TEST_F(ServerTest, DropIsRefusedWhileAnotherAttachmentIsOpen)
{
    // Held in a unique_ptr so the second attachment can be closed midway with reset().
    auto second = std::make_unique<Connection>();
    second->connect(params);
    // Two attachments: first and second; the engine's own attachments are not counted.
    EXPECT_EQ(first.attachmentCount(), 2);
    QString refusal;
    EXPECT_FALSE(DropDatabase("Minta Kft.", params, &refusal));
    EXPECT_EQ(refusal, "A(z) \"Minta Kft.\" adatbázist nem lehet törölni, mert valaki használja!");
    EXPECT_TRUE(QFile::exists(file));

    // Both attachments must be gone before the drop can succeed; DropDatabase is given only the
    // params.
    second.reset();
    first.disconnect();
    refusal.clear();
    EXPECT_TRUE(DropDatabase("Minta Kft.", params, &refusal));
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ServerTest, EventsReachAnotherAttachment)
{
    Connection second;
    second.connect(params);
    EventAlerter alerter(first, {"CEG_VALTOZOTT", "MAS"});
    QStringList got;
    QObject::connect(&alerter, &EventAlerter::eventFired,
                     [&](const QString &name, int count) { got << QStringLiteral("%1:%2").arg(name).arg(count); });
    // The alerter sits on first, so the events below come from another attachment (second).
    alerter.registerEvents();
    // Let the registration's first delivery (the current counts) pass.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    Transaction tr(second);
    Statement(tr, "execute block as begin post_event 'CEG_VALTOZOTT'; post_event 'CEG_VALTOZOTT'; end").execute();
    tr.commit();
    t.restart();
    // Waits until the first delivery arrives, giving up after ten seconds so a lost event fails
    // the check instead of hanging.
    while (got.isEmpty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The two posts in one committed block arrive as a single delivery with count 2.
    EXPECT_EQ(got, QStringList{"CEG_VALTOZOTT:2"});

    // A second round arrives too: the alerter queues itself again after each delivery.
    Statement(tr, "execute block as begin post_event 'MAS'; end").execute();
    tr.commit();
    t.restart();
    while (got.size() < 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(got, (QStringList{"CEG_VALTOZOTT:2", "MAS:1"}));
    alerter.unregisterEvents();
}

TEST_F(ServerTest, ServerBackupAndRestoreNeverReplaces)
{
    // The fixture's attachment is closed for the service work and reopened after the failed
    // restore to read the data back.
    first.disconnect();
    const ServiceLogin login{test::ServerEnvironment::server()->serviceServer(), "SYSDBA", test::ServerEnvironment::server()->password()};
    const QString bkp = test::ServerEnvironment::server()->file("b.gbk");
    int lines = 0;
    // The callback counts the verbose lines and always returns true, since lines is at least 1
    // after the increment, so the backup runs to the end.
    EXPECT_EQ(BackupDatabase(login, file, bkp, [&](const QString &) { return ++lines > 0; }), ServiceResult::Completed);
    EXPECT_GT(lines, 10);
    // Through a server the file is not looked at beforehand: the engine itself refuses (it
    // attaches to see that the database exists, so only the data, not every byte, is the same).
    try {
        RestoreDatabase(login, bkp, file, {});
        FAIL() << "existing database replaced";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("already exists")) << e.text().toStdString();
    }
    // The refused restore left the database as it was: T still holds the one row 'egy'.
    first.connect(params);
    {
        Transaction tr(first);
        Statement q(tr, "select V from T");
        const auto rows = q.fetchAll();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), "egy");
    }
    first.disconnect();
    // Restoring under a new file name is not a replace, so it completes.
    EXPECT_EQ(RestoreDatabase(login, bkp, test::ServerEnvironment::server()->file("uj.fdb"), {}), ServiceResult::Completed);
    EXPECT_TRUE(QFile::exists(test::ServerEnvironment::server()->file("uj.fdb")));
}

} // namespace
