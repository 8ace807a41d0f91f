// The main window wired to the application core on a fixture system database: the real company
// chooser and year change run, the user answering through their windows and the scripted
// services; and the program ends for an update only once the downloaded updater runs.

#include "ui/mainwiring.h"

#include "app/appconfig.h"
#include "platform/net/codecheck.h"
#include "ui/frm_cegvalaszt.h"
#include "ui/frm_evvaltas.h"
#include "ui/frm_main.h"
#include "ui/mainwindowfixture.h"
#include "ui/uitestsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Drives a main window wired to a fresh fixture system database, with the user's answers scripted
// through test::ScriptedUser.
class WiredMainWindow : public test::ScriptedUser {
protected:
    void SetUp() override
    {
        test::ScriptedUser::SetUp();
        sys = std::make_unique<test::SystemFixture>();
        // The hook table is process-wide, so it is reset before and after each test. Otherwise
        // hooks left by an earlier test, which capture that test's window, would still be called.
        mainWindowHooks() = MainWindowHooks();
    }
    void TearDown() override
    {
        // The window is destroyed before the fixture because it holds the fixture's data module.
        win.reset();
        mainWindowHooks() = MainWindowHooks();
        sys.reset();
        test::ScriptedUser::TearDown();
    }
    void wire(MainWiringOptions options = {})
    {
        win = std::make_unique<Tfrm_MAIN>(*sys->dm);
        // After WireMainWindow, the hooks that would log in, ask for a new password, start a
        // thread or end the program are replaced. The login then runs as user 1, and the update
        // check and termination only increase counters.
        WireMainWindow(*win, *sys->dm, options);
        MainWindowHooks &hooks = mainWindowHooks();
        hooks.RunLogin = [](const QString &) { return std::optional<LoginUser>(LoginUser{1, "Rendszergazda"}); };
        hooks.AskNewPassword = [](const QString &) { return std::optional<QString>("rendszer"); };
        hooks.StartUpdateCheck = [this] { ++updateChecks; };
        hooks.Terminate = [this] { ++terminated; };
    }
    QVariant firmValue(const QString &sql)
    {
        db::Statement q(*sys->dm->tr_FIRM, sql);
        q.open();
        // A query that returns no row gives a null QVariant.
        return q.fetch() ? q.value(0) : QVariant();
    }
    void firmSql(const QString &sql)
    {
        db::Statement st(*sys->dm->tr_FIRM, sql);
        st.execute();
        // Committed with commitRetaining, so the wired code's own statements see the rows.
        sys->dm->tr_FIRM->commitRetaining();
    }

    std::unique_ptr<test::SystemFixture> sys;
    std::unique_ptr<Tfrm_MAIN> win;
    int updateChecks = 0;
    int terminated = 0;
};

TEST_F(WiredMainWindow, LoginRunsTheCompanyChooserAndTheYearChangeItsDialogs)
{
    // Two companies of the same year, both linked to user 1, so the login shows the chooser
    // listing both.
    sys->addCompany(7, "Alfa Kft.", 2024);
    sys->addCompany(8, "Béta Bt.", 2024);
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (1, 7)");
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (1, 8)");
    wire();

    QStringList listed;
    test::whenModalOpens([&](QWidget *w) {
        auto *chooser = qobject_cast<Tfrm_CEGVALASZT *>(w);
        ASSERT_TRUE(chooser) << "the company chooser";
        for (int i = 0; i < chooser->gr_CEGEK->count(); ++i)
            listed << chooser->gr_CEGEK->item(i)->text();
        // Row 1 is the second listed company, so the open company becomes id 8.
        chooser->gr_CEGEK->setCurrentRow(1);
        chooser->btn_OK()->click();
    });
    ASSERT_TRUE(win->Login(true));
    EXPECT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.value(1).contains("Béta Bt.")) << listed.join(", ").toStdString();
    EXPECT_EQ(AppConfig().Company.CompanyId, 8);
    // Panel 3 shows the open company's name; panel 5, checked below, shows its working year.
    EXPECT_EQ(win->panel(3)->text(), "Béta Bt.");
    EXPECT_EQ(updateChecks, 1) << "the background update check, once";

    // An employee without a yearly row of the new year: the carry-over is offered.
    firmSql("insert into DOLGOZO (DOLGOZO_ID, NEV) values (1, 'Teszt Elek')");
    // The employee has a yearly row for 2024 only, so changing to 2025 asks the carry-over
    // question; answerYes answers it.
    firmSql("insert into DOLGOZOEV (DOLGOZOEV_ID, DOLGOZO_ID, EV) values (1000, 1, 2024)");
    test::whenModalOpens([](QWidget *w) {
        auto *year = qobject_cast<Tfrm_EVVALTAS *>(w);
        ASSERT_TRUE(year) << "the year dialog";
        year->se_EV->setValue(2025);
        year->btn_OK()->click();
    });
    user.answerYes();
    ASSERT_TRUE(win->action("a_EVVALTAS")->isEnabled());
    win->action("a_EVVALTAS")->trigger();
    EXPECT_EQ(user.asked().last().caption, "Évváltás") << user.asked().last().text.toStdString();
    EXPECT_EQ(win->panel(5)->text(), "2025");
    // The year change writes the new working year into CEG and creates the 2025 yearly row.
    EXPECT_EQ(firmValue("select AKTUALISEV from CEG").toInt(), 2025);
    EXPECT_EQ(firmValue("select count(*) from DOLGOZOEV where EV = 2025").toInt(), 1) << "carried over";

    // The chooser again from the menu; cancelled, the work goes on without a company.
    test::whenModalOpens([](QWidget *w) { qobject_cast<Tfrm_CEGVALASZT *>(w)->btn_CANCEL()->click(); });
    win->action("a_CEGVALASZTAS")->trigger();
    // A cancelled chooser leaves no company open: the id is -1, the panel shows "...", and the
    // program does not end.
    EXPECT_EQ(AppConfig().Company.CompanyId, -1);
    EXPECT_EQ(win->panel(3)->text(), "...");
    EXPECT_EQ(terminated, 0);
}

TEST_F(WiredMainWindow, FirstStartCreatesTheCompanyAndTheLoginOpensIt)
{
    // No company is added, so the login goes through the first-start greeting and then the default
    // name step, which asks for text.
    wire();
    test::whenModalOpens([](QWidget *w) {
        auto *wizard = qobject_cast<Tfrm_FIRSTSTART *>(w);
        ASSERT_TRUE(wizard) << "the first-start greeting";
        wizard->btn_OK()->click();
    });
    user.answerText("Első Kft.");
    ASSERT_TRUE(win->Login(true));
    // The first question asked is the text input of AskNewCompanyName.
    EXPECT_EQ(user.asked().first().kind, UiRequestKind::InputText);
    EXPECT_EQ(terminated, 0);
    EXPECT_GT(AppConfig().Company.CompanyId, 0) << "the new company is open after the login";
    EXPECT_EQ(win->panel(3)->text(), "Első Kft.");
    EXPECT_EQ(firmValue("select NEV from CEG").toString(), "Első Kft.");

    // The toolbars follow the user's parameters.
    EXPECT_EQ(win->toolbar("TBXToolbar1")->iconSize(), QSize(16, 16));
    EXPECT_EQ(win->ToolbarTheme(), "Default");
    AppConfig().User.SetParam("WIN_BIGICON", true);
    AppConfig().User.SetParam("OFFICE_XP_SYTLE", true);
    win->ApplyToolbarLook();
    EXPECT_EQ(win->toolbar("TBXToolbar1")->iconSize(), QSize(24, 24));
    EXPECT_EQ(win->ToolbarTheme(), "OfficeXP");
}

TEST_F(WiredMainWindow, TheAuthenticatorWithoutASeedOffersTheCompanyDataNavTab)
{
    sys->addCompany(7, "Alfa Kft.", 2024);
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (1, 7)");
    wire();
    ASSERT_TRUE(win->Login(true));
    // The seed is cleared after the login, so the action takes the path for a missing seed.
    AppConfig().Company.AuthenticatorSeed.clear();

    // Declined: nothing opens.
    user.answerNo();
    win->action("a_AUTHENTICATOR")->trigger();
    // Exactly one question is asked, the offer to open the setting; answering no opens no dialog.
    ASSERT_EQ(user.asked().size(), 1);
    EXPECT_EQ(user.asked().last().caption, "VelmorabÉR autentikátor");
    EXPECT_TRUE(user.asked().last().text.endsWith("Megnyissam a beállítást?"));

    // Accepted: the company data dialog opens on its NAV tab.
    QString opened;
    // Records the class of the modal window that opens and closes it, so the trigger returns.
    test::whenModalOpens([&](QWidget *w) {
        opened = w->metaObject()->className();
        w->close();
    });
    user.answerYes();
    win->action("a_AUTHENTICATOR")->trigger();
    EXPECT_EQ(opened, "vb::Tfrm_CEGMOD");
}

TEST_F(WiredMainWindow, TheProgramEndsForAnUpdateOnlyOnceTheCheckedUpdaterRuns)
{
    QTemporaryDir program;
    const QString downloads = QDir(program.path()).filePath("Downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString savedFolder = AppConfig().ProgramFolder;
    // The program folder is pointed at a temporary directory, with a trailing slash. The guard
    // restores the real folder even when an assertion ends the test early.
    AppConfig().ProgramFolder = program.path() + "/";
    auto restore = qScopeGuard([&] { AppConfig().ProgramFolder = savedFolder; });

    const QByteArray updater = "#!/bin/sh\necho \"$1\" > started.txt\n";
    MainWiringOptions options;
    TUpdateServerSettings server;
    // The expected updater is a shell script that writes its first argument to started.txt. Only
    // its SHA-256 reaches the wired code, through the server settings passed to wire.
    server.UpdaterCheck.sha256Hex = net::Sha256Hex(updater);
    options.UpdateServer = server;
    wire(options);

    auto request = [&] {
        win->RequestUpdaterStart();
        // Events are processed so that anything the request queued runs before the checks.
        QCoreApplication::processEvents();
    };
    // No updater downloaded: told, and the program goes on.
    request();
    EXPECT_EQ(terminated, 0);
    ASSERT_EQ(user.texts(UiRequestKind::Error).size(), 1);
    // Without vbupdate.exe in Downloads, the user gets one error and terminated stays 0.
    EXPECT_TRUE(user.texts(UiRequestKind::Error).last().startsWith("A Programfrissítés letöltése nem sikerült!"));

    // An updater whose bytes are not the published ones does not run.
    QFile file(QDir(downloads).filePath("vbupdate.exe"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho tampered > started.txt\n");
    file.close();
    // The file is made executable for the owner, so only the byte check can keep it from running.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    request();
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(user.texts(UiRequestKind::Error).size(), 2);
    // The missing started.txt shows that the tampered script never ran.
    EXPECT_FALSE(QFile::exists(QDir(downloads).filePath("started.txt")));

    // The published updater starts, with the program folder, and only then the program ends.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(updater);
    file.close();
    request();
    // Termination is counted as soon as the script is started. Its output is awaited for up to 5
    // seconds because it runs as a separate process.
    EXPECT_EQ(terminated, 1);
    QFile started(QDir(downloads).filePath("started.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(started.exists() && started.size() > 0, 5000);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // The argument is "/DIR=" followed by the cleaned folder path, so a folder "/tmp/x/" is
    // expected as "/DIR=/tmp/x".
    EXPECT_EQ(QString::fromLocal8Bit(started.readAll()).trimmed(), "/DIR=" + QDir::cleanPath(program.path()));
}

} // namespace
