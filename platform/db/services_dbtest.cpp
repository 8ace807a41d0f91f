/*
 * Tests backup and restore against a throw-away database. The fixture creates one table with a
 * single row of accented text, then disconnects so that the services can use the file. The tests
 * check the progress lines, a round trip that keeps the text intact, a cancel after the third
 * line, that a restore over an existing file throws and leaves that file byte-for-byte the same,
 * and that backing up a missing file throws.
 */
#include "platform/db/dberror.h"
#include "platform/db/services.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

using namespace vb::db;

namespace {

// Returns an empty array when the file cannot be opened, which the caller treats as failure.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.run({"create table CEG (ID integer not null primary key, NEV varchar(40))",
               "insert into CEG values (1, 'Árvíztűrő Kft.')"});
        // This leaves no fixture attachment open while the services work on the file.
        t.db.disconnect();
    }
    test::TempDatabase t;
    // An empty server means the local engine; with no password given, the attach block carries
    // only the user name.
    ServiceLogin login{QString(), QStringLiteral("SYSDBA"), QString()};
};

TEST_F(ServicesTest, BackupThenRestoreToNewFile)
{
    const QString bkp = t.path("x.gbk");
    QStringList lines;
    EXPECT_EQ(BackupDatabase(login, t.params.database, bkp, [&](const QString &l) { lines << l; return true; }),
              ServiceResult::Completed);
    EXPECT_TRUE(QFile::exists(bkp));
    // On failure the full output is printed to help diagnosis.
    EXPECT_TRUE(lines.join('\n').contains("writing tables")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.join('\n').contains("closing file, committing, and finishing"));

    const QString restored = t.path("restored.fdb");
    lines.clear();
    EXPECT_EQ(RestoreDatabase(login, bkp, restored, [&](const QString &l) { lines << l; return true; }),
              ServiceResult::Completed);
    EXPECT_TRUE(lines.join('\n').contains("restoring data for table CEG")) << lines.join('\n').toStdString();

    ConnectionParams p = t.params;
    p.database = restored;
    Connection c;
    c.connect(p);
    Transaction tr(c);
    Statement q(tr, "select NEV from CEG");
    // The accented name survives the round trip through backup and restore, so text passes through
    // intact.
    EXPECT_EQ(q.fetchAll().at(0).at(0).toString(), "Árvíztűrő Kft.");
}

TEST_F(ServicesTest, BackupCancelsBetweenLines)
{
    int seen = 0;
    EXPECT_EQ(BackupDatabase(login, t.params.database, t.path("c.gbk"), [&](const QString &) { return ++seen < 3; }),
              ServiceResult::Cancelled);
    EXPECT_EQ(seen, 3);
}

TEST_F(ServicesTest, RestoreNeverReplacesAnExistingFile)
{
    const QString bkp = t.path("x.gbk");
    BackupDatabase(login, t.params.database, bkp, {});
    const QByteArray before = fileHash(t.params.database);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_THROW(RestoreDatabase(login, bkp, t.params.database, {}), DbError);
    // Equal hashes show that the refused restore left the existing file untouched.
    EXPECT_EQ(fileHash(t.params.database), before);
}

TEST_F(ServicesTest, BackupOfMissingDatabaseFails)
{
    EXPECT_THROW(BackupDatabase(login, t.path("nincs.fdb"), t.path("n.gbk"), {}), DbError);
}

} // namespace
