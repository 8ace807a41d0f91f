/*
 * Runs the main data module against real databases in a throwaway home folder. Each test starts
 * with a first start: a new ini is written and Create builds the system database. The tests then
 * cover the version checks, the per-user parameters, opening a company database while another
 * client holds its update flag, and scanning and updating company databases. The fixture's helpers
 * do three things: run SQL on the module's system transaction, hold an update flag from a second
 * live connection, and create company databases from scripts. AppConfig() is process-wide, so each
 * test clears it first and detaches its user at the end.
 */
#include "app/appconfig.h"
#include "app/dm_main.h"
#include "app/makeupdates.h"
#include "app/refreshdatabases.h"

#include "platform/core/berexception.h"
#include "platform/core/scripteduiservices.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// A first start in a home folder of its own: the ini and the system database are created.
class MainDataModule : public ::testing::Test {
protected:
    // The folder lives for one test, so the ini and every database created under it go with it.
    QTemporaryDir home;
    std::unique_ptr<Tdm_MAIN> dm;

    void SetUp() override
    {
        // Redirecting the configuration and data folders makes WriteDefaultIni place the databases
        // under the temporary home; VELMORABER_INI is the first place the ini lookup tries, so a
        // real user's ini is never picked up.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("VELMORABER_INI", home.filePath("config/VelmoraBER/velmoraber.ini").toUtf8());
        // Clearing the shared config keeps a company or user set by an earlier test out of this
        // one.
        AppConfig().Clear(true);
        AppConfig().ProgramFolder = QString(VB_BINARY_DIR) + "/bin/";
        // No ini may exist yet, so Create meets a true first start and must build the system
        // database itself.
        ASSERT_FALSE(QFile::exists(Tdm_MAIN::IniFileName()));
        Tdm_MAIN::WriteDefaultIni();
        dm = std::make_unique<Tdm_MAIN>();
        dm->Create(false);
    }
    void TearDown() override
    {
        // The user config is given no database before dm.reset() destroys the module's
        // connections, so it holds no connection of a destroyed module.
        AppConfig().User.SetDatabase(nullptr);
        AppConfig().User.Clear();
        dm.reset();
        // Only this variable is unset; the next SetUp overwrites the XDG ones.
        qunsetenv("VELMORABER_INI");
    }

    void sql(const char *text)
    {
        db::Statement st(*dm->tr_MAIN, QString::fromUtf8(text));
        st.execute();
        // commitRetaining makes the change visible to other attachments while keeping the module's
        // transaction open for its own later reads.
        dm->tr_MAIN->commitRetaining();
    }

    // Another client of the system database sets a flag and stays attached.
    void holdFlag(db::Connection &other, const char *statement)
    {
        // A separate SYSDBA attachment is used so that CURRENT_CONNECTION records a different
        // client than the module's; because `other` stays connected, the flag counts as held by a
        // live client.
        db::ConnectionParams p;
        p.database = dm->SystemDatabasePath();
        p.user = "SYSDBA";
        other.connect(p);
        db::Transaction tr(other);
        db::Statement st(tr, QString::fromUtf8(statement));
        st.execute();
        tr.commit();
    }

    QString company(const QString &name, const QString &script)
    {
        const QString path = dm->CompanyDatabasePath(name);
        db::Connection c;
        db::ConnectionParams p;
        p.database = path;
        p.user = "SYSDBA";
        c.create(p);
        // The database is created at the path the module itself computes, so a CEGEK row whose
        // DBNEV is `name` leads the module to this file.
        db::ScriptRunner(c, p).run(script);
        return path;
    }
};

} // namespace

TEST_F(MainDataModule, FirstStartBuildsTheSystemDatabaseAtTheRequiredVersion)
{
    EXPECT_TRUE(QFile::exists(dm->SystemDatabasePath()));
    // Both the group and other read bits must be clear, leaving the ini readable by its owner
    // only.
    EXPECT_EQ(QFile::permissions(Tdm_MAIN::IniFileName()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_FALSE(AppConfig().RequiredSystemDbVersion.isEmpty());
    ScriptedUiServices ui;
    UiServicesScope scope(ui);
    EXPECT_TRUE(dm->CheckMainDatabaseVersion()); // nothing to ask
    EXPECT_TRUE(ui.asked().isEmpty());
    EXPECT_EQ(dm->GetCompanyCount(), 0);
}

TEST_F(MainDataModule, RefusedUpdateEndsTheProgram)
{
    // 'S0000' differs from the required version, so the check asks about an update; answering No
    // yields two messages: the question and the notice that the program cannot be used.
    sql("update DBVERSION set DB_VERSION = 'S0000'");
    ScriptedUiServices ui;
    ui.answerNo();
    UiServicesScope scope(ui);
    EXPECT_FALSE(dm->CheckMainDatabaseVersion());
    ASSERT_EQ(ui.asked().size(), 2);
    EXPECT_TRUE(ui.asked()[0].text.startsWith("Nem megfelelő a(z) velmoraber.gdb adatbázis verziója!!"));
    EXPECT_EQ(ui.asked()[1].text, "Az adatbázis frissítése nélkül nem használhatja a programot!");

    // Another live client holds the update flag: the start is refused with the busy text.
    ui.answerYes();
    db::Connection other;
    holdFlag(other, "update DBVERSION set \"UPDATING\" = 1, UPDATING_ATTACHMENT = CURRENT_CONNECTION");
    EXPECT_FALSE(dm->CheckMainDatabaseVersion());
    EXPECT_EQ(ui.asked().last().text, "Nem tud belépni a programba, mert frissítik az adatbázist!");
}

TEST_F(MainDataModule, UserParametersFallBackToDefaultsAndChangeOnlyTheUsersValue)
{
    // User 2 has no USER_PARAMS rows, so every value it reads comes from the defaults.
    sql("insert into USERS (USERID, NEV, LOGINNAME) values (2, 'Második', 'masik')");
    sql("update USER_PARAMS set PARAMVALUE = null where USERID = 1 and PARAMETER_ID = 1");
    sql("update USER_PARAMS set PARAMVALUE = '   ' where USERID = 1 and PARAMETER_ID = 2");
    TUserConfig &user = AppConfig().User;
    user.SetUserId(2); // no USER_PARAMS rows at all
    EXPECT_EQ(user.GetParam("WIN_MULTI").toString(), "False");
    // Parameter lookup ignores case.
    EXPECT_EQ(user.GetParam("win_multi").toString(), "False");
    const int all = user.Params.size();
    EXPECT_GE(all, 10);
    EXPECT_THROW(user.GetParam("NINCS_ILYEN"), ber_EXCEPTION);
    try {
        user.GetParam("NINCS_ILYEN");
    } catch (const ber_EXCEPTION &e) {
        EXPECT_EQ(e.message(), "A paraméter (NINCS_ILYEN) nem létezik");
    }

    // SetParam writes only the logged-in user's value; the later switches to user 1 and back show
    // this.
    user.SetParam("WIN_MULTI", "True");
    EXPECT_TRUE(user.GetBoolParam("WIN_MULTI"));
    user.SetUserId(1);
    EXPECT_EQ(user.GetParam("EDIT_QUESTIONONCANCEL").toString(), "True"); // null falls back to the default
    EXPECT_EQ(user.GetParam("EDIT_QUESTIONONPOST").toString(), "");       // blanks are a value
    EXPECT_EQ(user.GetParam("WIN_MULTI").toString(), "False");            // the other user's change stays his
    user.SetUserId(2);
    EXPECT_EQ(user.GetParam("WIN_MULTI").toString(), "True");
    EXPECT_EQ(user.Params.size(), all);

    user.Clear();
    user.SetParam("WIN_MULTI", "False"); // nobody logged in: nothing changes
    EXPECT_TRUE(user.Params.isEmpty());
}

TEST_F(MainDataModule, CompanyUnderUpdateStaysClosedAndAnOldDatabaseStillOpens)
{
    // An older company database: its CEG row lacks the newer columns.
    company("db_00001", "create table DBVERSION (DB_VERSION varchar(15));\n"
                        "insert into DBVERSION values ('C0000');\n"
                        "create table CEG (NEV varchar(70), AKTUALISEV smallint);\n"
                        "insert into CEG values ('Régi Kft.', 2019);\n");
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (1, 'Régi Kft.', 'db_00001')");
    TCompanyConfig &c = AppConfig().Company;
    c.CompanyId = 1;
    c.DatabaseName = "db_00001";
    // These presets let the test see what connecting changes: 2 becomes 0 against the old CEG row,
    // while 17 is kept because the year read is 2019.
    c.KivaStatus = 2;
    c.FlatRateDays = 17;
    dm->OpenCompanyDatabase();
    EXPECT_TRUE(dm->db_FIRM.connected());
    EXPECT_EQ(c.Year, 2019);
    EXPECT_EQ(c.KivaStatus, 0);
    EXPECT_EQ(c.FlatRateDays, 17); // before 2020 it is not recomputed
    dm->CloseCompanyDatabase();

    // Another live client updates it.
    db::Connection other;
    // The flag is set on company row 1 only, by an attachment that stays alive through the open
    // attempt.
    holdFlag(other, "update CEGEK set \"UPDATING\" = 1, UPDATING_ATTACHMENT = CURRENT_CONNECTION where CEG_ID = 1");
    try {
        dm->OpenCompanyDatabase();
        FAIL() << "opened a company under update";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_EQ(e.message(), "Nem tud belépni a cég adataiba, mert frissítik az adatbázist!");
    }
    // A refused open leaves the company connection closed.
    EXPECT_FALSE(dm->db_FIRM.connected());
}

TEST_F(MainDataModule, CheckAllListsVersionsAndTheDatabasesThatFailed)
{
    // This script builds a company database at the newest company version, so its row needs no
    // update.
    QFile fresh(QString(VB_BINARY_DIR) + "/bin/defaultgdb.sql");
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    company("db_00001", QString::fromUtf8(fresh.readAll()));
    company("db_00002", "create table DBVERSION (DB_VERSION varchar(15));\ninsert into DBVERSION values ('C0000');\n");
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (1, 'Alfa Kft.', 'db_00001')");
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (2, 'Béta Bt.', 'db_00002')");
    // Row 3 names a file that does not exist; row 4 is flagged TOROLT. The list has three rows, so
    // row 4 is left out, and row 3 shows the version text "Hiba" and is not marked for update.
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (3, 'Cézár Zrt.', 'db_99999')");
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV, TOROLT) values (4, 'Törölt Kft.', 'db_00004', 1)");

    TRefreshDatabases refresh(BuildRefreshList(*dm), AppConfig().RequiredCompanyDbVersion);
    ASSERT_EQ(refresh.Rows.size(), 3);
    EXPECT_TRUE(refresh.Scan());
    TMakeUpdates archive;
    archive.ArchiveName = QString(VB_BINARY_DIR) + "/bin/updates.dat";
    archive.ArchivePassword = VB_UPDATE_ARCHIVE_PASSWORD;
    // A new company starts at the newest company version the archive holds.
    EXPECT_EQ(TRefreshDatabases::ItemText(refresh.Rows[0]), "Alfa Kft. (" + archive.GetNewestVersion(DatabaseKind::Firm) + ")");
    EXPECT_FALSE(refresh.Rows[0].needsUpdate);
    EXPECT_EQ(TRefreshDatabases::ItemText(refresh.Rows[1]), "Béta Bt. (C0000)");
    EXPECT_TRUE(refresh.Rows[1].needsUpdate);
    EXPECT_EQ(refresh.Rows[2].version, "Hiba");
    EXPECT_FALSE(refresh.Rows[2].needsUpdate);

    // C0000 is not in the update archive: the update fails, and the window is told which and why.
    TDatabaseUpdate updater;
    updater.DatabaseFolder = dm->Settings.CompanyDbFolder;
    updater.SystemDbFolder = dm->Settings.SystemDbFolder;
    QList<int> worked;
    // Only row index 1 is passed; the third callback always answers false, and the fourth records
    // each row index worked on.
    const TRefreshArray failed = refresh.Update({1}, updater, [] { return false; }, [&](int row) { worked << row; });
    EXPECT_EQ(worked, QList<int>({1}));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].name, "Béta Bt.");
    EXPECT_TRUE(failed[0].error.contains("nem szerepel")) << failed[0].error.toStdString();
    // The company's flag is free again after the failed run.
    db::Statement q(*dm->tr_MAIN, "select \"UPDATING\" from CEGEK where CEG_ID = 2");
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST(MainDataModuleHelpers, CleanFolderName)
{
    // Accented letters are dropped, not transliterated, as are the spaces and the dot.
    EXPECT_EQ(CleanFolderName("Példa Kft. 2024"), "PldaKft2024");
    EXPECT_EQ(CleanFolderName("ÁÉŐ  "), "");
    // The punctuation next to the digit and letter ranges in ASCII is removed, while "_" is kept
    // even though it sits among those characters.
    EXPECT_EQ(CleanFolderName("A\\B:C?D[E]_F^G`H@I<J>K;L=M"), "ABCDE_FGHIJKLM");
}
