// The users list, its dialogs and the rights window over a system database from the update
// archive; the rights they save are checked in the main window.

#include "ui/frm_user.h"

#include "platform/db/ibextdataset.h"
#include "ui/frm_login.h"
#include "ui/frm_main.h"
#include "ui/mainwindowfixture.h"
#include "ui/uitestsupport.h"
#include "ui/velmoradbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace vb;

namespace {

// Each test starts from a fresh system database holding a second user, id 2, "Kiss Anna", whose
// stored password is the hash of "alma". The main-window hooks neither terminate the program nor
// wait for a new-password answer. The list window is kept in a QPointer so TearDown can delete it
// whether or not it still exists.
class UserWindows : public test::ScriptedUser {
protected:
    void SetUp() override
    {
        test::ScriptedUser::SetUp();
        sys = std::make_unique<test::SystemFixture>();
        sys->sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (2, 'Kiss Anna', 'anna', '" + HashPassword("alma") + "')");
        // The row above was inserted with an explicit id, so the generator is moved up to it; the
        // next user made through the dialog then gets id 3, which the insert test reads back with
        // storedPassword(3).
        sys->sql("set generator GEN_USER_ID to 2");
        // Every right of user 2 becomes executable, so the rights test starts from a user whose
        // main window has a_BACKUP enabled.
        sys->sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 2");
        // The hooks are reset to a default-constructed set before the two overrides, so nothing an
        // earlier test set, such as RunLogin in mainWindowFor, is left in place.
        mainWindowHooks() = MainWindowHooks();
        mainWindowHooks().Terminate = [] {};
        mainWindowHooks().AskNewPassword = [](const QString &) { return std::optional<QString>("rendszer"); };
    }
    void TearDown() override
    {
        // The window goes first, while the database fixture it was opened over still exists;
        // deleting a null QPointer target does nothing.
        delete list.data();
        mainWindowHooks() = MainWindowHooks();
        sys.reset();
        test::ScriptedUser::TearDown();
    }
    Tfrm_USER *openList()
    {
        list = new Tfrm_USER(new Tdm_USER(sys->dm->db_MAIN), sys->dm->db_MAIN);
        list->show();
        return list;
    }
    // The cursor walks from the first row until NEV matches, stopping at eof when no row does;
    // UpdateBrowseActions then enables or disables the buttons for the new current row.
    void goTo(const QString &name)
    {
        db::TIBExtDataSet &ds = list->dm()->eds_USERS;
        ds.first();
        while (ds.fieldByName("NEV").asString() != name && !ds.eof())
            ds.next();
        list->UpdateBrowseActions();
    }
    QString storedPassword(int user)
    {
        // The main transaction is committed and kept open first, so the select reads what the
        // windows have written; an empty string comes back when the user row is missing.
        sys->dm->tr_MAIN->commitRetaining();
        db::Statement q(*sys->dm->tr_MAIN, "select LOGINPSWD from USERS where USERID = :U");
        q.setParam("U", user);
        q.open();
        return q.fetch() ? q.value(0).toString() : QString();
    }
    // The main window after the user's login on a company he may open.
    std::unique_ptr<Tfrm_MAIN> mainWindowFor(int user, const QString &name)
    {
        // The login hook answers at once with the given user, so Login(true) needs no dialog; a
        // failed login is recorded by EXPECT_TRUE, but the window is still returned.
        mainWindowHooks().RunLogin = [user, name](const QString &) { return std::optional<LoginUser>(LoginUser{user, name}); };
        auto win = std::make_unique<Tfrm_MAIN>(*sys->dm);
        EXPECT_TRUE(win->Login(true));
        return win;
    }
    static QTreeWidgetItem *item(QWidget *dlg, const QString &text)
    {
        // The first item at any depth of the dialog's rights tree whose first-column text matches
        // exactly; callers dereference it without a null check.
        auto *tree = dlg->findChild<QTreeWidget *>("tv_JOGOK");
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<test::SystemFixture> sys;
    QPointer<Tfrm_USER> list;
};

} // namespace

TEST_F(UserWindows, AdministratorRowHasNoDeleteAndNoRightsButton)
{
    Tfrm_USER *w = openList();
    QAbstractItemModel *m = w->gr_BROWSE()->model();
    ASSERT_EQ(m->columnCount(), 1);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Név");
    // Sorted by name, "Kiss Anna" comes before "Rendszergazda" at row 0.
    EXPECT_EQ(m->index(0, 0).data().toString(), "Kiss Anna") << "sorted by name";
    goTo("Rendszergazda");
    EXPECT_FALSE(w->findChild<QPushButton *>("btn_DELETE")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton *>("btn_JOGOSULTSAG")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton *>("btn_PASSWORD")->isEnabled());
    goTo("Kiss Anna");
    EXPECT_TRUE(w->findChild<QPushButton *>("btn_DELETE")->isEnabled());
    EXPECT_TRUE(w->findChild<QAction *>("a_EGYEB_JOGOSULTSAG")->isEnabled());
}

TEST_F(UserWindows, NewUserWithPasswordLogsInAndEditingKeepsThePassword)
{
    Tfrm_USER *w = openList();
    // The callback scripts the dialog opened by the trigger that follows it.
    test::whenModalOpens([](QWidget *dlg) {
        dlg->findChild<QLineEdit *>("ed_NEV")->setText("Új Ödön");
        QTest::keyClicks(dlg->findChild<QLineEdit *>("ed_LOGINNAME"), "odon");
        QTest::keyClicks(dlg->findChild<QLineEdit *>("ed_PASSWORD"), "Titok-1");
        // The differing passwords make the first post fail with PasswordMismatchText, which the
        // scripted user records; the second post, with both boxes equal, saves the record.
        QTest::keyClicks(dlg->findChild<QLineEdit *>("ed_PASSWORD2"), "Titok-2");
        dlg->findChild<QPushButton *>("btn_POST")->click();
        // Refused with both boxes emptied; the dialog stays open for a second try.
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->findChild<QLineEdit *>("ed_PASSWORD")->text().isEmpty());
        EXPECT_TRUE(dlg->findChild<QLineEdit *>("ed_PASSWORD2")->text().isEmpty());
        QTest::keyClicks(dlg->findChild<QLineEdit *>("ed_PASSWORD"), "Titok-1");
        QTest::keyClicks(dlg->findChild<QLineEdit *>("ed_PASSWORD2"), "Titok-1");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->action("a_EDIT_INSERT")->trigger();
    ASSERT_TRUE(user.asked().size() >= 1);
    EXPECT_EQ(user.asked().first().text, PasswordMismatchText);
    // The record got id 3 from the generator; the stored value is a hash, so it is checked with
    // VerifyPassword rather than compared to the text.
    const QString hash = storedPassword(3);
    EXPECT_TRUE(VerifyPassword(hash, "Titok-1"));

    goTo("Új Ödön");
    test::whenModalOpens([](QWidget *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Felhasználó adatai (Új Ödön)");
        auto *pw = dlg->findChild<QLineEdit *>("ed_PASSWORD");
        // In the edit dialog the password boxes are disabled, so text set into them is not saved;
        // the login name change is saved, and "odon2" must log in with the first password.
        EXPECT_FALSE(pw->isEnabled());
        pw->setText("Másik");
        dlg->findChild<QLineEdit *>("ed_PASSWORD2")->setText("Másik");
        dlg->findChild<QLineEdit *>("ed_LOGINNAME")->setText("odon2");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->action("a_EDIT_EDIT")->trigger();
    EXPECT_EQ(storedPassword(3), hash) << "editing the record never changes the password";
    EXPECT_TRUE(CheckLogin(*sys->dm->tr_MAIN, "odon2", "Titok-1"));

    test::whenModalOpens([](QWidget *dlg) {
        // The password dialog is titled with the user's name; saving it replaces the hash, so the
        // new password verifies and the old one no longer does.
        EXPECT_EQ(dlg->windowTitle(), "Jelszó megadása (Új Ödön)");
        dlg->findChild<QLineEdit *>("ed_PASSWORD")->setText("Uj-jelszo");
        dlg->findChild<QLineEdit *>("ed_PASSWORD2")->setText("Uj-jelszo");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->findChild<QPushButton *>("btn_PASSWORD")->click();
    EXPECT_TRUE(VerifyPassword(storedPassword(3), "Uj-jelszo"));
    EXPECT_FALSE(VerifyPassword(storedPassword(3), "Titok-1"));
}

TEST_F(UserWindows, RightsSavedInTheTreeDisableTheMainWindowsActions)
{
    // Both companies are granted to user 2, so the company count starts at 2.
    sys->addCompany(7, "Minta Kft.", 2024);
    sys->addCompany(8, "Másik Bt.", 2024);
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (2, 7)");
    sys->sql("insert into USER_CEG (USERID, CEG_ID) values (2, 8)");
    Tfrm_USER *w = openList();
    goTo("Kiss Anna");

    // A cancelled window changes nothing.
    test::whenModalOpens([](QWidget *dlg) {
        // Changes made in a dialog closed with btn_CANCEL must leave both the company count and
        // the backup action as they were.
        item(dlg, "Szervíz funkciók")->setCheckState(0, Qt::Unchecked);
        dlg->findChild<QListWidget *>("clb_COMPANIES")->item(0)->setCheckState(Qt::Unchecked);
        dlg->findChild<QPushButton *>("btn_CANCEL")->click();
    });
    w->findChild<QPushButton *>("btn_JOGOSULTSAG")->click();
    EXPECT_EQ(sys->dm->GetUserCompanyCount(2), 2);
    {
        // The inner scope destroys this main window before the second one is made below.
        auto win = mainWindowFor(2, "Kiss Anna");
        EXPECT_TRUE(win->menuState().isEnabled("a_BACKUP"));
    }

    test::whenModalOpens([](QWidget *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Jogosultságok beállítása (Kiss Anna)");
        QTreeWidgetItem *service = item(dlg, "Szervíz funkciók");
        EXPECT_EQ(service->foreground(0).color(), QColor(Qt::blue)) << "a right with children";
        // The tree's rule as the test expects it: unchecking a parent unchecks its children, and
        // checking one child checks the parent again. "Adatok mentése" stays unchecked, so after
        // saving, a_BACKUP is disabled while a_RESTORE and a_SZERVIZ stay enabled.
        service->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(item(dlg, "Adatok mentése")->checkState(0), Qt::Unchecked) << "children follow";
        item(dlg, "Adatok visszatöltése")->setCheckState(0, Qt::Checked);
        EXPECT_EQ(service->checkState(0), Qt::Checked) << "the parent follows";
        auto *companies = dlg->findChild<QListWidget *>("clb_COMPANIES");
        ASSERT_EQ(companies->count(), 2);
        // The list order is not assumed: each item is unchecked only when its text is "Minta
        // Kft.", which leaves just "Másik Bt.", id 8.
        companies->item(0)->setCheckState(companies->item(0)->text() == "Minta Kft." ? Qt::Unchecked : Qt::Checked);
        companies->item(1)->setCheckState(companies->item(1)->text() == "Minta Kft." ? Qt::Unchecked : Qt::Checked);
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->findChild<QPushButton *>("btn_JOGOSULTSAG")->click();
    EXPECT_EQ(sys->dm->GetUserCompanyCount(2), 1);
    auto win = mainWindowFor(2, "Kiss Anna");
    // With one company left to the user, the test expects the login to open it directly.
    EXPECT_EQ(AppConfig().Company.CompanyId, 8) << "the only company left to him";
    EXPECT_FALSE(win->menuState().isEnabled("a_BACKUP"));
    EXPECT_FALSE(win->action("a_BACKUP")->isEnabled());
    EXPECT_TRUE(win->menuState().isEnabled("a_RESTORE"));
    EXPECT_TRUE(win->menuState().isEnabled("a_SZERVIZ"));
}

TEST_F(UserWindows, TemplateFromOneUserGivesAnotherHisRights)
{
    sys->sql("insert into USERS (USERID, NEV, LOGINNAME) values (3, 'Nagy Béla', 'bela')");
    Tfrm_USER *w = openList();
    goTo("Kiss Anna");
    // The scripted user answers the template-name question with "Mindent szabad"; after adding,
    // the chooser holds that name at index 1, behind one existing entry.
    user.answerText("Mindent szabad");
    test::whenModalOpens([](QWidget *dlg) {
        dlg->findChild<QAction *>("mi_ADDTOTEMPLATES")->trigger();
        auto *chooser = dlg->findChild<QComboBox *>("cb_JOGSABLON");
        EXPECT_EQ(chooser->count(), 2);
        EXPECT_EQ(chooser->itemText(1), "Mindent szabad");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->findChild<QPushButton *>("btn_JOGOSULTSAG")->click();

    goTo("Nagy Béla");
    test::whenModalOpens([](QWidget *dlg) {
        // Before any template is chosen, "Adatok mentése" shows unchecked for user 3; choosing
        // index 1 shows the template's rights in the tree before any save.
        EXPECT_EQ(item(dlg, "Adatok mentése")->checkState(0), Qt::Unchecked);
        dlg->findChild<QComboBox *>("cb_JOGSABLON")->setCurrentIndex(1);
        EXPECT_EQ(item(dlg, "Adatok mentése")->checkState(0), Qt::Checked) << "the tree shows the template's rights";
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->findChild<QPushButton *>("btn_JOGOSULTSAG")->click();
    sys->dm->tr_MAIN->commitRetaining();
    // With flags of 0 or 1, the sum equals the count only when every one of user 3's rights rows
    // is executable after the save.
    db::Statement q(*sys->dm->tr_MAIN, "select count(*), sum(EXECFUNC) from USER_JOGOK where USERID = 3");
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(1).toInt(), q.value(0).toInt()) << "every right of the template";
}
