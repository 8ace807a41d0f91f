/*
 * Tests the script runner against a throwaway database in a temporary directory. One test runs the
 * same script with the runner and with the isql-fb command-line tool and compares the resulting
 * data, page size and character set. Others cover Parse's terminator and line tracking, how a
 * failing statement is reported with its password masked, cancelling through the progress
 * callback, and MaskPasswords alone.
 */
#include "platform/db/script.h"
#include "platform/db/statement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace vb::db;

namespace {

// A company script in the shape the program generates: a header that creates and connects the
// database, then DDL with PSQL blocks, data and commits.
const char *const Body = R"SQL(
/* Új cég adatbázisa; a megjegyzésben ; és ' is lehet */
create table CEG (ID integer not null primary key, NEV varchar(60), MEGJ varchar(40));
create sequence GEN_CEG_ID;
-- egy sor megjegyzés; pontosvesszővel
set term ^ ;
create procedure SP_UJCEG (NEV varchar(60)) returns (ID integer)
as
declare variable N integer;
begin
  N = gen_id(GEN_CEG_ID, 1);
  insert into CEG (ID, NEV, MEGJ) values (:N, :NEV, 'pontos;vessző');
  ID = :N;
  suspend;
end^
set term ; ^
set autoddl off;
insert into CEG (ID, NEV) values (100, 'Árvíztűrő tükörfúrógép "Kft." ;');
commit;
execute procedure SP_UJCEG('Második Bt.');
commit work;
)SQL";

QString header(const QString &path)
{
    return QStringLiteral("set SQL DIALECT 3;\r\nset NAMES WIN1250;\r\n"
                          "create database \"%1\" user 'SYSDBA' password 'titok123' page_size 4096 default character set WIN1250;\r\n"
                          "connect \"%1\" user 'SYSDBA' password 'titok123';\r\n")
        .arg(path);
}

std::vector<Row> companies(const QString &path)
{
    Connection c;
    ConnectionParams p;
    p.database = path;
    c.connect(p);
    Transaction tr(c);
    Statement q(tr, "select ID, NEV, MEGJ from CEG order by ID");
    auto rows = q.fetchAll();
    Statement ps(tr, "select MON$PAGE_SIZE from MON$DATABASE");
    rows.push_back(ps.fetchAll().at(0));
    Statement cs(tr, "select RDB$CHARACTER_SET_NAME from RDB$DATABASE");
    rows.push_back(cs.fetchAll().at(0));
    return rows;
}

class ScriptTest : public ::testing::Test {
protected:
    QString path(const char *name) { return dir.filePath(QString::fromLatin1(name)); }
    ConnectionParams login(const QString &database)
    {
        ConnectionParams p;
        p.database = database;
        return p;
    }
    QTemporaryDir dir;
};

TEST_F(ScriptTest, RunsWhatIsqlRunsWithTheSameResult)
{
    const QString ours = path("ours.fdb");
    Connection db;
    ScriptRunner runner(db, login(ours));
    std::vector<std::pair<int, int>> progress;
    runner.setProgress([&](int done, int total) { progress.push_back({done, total}); return true; });
    EXPECT_EQ(runner.run(header(ours) + QString::fromUtf8(Body)), ScriptRunner::Result::Completed);
    EXPECT_EQ(runner.names(), "WIN1250");
    ASSERT_FALSE(progress.empty());
    // Four header statements plus eight body statements make 12. The two SET TERM lines are not
    // counted.
    EXPECT_EQ(progress.front(), std::make_pair(0, 12));
    EXPECT_EQ(progress.back(), std::make_pair(12, 12));
    db.disconnect();

    const QString theirs = path("isql.fdb");
    QFile f(path("script.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is written as UTF-8, so isql is told UTF8 instead of the runner's WIN1250. The
    // runner only records SET NAMES, while isql would apply it to the bytes.
    f.write((header(theirs) + QString::fromUtf8(Body)).toUtf8().replace("set NAMES WIN1250", "set NAMES UTF8"));
    f.close();
    QProcess isql;
    isql.start("isql-fb", {"-q", "-b", "-i", f.fileName()});
    ASSERT_TRUE(isql.waitForFinished(60000));
    EXPECT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString() << isql.readAllStandardOutput().toStdString();

    const auto a = companies(ours);
    const auto b = companies(theirs);
    ASSERT_EQ(a.size(), 4u);
    // The test expects the procedure's row to sort before ID 100.
    EXPECT_EQ(a[0][1].toString(), QStringLiteral("Második Bt."));
    EXPECT_EQ(a[0][2].toString(), QStringLiteral("pontos;vessző"));
    EXPECT_EQ(a[1][1].toString(), QStringLiteral("Árvíztűrő tükörfúrógép \"Kft.\" ;"));
    EXPECT_EQ(a[2][0].toInt(), 4096);
    EXPECT_EQ(a[3][0].toString(), "WIN1250");
    EXPECT_EQ(a, b);
}

TEST_F(ScriptTest, ParseTracksTerminatorAndLines)
{
    const auto s = ScriptRunner::Parse("select 1 from RDB$DATABASE;\n-- x;\n\nset term !! ;\nexecute block as begin end!!\n"
                                       "set term ; !!\nselect ';' from RDB$DATABASE");
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[1].text, "-- x;\n\nset term !!");
    EXPECT_EQ(s[1].line, 4);
    EXPECT_EQ(s[2].text, "execute block as begin end");
    EXPECT_EQ(s[2].line, 5);
    EXPECT_EQ(s[4].text, "select ';' from RDB$DATABASE");
    EXPECT_THROW(ScriptRunner::Parse("select 'open from x;"), ScriptError);
    EXPECT_THROW(ScriptRunner::Parse("select 1 /* open from x;"), ScriptError);
}

TEST_F(ScriptTest, FailingStatementIsNamedWithPasswordMasked)
{
    const QString db1 = path("a.fdb");
    Connection db;
    ScriptRunner runner(db, login(db1));
    try {
        runner.run(header(db1) + "create table T (A integer);\ninsert into T values (1);\ninsert into NINCS values (2);\n");
        FAIL() << "script accepted";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.statement(), "insert into NINCS values (2)");
        EXPECT_EQ(e.line(), 7);
        EXPECT_TRUE(e.text().contains("NINCS")) << e.text().toStdString();
    }
    // The failed run rolled back the insert that came before the failure.
    Transaction tr(db);
    Statement q(tr, "select count(*) from T");
    // AUTODDL committed the create table, but the insert before the failure was rolled back, so
    // the table exists and is empty.
    EXPECT_EQ(q.fetchAll().at(0).at(0).toInt(), 0);

    // A script may not reach another database than the runner's.
    ScriptRunner other(db, login(db1));
    try {
        other.run("connect '/tmp/masik.fdb' user 'SYSDBA' password 'titok123';");
        FAIL() << "foreign database accepted";
    } catch (const ScriptError &e) {
        EXPECT_FALSE(e.statement().contains("titok123"));
        EXPECT_TRUE(e.statement().contains("password '*****'")) << e.statement().toStdString();
    }
}

TEST_F(ScriptTest, CancelStopsBetweenStatementsAndRollsBack)
{
    const QString db1 = path("c.fdb");
    Connection db;
    ScriptRunner runner(db, login(db1));
    // The statements at indexes 0 to 4 run: the four header statements and create table. The
    // callback refuses at index 5, the first insert.
    runner.setProgress([](int done, int) { return done < 5; });
    EXPECT_EQ(runner.run(header(db1) + "create table T (A integer);\ninsert into T values (1);\ninsert into T values (2);\n"),
              ScriptRunner::Result::Cancelled);
    Transaction tr(db);
    Statement q(tr, "select count(*) from T");
    // The table exists because its creation was committed by AUTODDL, and the cancel prevented any
    // inserts.
    EXPECT_EQ(q.fetchAll().at(0).at(0).toInt(), 0);
}

TEST(MaskPasswords, HidesQuotedPasswords)
{
    EXPECT_EQ(MaskPasswords("connect \"x\" user 'A' PASSWORD 'it''s';"), "connect \"x\" user 'A' PASSWORD '*****';");
    // A double-quoted password also comes back masked in single quotes.
    EXPECT_EQ(MaskPasswords("create user U password \"p\""), "create user U password '*****'");
}

} // namespace
