/*
 * Tests company creation against real databases: a new company gets its own database file and a
 * list row, and every failure path is undone. The CompanyFixture base supplies `dm`, `ui`,
 * `value`, `sql` and `createCompany`. The helpers below build a creation job for a given database
 * name, list the files of the company database folder and count the CEGEK rows. These are the
 * checks each failure test ends with. `sequence` feeds fixed numbers into FreeCompanyDatabaseName,
 * so that a name clash happens on purpose.
 */
#include "app/companytestfixture.h"
#include "app/createcompany.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

using namespace vb;

namespace {

// The fixture each test here uses, with helpers that read the company database folder and the
// CEGEK list.
class CompanyCreation : public test::CompanyFixture {
protected:
    // A creation job for `dbName` in the company database folder, logged in with the configured
    // admin user. An empty `script` means defaultgdb.sql of the program folder.
    CreateDatabaseJob job(const QString &dbName, const QString &script = QString())
    {
        CreateDatabaseJob j;
        j.ScriptFile = script.isEmpty() ? AppConfig().ProgramFolder + "defaultgdb.sql" : script;
        j.ConnectionString = dm->CompanyDatabasePath(dbName);
        j.AdminUser = AppConfig().DatabaseAdminUser;
        j.AdminPassword = AppConfig().DatabaseAdminPassword;
        return j;
    }
    // Only plain files are listed, so "no file left" checks see database files and not folders.
    QStringList companyFiles() { return QDir(dm->Settings.CompanyDbFolder).entryList(QDir::Files); }
    int companyRows() { return value("select count(*) from CEGEK").toInt(); }
};

// Gives the values in order and then repeats the last one. For example, {7, 8, 9} draws 7, 8, 9,
// 9, 9 and so on. Both int arguments are ignored. The vector and the position sit in shared_ptrs
// so that copies of the returned callable share one position.
RandomSource sequence(std::vector<int> values)
{
    auto shared = std::make_shared<std::vector<int>>(std::move(values));
    auto next = std::make_shared<size_t>(0);
    return [shared, next](int, int) { return (*shared)[std::min((*next)++, shared->size() - 1)]; };
}

} // namespace

// The happy path: the name and tax number are stored, and a database name is drawn. The new
// company becomes the open one, and its database reports the version the program requires.
TEST_F(CompanyCreation, MintaKftGetsADatabaseAtTheNewestVersionAndItsListRow)
{
    const int id = createCompany("Minta Kft.", "12345678-2-42");
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QString("select CEGNEV from CEGEK where CEG_ID = %1").arg(id)).toString(), "Minta Kft.");
    const QString dbName = value(QString("select DBNEV from CEGEK where CEG_ID = %1").arg(id)).toString();
    // Drawn names have the form db_ followed by exactly five digits.
    EXPECT_TRUE(QRegularExpression("^db_\\d{5}$").match(dbName).hasMatch()) << dbName.toStdString();
    EXPECT_EQ(AppConfig().Company.DatabaseName, dbName);
    ASSERT_TRUE(dm->db_FIRM.connected());
    db::Statement v(*dm->tr_FIRM, "select DB_VERSION from DBVERSION");
    v.open();
    ASSERT_TRUE(v.fetch());
    EXPECT_EQ(v.value(0).toString().trimmed(), AppConfig().RequiredCompanyDbVersion);
    // A creation that succeeds puts no question to the user.
    EXPECT_TRUE(ui.asked().isEmpty());
}

// A name is skipped both when its file already exists and when a CEGEK row already uses it.
TEST_F(CompanyCreation, ATakenNameIsNeverUsedAndItsFileStaysUntouched)
{
    QDir().mkpath(dm->Settings.CompanyDbFolder);
    const QString taken = dm->CompanyDatabasePath("db_00007");
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database, but somebody's file");
    }
    // Row 900 claims db_00008 without any file, so the row alone must block that name.
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (900, 'Régi', 'db_00008')");
    // 7 is refused because its file exists, and 8 because the row uses it, so the third draw gives
    // db_00009.
    EXPECT_EQ(FreeCompanyDatabaseName(*dm, sequence({7, 8, 9})), "db_00009");

    // Even when the name is taken after the draw, the failed creation removes nothing.
    const QByteArray before = QCryptographicHash::hash([&] { QFile f(taken); f.open(QIODevice::ReadOnly); return f.readAll(); }(),
                                                       QCryptographicHash::Sha256);
    // Creating straight onto the existing file must fail. The before/after hashes show that the
    // failed run neither deletes nor rewrites that file.
    EXPECT_FALSE(RunCreateDatabaseWithoutDialog(job("db_00007")));
    // The failure is reported exactly once, as an error text that starts with the fixed
    // creation-failure prefix.
    ASSERT_EQ(ui.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Error)[0].startsWith("Az adatbázis létrehozása nem sikerült!\r\n\r\n"));
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

// Three ways a creation can stop part-way: a failing statement, a cancel from the progress
// callback, and a script file that cannot be read.
TEST_F(CompanyCreation, AScriptErrorOrACancelLeavesNoFileAndNoRow)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.sql");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first statement works and the second uses an unknown type, so the script fails after
        // it has already changed the new database.
        f.write("create table A (X integer);\ncreate table B (Y nosuchtype);\n");
    }
    CreateCompanySteps steps;
    // Swaps the script of whatever job CreateCompany builds, so the full creation flow runs into
    // the bad script.
    steps.RunCreateDatabase = [&](const CreateDatabaseJob &j) {
        CreateDatabaseJob withBad = j;
        withBad.ScriptFile = bad;
        return RunCreateDatabaseWithoutDialog(withBad);
    };
    // The company data dialog must not open once the database step has failed.
    steps.EditCompanyData = [] { ADD_FAILURE() << "no company dialog after a failed creation"; return false; };
    EXPECT_FALSE(CreateCompany(*dm, steps));
    // Exactly one question is shown, under CreateErrorCaption, carrying the runner's error text.
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].caption, CreateErrorCaption);
    EXPECT_TRUE(ui.asked()[0].text.startsWith("Az adatbázis létrehozása nem sikerült!\r\n\r\n"));
    EXPECT_TRUE(ui.asked()[0].text.contains("4. sor:")) << ui.asked()[0].text.toStdString(); // after the two header lines
    // Neither the half-built database file nor a CEGEK row may remain.
    EXPECT_TRUE(companyFiles().isEmpty());
    EXPECT_EQ(companyRows(), 0);

    // A cancel half-way through the script.
    std::atomic<bool> cancel{false};
    CreateDatabaseCallbacks callbacks;
    std::vector<int> seen;
    // Cancels the first time progress reaches 50%, so the run stops partway through the script.
    callbacks.OnProgress = [&](int p) { seen.push_back(p); if (p >= 50) cancel = true; };
    const CreateDatabaseJob j = job("db_00011");
    const CreateDatabaseResult r = CreateDatabaseFromScript(j, callbacks, cancel);
    EXPECT_EQ(r.Error, "Az adatbázis létrehozása nem sikerült!\r\n\r\nAz adatbázis létrehozást a felhasználó megszakította!");
    // Created stays true after the cancel, because the file exists. The caller must drop it with
    // DropUnfinishedDatabase.
    EXPECT_TRUE(r.Created);
    // Progress only rises, and it stops below 100 because the run never finished.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.back(), 100);
    DropUnfinishedDatabase(j);
    EXPECT_TRUE(companyFiles().isEmpty());

    // The script that cannot be read is a validation failure.
    CreateDatabaseJob missing = job("db_00012", dir.filePath("nincs.sql"));
    // A missing script is reported as a validation failure, not as a creation failure.
    EXPECT_TRUE(CreateDatabaseFromScript(missing, {}, cancel).Error.startsWith("A script validálása sikertelen!\r\n"));
}

// A company dialog left without saving undoes the new database and the new row, and reopens
// whichever company was open before.
TEST_F(CompanyCreation, AnUnsavedCompanyDialogTakesTheCreationBackAndReopensThePreviousCompany)
{
    const int first = createCompany("Első Kft.", "11111111-1-11");
    const QString firstDb = AppConfig().Company.DatabaseName;
    CreateCompanySteps steps;
    steps.RunCreateDatabase = RunCreateDatabaseWithoutDialog;
    // Simulates the user closing the company data dialog without saving.
    steps.EditCompanyData = [] { return false; };
    EXPECT_FALSE(CreateCompany(*dm, steps));
    // Only the first company's row and file are left, and the first company is open and connected
    // again.
    EXPECT_EQ(companyRows(), 1);
    EXPECT_EQ(companyFiles(), QStringList{firstDb + ".gdb"});
    EXPECT_EQ(AppConfig().Company.CompanyId, first);
    EXPECT_TRUE(dm->db_FIRM.connected());

    // On a system without companies the id is 0 afterwards.
    RemoveNewCompany(*dm, first);
    // With no previous company, nothing is left to reopen afterwards.
    AppConfig().Company.CompanyId = 0;
    EXPECT_FALSE(CreateCompany(*dm, steps));
    // The id stays 0: no company is open after the rollback.
    EXPECT_EQ(AppConfig().Company.CompanyId, 0);
    EXPECT_EQ(companyRows(), 0);
    EXPECT_TRUE(companyFiles().isEmpty());
}
