/*
 * Tests the main window through its hooks and a scripted user, with no real dialog blocking the
 * run. Each test gets a fresh SystemFixture and emptied hooks, installs the pieces it needs (login
 * result, password answer, termination flag), builds Tfrm_MAIN on sys->dm and reads back actions,
 * menus, status-bar panels and rights. TearDown destroys the window before the hooks and the
 * fixture, because the window is built on a reference to sys->dm. The last test drives Tfrm_LOGIN
 * on its own to check how it counts wrong passwords.
 */
#include "ui/frm_main.h"

#include "platform/core/berexception.h"
#include "ui/frm_login.h"
#include "ui/mainwindowfixture.h"
#include "ui/uitestsupport.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Every command of the main window by its component name.
const char *const AllActions[] = {
    "a_MUNKAUGY", "a_BERADATOK", "a_LISTAK", "a_TB", "a_TORZSADATOK", "a_IRATTAR", "a_SEGIT", "a_NPT_NAPTARAK",
    "a_LEDOLGNAP", "a_SZAMFEJT", "a_SZAMFEJT_AUTO", "a_ATJELENTKEZES", "a_PARAMETEREK", "a_FELHASZNALOK",
    "a_CEGADATOK", "a_AUTHENTICATOR", "a_ABOUT", "a_TARTALOM", "a_EXIT", "a_SZEMELY", "a_CEGVALASZTAS", "a_NEWCEG",
    "a_PRGHIBAK", "a_EVVALTAS", "a_BERPOTLEK_CEG", "a_BERPOTLEK_TBADOJOGV", "a_SZERVIZ", "a_BACKUP", "a_RESTORE",
    "a_CHECKDATABASES", "a_ABLAK", "a_DOLGOZOK", "a_MNYPDEF", "a_GYUJTOKODOK", "a_UTK", "a_IRSZ", "a_MUNKAKOR",
    "a_ORSZAGOK", "a_SZAKKEPZETTSEG", "a_MUNKASZERZODESCHILD", "a_MUNKARENDSABLON", "a_BIZTOSITOK",
    "a_ERDEKKEPVISELETEK", "a_NYELVEK", "a_NYELVVKOZPONTOK", "a_CEGADATOKMEGAD", "a_IGAZOLASOK", "a_NYILATKOZATOK",
    "a_NYIL_ADOJOVAIRAS", "a_NYIL_KOLTSEGTERITES", "a_KILEPODOLG", "a_STATISZTIKAK", "a_OEPFELE", "a_EMNYFELE",
    "a_EMNYADATLAP", "a_EMNYKERELEM", "a_FIZJEGYZEKEK", "a_BERESJARULEK", "a_FELMONDAS", "a_MEGBIZSZERZ",
    "a_EGYEDULALL", "a_MUNKAEROKOLTSEG", "a_SZEPTEMBER", "a_DOLGOZOKERES", "a_CSOPMUNKAIDOVALT", "a_CSOP_BER",
    "a_ANYK_DOLGOZOIMPORT", "a_EFOIMPORT", "a_SZEPIMPORT", "a_MUNKAREND", "a_JELENLET_EMPTY", "a_JELENLET",
    "a_HAVIMUNKAIDOLISTA", "a_HAVIBELEPOK", "a_HAVIKILEPOK", "a_EVESBELEPOK", "a_EVESKILEPOK",
    "a_EMUNKASTATISZTIKAHONAP", "a_EMUNKASTATISZTIKA", "a_EVESMUNKAIDOLISTA", "a_IGAZOLASNYILVAN", "a_EFOIGAZOLAS",
    "a_KERESETIGAZOLAS", "a_MUNKASZERZODES", "a_MUNKALTATOITAJ", "a_ADOJOVAIRAS_ONE", "a_ADOJOVAIRAS",
    "a_KOLTSEGTERITES_ONE", "a_KOLTSEGTERITES", "a_NYILATKOZATNEMADOTEHER", "a_CSALADIKEDVEZMENY",
    "a_CSALADIKEDVEZMENY_OSSZES", "a_SZEMELYIKEDVEZMENY", "a_NYIL_APASZABI", "a_NYIL_GYSZABI", "a_NYIL_KKEDV",
    "a_ELSOHAZASOKKEDV", "a_NY_ANYASAGI4P", "a_NYIL_25KEDV", "a_NYIL_ANYA30", "a_NYILATKOZATOK2024",
    "a_KILEPOOSSZES", "a_ADATLAP", "a_MUNKIGAZOLAS", "a_MUNKANELKULIJAR", "a_TARTKOT", "a_JOVEDELEMIGAZOLAS",
    "a_LEVONTNYUGDIJ", "a_FOGLALKOZTATOIIGAZOLAS", "a_30FIZNELKULI", "a_KILEPOKULONADO", "a_KILEPOEKHOS",
    "a_STATSOROK", "a_KSHINFO", "a_HAVISTAT", "a_NEGYEDEVESSTAT", "a_EVESSTAT", "a_BEKILEPJEL", "a_TAPPENZIGENY",
    "a_OEPIGENY_VALLALKOZO", "a_OEPIGENY_MUNKAVALLALO", "a_OEPIGENY_FOLYKK", "a_EMNYKEZD", "a_EMNYVEGE",
    "a_EMNYMUAKERELEM", "a_EMNYMVAKERELEM", "a_KFIMPORT", "a_KEDVEZMENYANALITIKA", "a_GYUJTOKODOSNEVJEGYZEK",
    "a_LEDOLGNAPIMPORT", "a_SZAMFEJT_AUTO_EFO", "a_CSOPBERSZAMFEJTES", "a_SZAMFEJT_NOI", "a_SZAMFEJT_NOI_INVOICE",
    "a_SZAMFEJT_NOI_SZAMFEJT", "a_BEFIZETESEK", "a_ADONEMCSOPORTOK", "a_ADONEMEK", "a_ADONEMFKVSZ", "a_JOGCIMEK",
    "a_KIFIZIDOSZAK", "a_BEVALLASSOROK", "a_FELADASJEGYZEK", "a_MAXJARALAP", "a_MNYPREPORT", "a_SOKNYUGDIJ",
    "a_FIZJEGYZEK", "a_FIZJEGYZEKDOLGOZO", "a_FIZJEGYZEKGYKOD", "a_FIZJEGYZEK_SIMPLE", "a_BERKARTON",
    "a_BERKARTONHONAP", "a_BERKARTONIDOSZAK", "a_BERKARTONCEG", "a_BERKARTONDOLGOZO", "a_BERKARTONDOLGOZOHONAP",
    "a_BERKARTONDOLGOZOIDOSZAK", "a_MAXJARALAPOSSZES", "a_MAXJARALAPDOLGOZO", "a_FELADASJEGYZEKJOGV",
    "a_FELADASJEGYZEKCEG", "a_GYKODFELADAS", "a_KLTHELYFELADAS", "a_FELADFOKONYV", "a_HAVIBERLISTA",
    "a_HAVIBERLISTA_DOLGOZO", "a_BERTABLAZAT", "a_BEVALLASSEGIT", "a_BEVALLASSEGITEGYENI", "a_ADOK",
    "a_HAVISZAMFEJTLISTA", "a_BERENKIVULI", "a_KEDVBERENKIVULI", "a_EVESSZOCHOKEDV", "a_HAVIUTKLISTA",
    "a_KOTUTALAS", "a_DOLGOZOJEGYZEK", "a_SZABADSAGNYILV", "a_BETEGSZABADSAGNYILV", "a_MUNKARENDLISTA",
    "a_2555BIRTHDAYLIST", "a_STAT_1668", "a_STAT_1405", "a_MNYP", "a_MNYPEGYENIVALL", "a_SZJA", "a_ADATSZOLGHAVI",
    "a_ADATSZOLG", "a_ONBEVALLO", "a_NEMONBEVALLO", "a_HAVILEMEZES", "a_KIVA", "a_NYILATKOZAT", "a_M30",
    "a_JARULEKIGAZOLAS", "a_JARULEKIGAZOLAS_ONE", "a_EKHOSIGAZOLAS", "a_KULONADOIGAZOLAS", "a_M29", "a_K30",
    "a_K32NEMONBEVALLO", "a_KFLOPPY", "a_APEHFLOPPY", "a_CHECKAPEHFLOPPY", "a_STARTKARTYAFLOPPY", "a_K78",
    "a_NYENYI", "a_MNYPFLOPPY", "a_MAKHAVI", "a_EVESDOLGOZO2024", "a_08", "a_08_ALL", "a_58", "a_58_ALL", "a_T1041",
    "a_T1042E", "a_22KIVA1", "a_22KIVA2", "a_22KIVA3", "a_22KIVA4", "a_22KIVAE", "a_22KIVAHAVI", "a_0608",
    "a_06081", "a_06082", "a_06083", "a_06084", "a_06T1031", "a_07T1041", "a_0708", "a_0758", "a_08T1041", "a_0808",
    "a_0858", "a_09T1041", "a_0908", "a_0958", "a_10T1041", "a_10T1041E", "a_10T1042E", "a_1058", "a_1008",
    "a_11T1041", "a_11T1042E", "a_1158", "a_1108", "a_12T1041", "a_12T1042E", "a_1258", "a_1212", "a_1208",
    "a_13T1041", "a_13T1042E", "a_1358", "a_1308", "a_14T1041", "a_1458", "a_1408", "a_14T1042E", "a_15T1041",
    "a_15T1042E", "a_1508", "a_1558", "a_16T1041", "a_16T1042E", "a_1608", "a_1658", "a_17T1041", "a_17T1042E",
    "a_1708", "a_1758", "a_18T1041", "a_18T1042E", "a_1808", "a_1858", "a_19T1041", "a_19T1042E", "a_1908",
    "a_1958", "a_20T1041", "a_20T1042E", "a_2008", "a_2058", "a_21T1041", "a_21T1042E", "a_2108", "a_2158",
    "a_22T1041", "a_22T1042E", "a_2208", "a_2258", "a_23T1041", "a_23T1042E", "a_24T1041", "a_24T1042E",
    "a_JOGSZABALYOK", "a_DOCFOLDER", "a_TAVSEGITSEG", "a_CDINFO", "a_FINDUPDATE", "a_TBEXPORT",
    "a_NPT_MUNKAIDONAPTAR", "a_NPT_TBNAPTAR", "WIN_CASCADE", "WIN_VERTICALTILE", "WIN_HORIZONTALTILE",
    "WIN_PREVWINDOW", "WIN_NEXTWINDOW", "WIN_CLOSE", "WIN_CLOSEALL", "WIN_WINDOWLIST", "a_ABLAKOK",
    "a_ELSOHAZASOKKEDV_OSSZES", "a_NYIL_25KEDV_OSSZES", "a_NYIL_ANYA30_OSSZES", "a_NYIL_APASZABI_OSSZES",
    "a_NYIL_GYSZABI_OSSZES", "a_NY_ANYASAGI4P_OSSZES", "a_SZEMELYIKEDVEZMENY_OSSZES",
};

// Base for the window tests: sys, win and terminated are rebuilt for each test, and the hooks
// start from their fallbacks except the two SetUp overrides.
class MainWindow : public test::ScriptedUser {
protected:
    void SetUp() override
    {
        test::ScriptedUser::SetUp();
        sys = std::make_unique<test::SystemFixture>();
        // Assigning a default-constructed MainWindowHooks empties every piece, so only the hooks
        // set below and in the test itself differ from their fallbacks.
        mainWindowHooks() = MainWindowHooks();
        // The fallback would leave the message loop. Here Terminate only records the request,
        // which ShownTwicePostsTheLoginOnce then checks.
        mainWindowHooks().Terminate = [this] { terminated = true; };
        // The first-user password step gets "rendszer" without asking.
        // CancelledGreetingOrLoginEndsTheProgram checks this value against the stored hash.
        mainWindowHooks().AskNewPassword = [](const QString &) { return std::optional<QString>("rendszer"); };
    }
    void TearDown() override
    {
        // The window goes first because it holds a reference into *sys->dm. The hooks are cleared
        // before sys, since the lambdas capture this.
        win.reset();
        mainWindowHooks() = MainWindowHooks();
        sys.reset();
        test::ScriptedUser::TearDown();
    }
    // A clerk with a password, rights to everything but the named actions, and one company.
    void clerk(const QStringList &denied)
    {
        // The password is stored only as HashPassword("alma"). The login dialog test later accepts
        // "alma" and refuses "korte".
        sys->sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (2, 'Kiss Anna', 'anna', '" + HashPassword("alma") + "')");
        // Grants every USER_JOGOK row of user 2. The loop below then clears EXECFUNC on the row
        // whose JOGOK.ACTIONNAME matches each denied name.
        sys->sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 2");
        for (const QString &d : denied)
            sys->sql("update USER_JOGOK set EXECFUNC = 0 where USERID = 2 and JOG_ID = (select JOG_ID from JOGOK where ACTIONNAME = '" + d + "')");
    }
    void loginAs(int id, const QString &name)
    {
        // The hook ignores the title and always returns the same user, so Login never shows a
        // dialog.
        mainWindowHooks().RunLogin = [id, name](const QString &) { return std::optional<LoginUser>(LoginUser{id, name}); };
    }
    void open()
    {
        // ASSERT_TRUE inside this helper returns only from open(). The calling test goes on, with
        // a failure recorded.
        win = std::make_unique<Tfrm_MAIN>(*sys->dm);
        ASSERT_TRUE(win->Login(true));
    }

    std::unique_ptr<test::SystemFixture> sys;
    std::unique_ptr<Tfrm_MAIN> win;
    bool terminated = false;
};

} // namespace

TEST_F(MainWindow, EveryCommandIsAnActionWithItsNameCaptionAndMenuPlace)
{
    // The window is built without Login, so these checks see the actions as the constructor leaves
    // them.
    win = std::make_unique<Tfrm_MAIN>(*sys->dm);
    int count = 0;
    for (const char *name : AllActions) {
        // findChild looks up each action by its object name, so every entry of AllActions must be
        // set as an object name.
        QAction *a = win->findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->text().isEmpty()) << name;
        ++count;
    }
    // Together with the lookups above, this matching count shows the command table has no more
    // entries than the list. An action added to MainActionDefs but not to AllActions fails here.
    EXPECT_EQ(count, int(MainActionDefs().size()));
    EXPECT_EQ(win->action("a_SZEMELY")->text(), "Személyi adatok felvitele, javítása");
    EXPECT_EQ(win->action("a_JOGSZABALYOK")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(win->menu("a_SZERVIZ")->actions().contains(win->action("a_BACKUP")));
    EXPECT_TRUE(win->menu("a_IRATTAR")->actions().contains(win->action("a_CEGVALASZTAS")));
    // Year menus are named by year. For example, si_HAVI_2015 holds a_1508.
    EXPECT_TRUE(win->menu("si_HAVI_2015")->actions().contains(win->action("a_1508")));
    EXPECT_TRUE(win->menuBar()->actions().contains(win->action("a_MUNKAUGY")));
    // Toolbars are looked up by name through toolbar(), not by their place in the window.
    EXPECT_TRUE(win->toolbar("TBXToolbar4")->actions().contains(win->action("a_SZEMELY")));
    // A module that is not part of this version: in its menu, disabled, and it says so.
    EXPECT_FALSE(win->action("a_SZEMELY")->isEnabled());
    EXPECT_TRUE(win->action("a_SZEMELY")->toolTip().contains("nem érhető el"));
    // Only the fixed 22-character prefix is compared, so the version text after it can change
    // without breaking the test.
    EXPECT_EQ(win->windowTitle().left(22), "VelmoraBÉR - version: ");
}

TEST_F(MainWindow, OpensOnTheCompanyWithTheUsersRights)
{
    // Anna may run everything except leaving the program and choosing another company. Her one
    // company is 7, with working year 2024.
    clerk({"a_EXIT", "a_CEGVALASZTAS"});
    sys->addCompany(7, "Minta Kft.", 2024);
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (2, 7)");
    loginAs(2, "Kiss Anna");
    open();
    // Panels are read by index: 1 holds the user name, 3 the company name and 5 the working year.
    EXPECT_EQ(AppConfig().Company.CompanyId, 7);
    EXPECT_EQ(win->panel(1)->text(), "Kiss Anna");
    EXPECT_EQ(win->panel(3)->text(), "Minta Kft.");
    EXPECT_EQ(win->panel(5)->text(), "2024");
    // Denied rights keep these actions disabled even after a company is open.
    EXPECT_FALSE(win->action("a_EXIT")->isEnabled()) << "denied";
    EXPECT_FALSE(win->action("a_CEGVALASZTAS")->isEnabled()) << "denied";
    EXPECT_TRUE(win->action("a_ATJELENTKEZES")->isEnabled());
    EXPECT_TRUE(win->action("a_MUNKAUGY")->isEnabled());
    // For a 2024 company, the 2024 declarations and the EFO payroll are visible, while the older
    // a_NYILATKOZATOK is hidden.
    EXPECT_TRUE(win->action("a_SZAMFEJT_AUTO_EFO")->isVisible());
    EXPECT_TRUE(win->action("a_NYILATKOZATOK2024")->isVisible());
    EXPECT_FALSE(win->action("a_NYILATKOZATOK")->isVisible());

    // The window with its "Irattár" menu drawn open below its menu-bar entry.
    win->resize(1000, 640);
    // The menu is not popped up. It is polished and sized so that grab() draws it at its real
    // size, and it is then painted onto the window grab.
    QMenu *menu = win->menu("a_IRATTAR");
    menu->ensurePolished();
    menu->adjustSize();
    QImage shot = win->grab().toImage();
    {
        QPainter p(&shot);
        // actionGeometry is in menu-bar coordinates, so the corner below the Irattár entry is
        // mapped into window coordinates before painting.
        const QPoint at = win->menuBar()->actionGeometry(win->action("a_IRATTAR")).bottomLeft();
        p.drawPixmap(win->menuBar()->mapTo(win.get(), at), menu->grab());
    }
    // The picture is only saved under VB_TEST_DIR. Nothing in the test compares it.
    shot.save(QString(VB_TEST_DIR) + "/frm_main_uitest-menus.png");
}

TEST_F(MainWindow, WithoutACompanyOnlyTheReducedSetOrTheFreeGroupsRemain)
{
    clerk({});
    loginAs(2, "Kiss Anna");
    // No company exists, so with ShowFirstStart empty the greeting is a question, and this
    // scripted yes lets the start go on.
    user.answerYes(); // the first-start greeting: there is no company at all
    open();
    // value(0) gives an empty string when no information message was shown, so a missing message
    // fails the comparison instead of throwing.
    EXPECT_EQ(user.texts(UiRequestKind::Information).value(0), "A felhasználóhoz nincs cég hozzárendelve!\n");
    EXPECT_FALSE(win->action("a_MUNKAUGY")->isEnabled());
    EXPECT_FALSE(win->action("a_EVVALTAS")->isEnabled());
    EXPECT_TRUE(win->action("a_ATJELENTKEZES")->isEnabled());
    // "..." is what the company panel shows while no company is open.
    EXPECT_EQ(win->panel(3)->text(), "...");

    // A company whose database cannot be opened, the user's only one: the reduced set.
    sys->sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (9, 'Hiányzó Bt.', 'db_nincs')");
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (2, 9)");
    // With SelectCompany empty, the first company assigned to the user is taken: 9, whose database
    // db_nincs cannot be opened.
    win->OpenCompany(nullptr);
    // The failed open leaves no company set (-1) and shows exactly one error message.
    EXPECT_EQ(AppConfig().Company.CompanyId, -1);
    EXPECT_EQ(win->panel(3)->text(), "...");
    EXPECT_EQ(user.texts(UiRequestKind::Error).size(), 1);
    // In this reduced set, leaving the program and the window commands stay disabled even though
    // Anna was denied nothing. Choosing a company and logging in again stay enabled.
    EXPECT_FALSE(win->action("a_EXIT")->isEnabled());
    EXPECT_TRUE(win->action("a_CEGVALASZTAS")->isEnabled());
    EXPECT_TRUE(win->action("a_ATJELENTKEZES")->isEnabled());
    EXPECT_FALSE(win->action("WIN_CASCADE")->isEnabled());
}

TEST_F(MainWindow, CancelledGreetingOrLoginEndsTheProgram)
{
    // With no company and ShowFirstStart empty, a no to the greeting makes Login return false.
    user.answerNo();
    win = std::make_unique<Tfrm_MAIN>(*sys->dm);
    EXPECT_FALSE(win->Login(true));
    sys->addCompany(7, "Minta Kft.", 2024);
    // Once a company exists the greeting is not the obstacle; an empty optional from RunLogin
    // counts as a cancelled login.
    mainWindowHooks().RunLogin = [](const QString &) { return std::optional<LoginUser>(); };
    mainWindowHooks().AskNewPassword = [](const QString &) { return std::optional<QString>("rendszer"); };
    EXPECT_FALSE(win->Login(true));
    // The first user set his password on the way.
    db::Statement q(*sys->dm->tr_MAIN, "select LOGINPSWD from USERS where USERID = 1");
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_TRUE(VerifyPassword(q.value(0).toString(), "rendszer"));
}

TEST_F(MainWindow, ShownTwicePostsTheLoginOnce)
{
    int logins = 0;
    mainWindowHooks().RunLogin = [&](const QString &) {
        ++logins;
        return std::optional<LoginUser>();
    };
    // With the greeting answered yes and the login cancelled, the start-up work ends by calling
    // Terminate.
    mainWindowHooks().ShowFirstStart = [] { return true; };
    mainWindowHooks().AskNewPassword = [](const QString &) { return std::optional<QString>("x"); };
    win = std::make_unique<Tfrm_MAIN>(*sys->dm);
    win->show();
    // The login runs from a posted event, so it only happens once the events are processed.
    QCoreApplication::processEvents();
    win->hide();
    // The second show must not post the login again, so logins stays at 1.
    win->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(terminated);
}

TEST_F(MainWindow, LoginDialogClosesOnTheFourthWrongPassword)
{
    sys->sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (2, 'Kiss Anna', 'anna', '" + HashPassword("alma") + "')");
    Tfrm_LOGIN dlg(*sys->dm, "Bejelentkezés");
    dlg.show();
    // Each wrong attempt clears both fields. The dialog stays open after attempts 1 to 3 and
    // closes itself, rejected, on the fourth.
    for (int i = 1; i <= 4; ++i) {
        dlg.Edit1->setText("anna");
        dlg.Edit2->setText("korte");
        dlg.btn_LOGIN->click();
        EXPECT_TRUE(dlg.Edit1->text().isEmpty());
        EXPECT_TRUE(dlg.Edit2->text().isEmpty());
        EXPECT_EQ(dlg.isVisible(), i < 4) << i;
    }
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList(4, "Hibás bejelentkezés!"));

    // A new dialog accepts the right password after the earlier four failures and reports user 2
    // in its user member.
    Tfrm_LOGIN second(*sys->dm, "Bejelentkezés");
    second.show();
    second.Edit1->setText("anna");
    second.Edit2->setText("alma");
    second.btn_LOGIN->click();
    EXPECT_EQ(second.result(), QDialog::Accepted);
    ASSERT_TRUE(second.user);
    EXPECT_EQ(second.user->userId, 2);
}
