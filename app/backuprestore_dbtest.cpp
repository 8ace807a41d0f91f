/*
 * Runs company backup and restore against real databases through test::CompanyFixture, reading
 * dialogs from the recorded ui texts. The fixture creates two companies, Béta first and Alfa
 * second. runAll supplies the dialog step that BackupCompanies hands a prepared TIBBackup: it
 * checks the caption, points the run at a temporary folder, ticks every entry and runs it. The
 * cases cover the per-company file layout and date stamp, dropping after a verified backup, the
 * per-user list and company chooser, restoring a damaged file, restoring over the open company,
 * the backup offer on exit and conflicting tax numbers.
 */
#include "app/backuprestore.h"
#include "app/companychooser.h"
#include "app/companytestfixture.h"
#include "app/userparameters.h"

#include <QDir>

using namespace vb;

namespace {

class CompanyBackup : public test::CompanyFixture {
protected:
    // Removed with the fixture, so every test starts with an empty backup folder.
    QTemporaryDir target;
    int alfa = 0, beta = 0;
    QString alfaDb, betaDb;

    void SetUp() override
    {
        CompanyFixture::SetUp();
        // User 1 is logged in before the companies are created.
        AppConfig().User.SetUserId(1);
        beta = createCompany("Béta Bt.", "22222222-1-42", "8123456789");
        betaDb = AppConfig().Company.DatabaseName;
        // Created last, Alfa is the open company; each DatabaseName is read right after its own
        // creation.
        alfa = createCompany("Alfa Kft.", "11111111-2-41");
        alfaDb = AppConfig().Company.DatabaseName;
    }

    Tdm_MAIN::BackupDialog runAll(bool deleteAfter)
    {
        // An ASSERT inside the lambda returns from it without running the backup.
        return [this, deleteAfter](TIBBackup &b, const QString &caption) {
            EXPECT_EQ(caption, "Cégek mentése");
            b.Folder = target.path();
            b.DeleteAfterBackup = deleteAfter;
            std::fill(b.Ticked.begin(), b.Ticked.end(), true);
            ASSERT_TRUE(b.CanStart());
            b.Run();
        };
    }
    QString backupOf(const QString &folderName)
    {
        // The expected file: the company folder, then today's date as yyyy_MM_dd with the ".gbk"
        // extension.
        return target.filePath(folderName + "/" + QDate::currentDate().toString("yyyy_MM_dd") + ".gbk");
    }
};

} // namespace

TEST_F(CompanyBackup, TwoCompaniesGoToTheirFoldersAndAreStamped)
{
    std::vector<int> phases;
    dm->BackupCompanies([&](TIBBackup &b, const QString &caption) {
        ASSERT_EQ(b.Items.size(), 2u);
        EXPECT_EQ(b.Items[0].Name, "Alfa Kft."); // by name
        EXPECT_EQ(BackupEntryText(b.Items[0]), "Alfa Kft. (Nem volt)");
        // Items start unticked here and Folder is still empty, so the start rule fails.
        EXPECT_FALSE(b.CanStart());   // nothing ticked, no folder
        b.View.OnLine = [&](const QString &, int phase) { if (phase) phases.push_back(phase); };
        runAll(false)(b, caption);
    });
    const QString alfaFile = backupOf(QString("AlfaKft_%1").arg(alfa));
    // The expected folder name drops the space, the dot and the accented letter of the company
    // name.
    const QString betaFile = backupOf(QString("BtaBt_%1").arg(beta));
    EXPECT_TRUE(QFileInfo(alfaFile).size() > 0) << alfaFile.toStdString();
    EXPECT_TRUE(QFileInfo(betaFile).size() > 0) << betaFile.toStdString();
    // The company folder holds only the finished backup, no ".part" file.
    EXPECT_EQ(QDir(QFileInfo(alfaFile).path()).entryList(QDir::Files), QStringList{QFileInfo(alfaFile).fileName()});
    EXPECT_EQ(ui.texts(UiRequestKind::Information), QStringList{"A mentés befejeződött."});
    // Both companies must carry a last-backup stamp.
    EXPECT_EQ(value("select count(*) from CEGEK where UTOLSOMENTES is not null and TOROLT = 0").toInt(), 2);
    ASSERT_FALSE(phases.empty());
    // At least phase 14 of the 15 must show in the output.
    EXPECT_GE(*std::max_element(phases.begin(), phases.end()), 14);
    // The chosen folder is remembered for the next backup.
    EXPECT_EQ(Tdm_MAIN::LastBackupFolder(), target.path());

    // A second backup of the same day replaces the file with a complete one.
    const QDateTime first = QFileInfo(alfaFile).lastModified();
    dm->BackupCompanies(runAll(false));
    // A same-day rerun replaces the file; GE tolerates a coarse file clock.
    EXPECT_GE(QFileInfo(alfaFile).lastModified(), first);
    EXPECT_EQ(QDir(QFileInfo(alfaFile).path()).entryList(QDir::Files).size(), 1);
}

TEST_F(CompanyBackup, DeleteAfterBackupRefusesTheOpenCompanyAndDropsAnotherOnlyAfterAVerifiedBackup)
{
    ASSERT_EQ(AppConfig().Company.CompanyId, alfa);
    dm->BackupCompanies(runAll(true));
    // The open company is refused with a warning and keeps its file, while Béta's verified backup
    // lets its database be dropped and its row marked.
    EXPECT_EQ(ui.texts(UiRequestKind::Warning), QStringList{"Az aktuális céget nem lehet törölni!"});
    EXPECT_TRUE(QFile::exists(dm->CompanyDatabasePath(alfaDb)));
    EXPECT_FALSE(QFile::exists(dm->CompanyDatabasePath(betaDb)));
    EXPECT_EQ(value(QString("select TOROLT from CEGEK where CEG_ID = %1").arg(beta)).toInt(), 1);
    EXPECT_EQ(value(QString("select TOROLT from CEGEK where CEG_ID = %1").arg(alfa)).toInt(), 0);
}

TEST_F(CompanyBackup, ListsOverSeveralCompaniesShowOnlyTheUsersOwn)
{
    // A second user linked only to Béta.
    sql("insert into USERS (USERID, NEV, LOGINNAME) values (2, 'Második', 'masik')");
    sql(QString("insert into USER_CEG (USERID, CEG_ID) values (2, %1)").arg(beta));
    AppConfig().User.SetUserId(2);
    // The date passed in stamps the file name of every entry.
    const TBackUpArray list = dm->BackupList(QDate(2025, 3, 7));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "Béta Bt.");
    EXPECT_EQ(list[0].BackupFile, QString("BtaBt_%1/2025_03_07.gbk").arg(beta));
    EXPECT_EQ(list[0].DatabasePath, dm->CompanyDatabasePath(betaDb));

    // The chooser: one company, no dialog; the choice is remembered.
    EXPECT_TRUE(SelectCompany(*dm, 2, "", [](auto &, int) -> std::optional<int> { ADD_FAILURE(); return 0; }));
    EXPECT_EQ(AppConfig().Company.CompanyId, beta);
    EXPECT_EQ(UserParameters().LastUsedCompanyVAT, "22222222");
    // A user without companies is told so; user 1 may go on without one.
    sql("insert into USERS (USERID, NEV, LOGINNAME) values (3, 'Harmadik', 'harom')");
    // User 3 has no company, so the selection fails with an information message.
    EXPECT_FALSE(SelectCompany(*dm, 3, "", {}));
    EXPECT_EQ(ui.texts(UiRequestKind::Information), QStringList{NoCompanyText});
    // With its links removed, user 1 still succeeds.
    sql("delete from USER_CEG where USERID = 1");
    EXPECT_TRUE(SelectCompany(*dm, 1, "", {}));
}

TEST_F(CompanyBackup, RestoreCreatesANewDatabaseRegistersItAndReportsADamagedFile)
{
    dm->BackupCompanies(runAll(false));
    const QString betaBackup = backupOf(QString("BtaBt_%1").arg(beta));
    // The first 2000 bytes of a real backup make a truncated file the restore must reject.
    const QString damaged = target.filePath("serult.gbk");
    {
        QFile f(betaBackup);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QFile d(damaged);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(f.read(2000));
    }
    ui.answerNo().answerYes(); // do not replace Béta Bt., register the copy separately
    TIBRestore restore;
    dm->PrepareRestore(restore);
    // The damaged file goes first, so its failure must not stop the good one after it.
    restore.AddFile(damaged);
    restore.AddFile(betaBackup);
    ASSERT_TRUE(restore.CanStart());
    const QStringList before = QDir(dm->Settings.CompanyDbFolder).entryList(QDir::Files);
    restore.Run();
    // Results follow the order of AddFile.
    EXPECT_EQ(restore.Succeeded, (std::vector<bool>{false, true}));
    const QStringList errors = ui.texts(UiRequestKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join("|").toStdString();
    EXPECT_TRUE(errors[0].startsWith("Az adatbázist (" + damaged + ") nem sikerült visszaállítani!\r\nHibaüzenet:\r\n"));
    EXPECT_EQ(ui.texts(UiRequestKind::Information).last(), "Az adatbázisok visszatöltése befejeződött.");
    EXPECT_EQ(QDir(dm->Settings.CompanyDbFolder).entryList(QDir::Files).size(), before.size() + 1); // the damaged one left nothing
    // Two live Béta rows, the original and the registered copy, while the original row keeps its
    // database name.
    EXPECT_EQ(value("select count(*) from CEGEK where CEGNEV = 'Béta Bt.' and TOROLT = 0").toInt(), 2);
    EXPECT_EQ(value(QString("select DBNEV from CEGEK where CEG_ID = %1").arg(beta)).toString(), betaDb);
}

TEST_F(CompanyBackup, RestoringOverALiveCompanyReplacesItsRowAndKeepsTheOldFile)
{
    dm->BackupCompanies(runAll(false));
    const QString alfaBackup = backupOf(QString("AlfaKft_%1").arg(alfa));
    ASSERT_EQ(AppConfig().Company.CompanyId, alfa); // the open one
    // One yes: replace the open company with the restored copy.
    ui.answerYes();
    TIBRestore restore;
    dm->PrepareRestore(restore);
    restore.AddFile(alfaBackup);
    restore.Run();
    ASSERT_EQ(restore.Succeeded, std::vector<bool>{true});
    const QString newDb = value(QString("select DBNEV from CEGEK where CEG_ID = %1").arg(alfa)).toString();
    EXPECT_NE(newDb, alfaDb);
    // Replacing reuses the row, so the count stays at two.
    EXPECT_EQ(value("select count(*) from CEGEK").toInt(), 2); // the same row, no new one
    EXPECT_FALSE(QFile::exists(dm->CompanyDatabasePath(alfaDb)));
    // The old database is kept under a "_regi_" name rather than removed.
    const QStringList kept = QDir(dm->Settings.CompanyDbFolder).entryList({alfaDb + "_regi_*"}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);
    EXPECT_EQ(AppConfig().Company.DatabaseName, newDb);
    // The company connection is open on the new database.
    EXPECT_TRUE(dm->db_FIRM.connected());

    // Cancelled: the restored copy is dropped, the list stays.
    ui.answerNo().answerNo();
    TIBRestore again;
    dm->PrepareRestore(again);
    again.AddFile(alfaBackup);
    const QStringList before = QDir(dm->Settings.CompanyDbFolder).entryList(QDir::Files);
    again.Run();
    // The cancelled registration leaves the folder exactly as it was.
    EXPECT_EQ(QDir(dm->Settings.CompanyDbFolder).entryList(QDir::Files), before);
    EXPECT_EQ(value("select count(*) from CEGEK").toInt(), 2);
}

TEST_F(CompanyBackup, ExitOffersABackupOfTheCompaniesUsedSinceTheirLastOneOnlyToTheLastClient)
{
    // Béta was used after its last backup, which makes it a candidate on exit.
    sql(QString("update CEGEK set UTOLSOHASZNALAT = 'now', UTOLSOMENTES = null where CEG_ID = %1").arg(beta));
    ui.answerYes();
    std::vector<bool> ticked;
    // Only the ticks are captured; no backup runs.
    dm->BackupOnExit([&](TIBBackup &b, const QString &) { ticked = b.Ticked; });
    ASSERT_EQ(ui.texts(UiRequestKind::Question).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Question)[0].startsWith("Van egy vagy több cég a rendszerben"));
    EXPECT_EQ(ticked, (std::vector<bool>{false, true})); // Alfa, Béta by name

    // Another client still attached: nothing is offered.
    db::Connection other;
    db::ConnectionParams p;
    p.database = dm->SystemDatabasePath();
    p.user = "SYSDBA";
    // A second attachment to the system database counts as another client.
    other.connect(p);
    dm->BackupOnExit([&](TIBBackup &, const QString &) { ADD_FAILURE() << "no backup while others work"; });
    // Still one question: the second call asked nothing.
    EXPECT_EQ(ui.texts(UiRequestKind::Question).size(), 1);
}

TEST_F(CompanyBackup, TaxNumbersOfTwoDifferentCompaniesAreAskedAboutAndChangeNoRow)
{
    dm->BackupCompanies(runAll(false));
    TIBRestore restore;
    dm->PrepareRestore(restore);
    QString restored;
    restore.AfterRestore = [&](const QString &file) { restored = file; };
    restore.AddFile(backupOf(QString("BtaBt_%1").arg(beta)));
    restore.Run();
    ASSERT_FALSE(restored.isEmpty());
    // The restored file lies in the company folder under the name AfterRestore received.
    const QString path = dm->Settings.CompanyDbFolder + "/" + restored;
    {
        db::Connection c;
        db::ConnectionParams p;
        p.database = path;
        p.user = "SYSDBA";
        c.connect(p);
        db::Transaction tr(c);
        db::Statement st(tr, "update CEG set ADOSZAM = '11111111-2-41'"); // Alfa's tax number, Béta's tax id
        st.execute();
        tr.commit();
    }
    // A snapshot of every company row as one string, compared after the refused registration.
    const QVariant before = value("select list(CEG_ID || DBNEV || CEGNEV || coalesce(ADOSZAM, '') || TOROLT, ',') from CEGEK");
    ui.answerNo();
    // Answering no to the conflict question cancels the registration.
    EXPECT_EQ(dm->RegisterRestoredDatabase(path), Tdm_MAIN::RestoreRegistration::Cancelled);
    ASSERT_EQ(ui.texts(UiRequestKind::Question).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Question)[0].contains("két különböző cégéhez tartozik"));
    EXPECT_EQ(value("select list(CEG_ID || DBNEV || CEGNEV || coalesce(ADOSZAM, '') || TOROLT, ',') from CEGEK"), before);
}
