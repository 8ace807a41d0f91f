/*
 * Tests TDatabaseUpdate against local databases and an update archive built for each test. The
 * fixture points AppConfig at a temporary program folder and sets the archive password and a
 * SYSDBA login. makeArchive writes a manifest and its scripts and packs them with the 7zz tool
 * into an encrypted updates.dat. database() recreates velmoraber.gdb at a chosen version. The
 * tests cover a full update, resuming inside an interrupted script, and failures. They also cover
 * the company flag, and check that the fresh company script gives the same schema as the base
 * script plus every update.
 */
#include "app/appconfig.h"
#include "app/databaseupdate.h"

#include "platform/core/berexception.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// SYSDBA without a password, matching the admin login that SetUp puts into AppConfig.
db::ConnectionParams local(const QString &path)
{
    db::ConnectionParams p;
    p.database = path;
    p.user = "SYSDBA";
    return p;
}

// The first value a query gives on a local database.
QVariant firstValue(const QString &path, const QString &sql, const QVariantMap &params = {})
{
    db::Connection c;
    c.connect(local(path));
    db::Transaction tr(c);
    db::Statement q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    // Gives a null QVariant when the query returns no row.
    return q.fetch() ? q.value(0) : QVariant();
}

QString readVersion(const QString &path)
{
    return firstValue(path, "select DB_VERSION from DBVERSION").toString();
}

// `create` makes a new database file; otherwise an existing one is opened.
void runScript(const QString &path, const QString &script, bool create)
{
    db::Connection c;
    if (create)
        c.create(local(path));
    else
        c.connect(local(path));
    db::ScriptRunner(c, local(path)).run(script);
}

// A program folder with an update archive of its own.
class DatabaseUpdateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        AppConfig().ProgramFolder = dir.path() + "/";
        AppConfig().UpdateArchivePassword = "teszt-jelszo";
        AppConfig().DatabaseAdminUser = "SYSDBA";
        AppConfig().DatabaseAdminPassword = "";
    }

    // The archive goes to updates.dat in the temporary program folder, where
    // TDatabaseUpdate::Archive looks for it. The password is written to 7zz's input twice, once
    // for the prompt and once for the confirmation. It must equal the UpdateArchivePassword set in
    // SetUp. -mhe=on also encrypts the file list.
    void makeArchive(const QString &manifest, const QMap<QString, QString> &scripts)
    {
        QDir src(dir.filePath("src"));
        src.mkpath(".");
        QFile m(src.filePath("makeupdates.inf"));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(manifest.toUtf8());
        m.close();
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            QFile f(src.filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value().toUtf8());
        }
        QProcess p;
        p.setWorkingDirectory(src.path());
        p.start("7zz", QStringList{"a", "-t7z", "-p", "-mhe=on", dir.filePath("updates.dat")} + src.entryList(QDir::Files));
        ASSERT_TRUE(p.waitForStarted());
        p.write("teszt-jelszo\nteszt-jelszo\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished());
        ASSERT_EQ(p.exitCode(), 0);
    }

    // Three Main versions in order, A, B and C. b.sql commits an intermediate version B/2 and then
    // leaves a resume marker before its second half. c.sql switches the terminator so that it can
    // create a procedure.
    void makeSampleArchive()
    {
        makeArchive(R"(<u>
  <s version="A" database="Main" file="a.sql"/>
  <s version="B" database="Main" file="b.sql"/>
  <s version="C" database="Main" file="c.sql"/>
</u>)",
                    {{"a.sql", "create table DBVERSION (DB_VERSION varchar(15));\r\ninsert into DBVERSION values ('A');\r\n"},
                     {"b.sql", "create table TB (ID integer);\r\nupdate DBVERSION set DB_VERSION = 'B/2';\r\ncommit;\r\n"
                               "--set internalversion 'B/2'\r\ncreate table TB2 (ID integer);\r\n"
                               "update DBVERSION set DB_VERSION = 'B';\r\n"},
                     {"c.sql", "set term ^ ;\r\ncreate procedure P_C returns (X integer) as begin X = 1; suspend; end^\r\n"
                               "set term ; ^\r\nupdate DBVERSION set DB_VERSION = 'C';\r\n"}});
    }

    // Removes any earlier file, so each call starts a new database at `version`. `withTb` adds the
    // table that b.sql's first half creates.
    QString database(const QString &version, bool withTb = false)
    {
        const QString path = dir.filePath("velmoraber.gdb");
        QFile::remove(path);
        runScript(path, QString("create table DBVERSION (DB_VERSION varchar(15));\ninsert into DBVERSION values ('%1');\n%2")
                            .arg(version, withTb ? "create table TB (ID integer);\n" : ""),
                  true);
        return path;
    }

    bool tableExists(const QString &path, const QString &table)
    {
        return firstValue(path, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :N", {{"N", table}})
                   .toLongLong() > 0;
    }

    // Both folders point to the temporary folder, so the system database and the updated database
    // share it.
    TDatabaseUpdate updater()
    {
        TDatabaseUpdate u;
        u.DatabaseFolder = dir.path();
        u.SystemDbFolder = dir.path();
        return u;
    }
};

} // namespace

// From A, both b.sql and c.sql run. The reported percentages only rise and end at 100.
TEST_F(DatabaseUpdateTest, BringsTheDatabaseToTheNewestVersion)
{
    makeSampleArchive();
    TDatabaseUpdate::PrepareRequiredVersions();
    EXPECT_EQ(AppConfig().RequiredSystemDbVersion, "C");
    const QString path = database("A");
    TDatabaseUpdate u = updater();
    QList<int> percents;
    u.OnProgress = [&](int p) { percents << p; };
    QString error;
    ASSERT_TRUE(u.Update("velmoraber.gdb", "A", error, DatabaseKind::Main)) << error.toStdString();
    EXPECT_EQ(readVersion(path), "C");
    EXPECT_TRUE(tableExists(path, "TB"));
    EXPECT_TRUE(tableExists(path, "TB2"));
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

// A database stopped at B/2 already has TB. The update must start after the marker, or b.sql's
// first statement would fail on the existing table.
TEST_F(DatabaseUpdateTest, ResumesAfterTheMarkerOfAnInterruptedScript)
{
    makeSampleArchive();
    const QString path = database("B/2", true);
    QString error;
    TDatabaseUpdate u = updater();
    ASSERT_TRUE(u.Update("velmoraber.gdb", "B/2", error, DatabaseKind::Main)) << error.toStdString();
    EXPECT_EQ(readVersion(path), "C");
    EXPECT_TRUE(tableExists(path, "TB2"));
}

// Version X is not in the manifest, so nothing runs and the version stays X.
TEST_F(DatabaseUpdateTest, UnknownVersionOrFailingScriptIsAFailure)
{
    makeSampleArchive();
    const QString path = database("X");
    QString error;
    TDatabaseUpdate u = updater();
    EXPECT_FALSE(u.Update("velmoraber.gdb", "X", error, DatabaseKind::Main));
    EXPECT_TRUE(error.startsWith("Az adatbázis frissítése nem sikerült!")) << error.toStdString();
    EXPECT_EQ(readVersion(path), "X");

    // B creates TB, which this database has already: the run fails, names the statement and
    // leaves the version as it was.
    database("A", true);
    EXPECT_FALSE(u.Update("velmoraber.gdb", "A", error, DatabaseKind::Main));
    EXPECT_TRUE(error.startsWith("Az adatbázis frissítése nem sikerült!\r\n\r\n")) << error.toStdString();
    EXPECT_TRUE(error.contains("\r\nSQL:\r\ncreate table TB (ID integer)")) << error.toStdString();
    EXPECT_EQ(readVersion(path), "A");
}

// b.sql never updates DBVERSION. The runner succeeds, but the check afterwards reports A against
// the required B.
TEST_F(DatabaseUpdateTest, AScriptThatDoesNotReachTheVersionIsAFailure)
{
    makeArchive(R"(<u><s version="A" database="Main" file="a.sql"/><s version="B" database="Main" file="b.sql"/></u>)",
                {{"a.sql", ""}, {"b.sql", "create table TB (ID integer);\r\n"}});
    const QString path = database("A");
    QString error;
    TDatabaseUpdate u = updater();
    EXPECT_FALSE(u.Update("velmoraber.gdb", "A", error, DatabaseKind::Main));
    EXPECT_TRUE(error.contains("verziója A, a szükséges verzió B")) << error.toStdString();
}

// Builds the real system schema, because the flag SQL needs the UPDATING columns of CEGEK.
TEST_F(DatabaseUpdateTest, CompanyFlagIsTakenOnlyWhenFreeOrStale)
{
    // A system database built from the program's own scripts.
    const QString sys = dir.filePath("velmoraber.gdb");
    QFile script(QString(VB_SOURCE_DIR) + "/schema/system/0001_base.sql");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    runScript(sys, QString::fromUtf8(script.readAll()), true);
    runScript(sys, "insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (7, 'Teszt Kft.', 'db_00007');", false);

    TDatabaseUpdate first = updater(), second = updater();
    // `first` keeps its connection open, so its attachment is live and `second` is refused.
    first.LockCompany(7);
    EXPECT_THROW(second.LockCompany(7), ber_EXCEPTION); // a live client holds it
    first.UnlockCompany(7);
    second.LockCompany(7);
    second.UnlockCompany(7);

    // A client that died between setting and clearing the flag: its attachment is gone.
    runScript(sys, "update CEGEK set \"UPDATING\" = 1, UPDATING_ATTACHMENT = 987654321 where CEG_ID = 7;", false);
    EXPECT_NO_THROW(first.LockCompany(7));
    first.UnlockCompany(7);
}

// The company database built from defaultgdb.sql must match one built from the base script plus
// all later company updates. The test compares user table columns with their domains, procedures,
// functions and generators, and requires more than 100 entries so the comparison is not empty.
TEST(Schema, NewCompanyScriptGivesTheSameDatabaseAsBasePlusUpdates)
{
    QTemporaryDir dir;
    auto metadata = [](const QString &path) {
        db::Connection c;
        c.connect(local(path));
        db::Transaction tr(c);
        QStringList out;
        for (const char *sql : {
                 "select trim(RDB$RELATION_NAME) || '.' || trim(RDB$FIELD_NAME) || ':' || trim(RDB$FIELD_SOURCE) from "
                 "RDB$RELATION_FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
                 "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
                 "select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
                 "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"}) {
            db::Statement q(tr, sql);
            q.open();
            while (q.fetch())
                out << q.value(0).toString();
        }
        return out;
    };
    QFile fresh(QString(VB_BINARY_DIR) + "/bin/defaultgdb.sql");
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    runScript(dir.filePath("fresh.gdb"), QString::fromUtf8(fresh.readAll()), true);

    // Base, then every later company script through the update machinery.
    QFile base(QString(VB_SOURCE_DIR) + "/schema/company/0001_base.sql");
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    runScript(dir.filePath("updated.gdb"), QString::fromUtf8(base.readAll()), true);
    TMakeUpdates archive;
    archive.ArchiveName = QString(VB_BINARY_DIR) + "/bin/updates.dat";
    archive.ArchivePassword = VB_UPDATE_ARCHIVE_PASSWORD;
    QByteArray rest;
    // Everything after C0001 is appended to an empty buffer. No header is added, so runScript's
    // own connection runs it.
    archive.BuildScript("C0001", DatabaseKind::Firm, rest);
    if (!rest.isEmpty())
        runScript(dir.filePath("updated.gdb"), QString::fromUtf8(rest), false);

    const QStringList a = metadata(dir.filePath("fresh.gdb")), b = metadata(dir.filePath("updated.gdb"));
    EXPECT_GT(a.size(), 100);
    EXPECT_EQ(a, b);
    // The fresh script must already carry the newest company version.
    EXPECT_EQ(readVersion(dir.filePath("fresh.gdb")), archive.GetNewestVersion(DatabaseKind::Firm));
}
