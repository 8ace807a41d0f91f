// Two clients of one Firebird server and the update flag of a company.
#include "app/appconfig.h"
#include "app/databaseupdate.h"

#include "platform/core/berexception.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"
#include "platform/db/testserver.h"
#include "platform/db/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Registers the shared Firebird test server environment with gtest before any test runs; server()
// below returns the instance that environment owns.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new db::test::ServerEnvironment);

db::test::FirebirdServer &server() { return *db::test::ServerEnvironment::server(); }

} // namespace

TEST(UpdateFlagOnAServer, ALiveHolderRefusesOthersAndAKilledOneLetsThemIn)
{
    // The system database is created fresh and seeded from the base schema, plus one company row
    // with id 7, which every LockCompany call below names.
    const db::ConnectionParams sys = server().params("velmoraber.gdb");
    {
        db::Connection c;
        c.create(sys);
        QFile script(QString(VB_SOURCE_DIR) + "/schema/system/0001_base.sql");
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        db::ScriptRunner(c, sys).run(QString::fromUtf8(script.readAll()) +
                                     "\ninsert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (7, 'Teszt Kft.', 'db_00007');\n");
    }
    // The update clients below read the admin user and password from the application config, so
    // both are set before either client exists.
    AppConfig().DatabaseAdminUser = "SYSDBA";
    AppConfig().DatabaseAdminPassword = server().password();
    // Each call builds an independent TDatabaseUpdate that reaches the test server over TCP on its
    // own port, so the two clients hold separate attachments.
    auto client = [&] {
        TDatabaseUpdate u;
        u.Host = QStringLiteral("127.0.0.1/%1").arg(server().port());
        u.Protocol = db::ProtocolTcp;
        u.SystemDbFolder = QFileInfo(server().file("velmoraber.gdb")).absolutePath();
        return u;
    };

    TDatabaseUpdate first = client(), second = client();
    first.LockCompany(7);
    try {
        second.LockCompany(7);
        FAIL() << "a second client took the flag of a live one";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_EQ(e.message(), "Nem tud belépni a cég adataiba, mert frissítik az adatbázist!");
    }
    first.UnlockCompany(7);

    // Another program takes the flag and dies before it clears it.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", server().password());
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", {"-q", sys.database});
    ASSERT_TRUE(isql.waitForStarted());
    // The marker select is sent after the commit; seeing its output proves the flag is taken and
    // committed before the test goes on.
    isql.write(TakeUpdateFlagSql("CEGEK", "CEG_ID = 7").toUtf8() + ";\ncommit;\nselect 'kesz' from rdb$database;\n");
    QElapsedTimer t;
    t.start();
    QByteArray out;
    // Polls isql output in 500 ms waits, giving up after 30 seconds.
    while (!out.contains("kesz") && t.elapsed() < 30000) {
        isql.waitForReadyRead(500);
        out += isql.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("kesz")) << out.toStdString() << isql.readAllStandardError().toStdString();
    EXPECT_THROW(second.LockCompany(7), ber_EXCEPTION); // held while that program lives
    isql.kill();
    isql.waitForFinished();

    // The server drops the dead attachment; the stale flag can then be taken over.
    bool taken = false;
    // Retries up to 40 times at 250 ms, about ten seconds in all, because the server notices the
    // killed attachment only after some delay.
    for (int i = 0; i < 40 && !taken; ++i) {
        try {
            second.LockCompany(7);
            taken = true;
        } catch (const ber_EXCEPTION &) {
            QThread::msleep(250);
        }
    }
    EXPECT_TRUE(taken);
    second.UnlockCompany(7);
}
