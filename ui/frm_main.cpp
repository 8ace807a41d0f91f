/*
 * Builds the main MDI window from the action and menu tables, binds actions to handlers by name,
 * and drives the session. The session covers the login posted after the first show, opening a
 * company, applying rights, year change and shutdown. After every change, applyState recomputes
 * each action's enabled state, visibility and caption from state_; an action with no handler stays
 * disabled and shows a not-available tooltip. Single steps can be replaced through the
 * process-wide hooks object: a set hook is used, otherwise the built-in dialog or query runs.
 * AppConfig's Company and User parts are the shared state these steps read and write.
 */
#include "ui/frm_main.h"

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/statement.h"
#include "ui/custombase.h"
#include "ui/frm_login.h"
#include "ui/frm_user.h"
#include "ui/parametermod.h"
#include "ui/uierrors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace vb {

namespace {

// Event types offset from QEvent::User by the class's message constants; customEvent tells the two
// posted requests apart by them.
const QEvent::Type LoginEventType = QEvent::Type(QEvent::User + Tfrm_MAIN::LoginMessage);
const QEvent::Type UpdateEventType = QEvent::Type(QEvent::User + Tfrm_MAIN::UpdateMessage);
const QString NotAvailableText = QStringLiteral("Ebben a programváltozatban még nem érhető el.");
const QString FirstStartText = QStringLiteral(
    "Üdvözlöm !\n\nÖn először próbálta meg elindítani a VelmoraBÉR programot. Ahhoz, hogy munkáját "
    "megkezdje legalább egy bérszámfejtendő cég adatait meg kell adnia! Amennyiben használni "
    "szeretné a programot, válassza a folytatás, egyébként a kilépés gombot!");

// Actions that only open a submenu: they have no entry and need none.
bool isSubmenu(const QString &name)
{
    // A name counts as a submenu when any action or menu definition names it as its parent.
    // buildActions turns such names into QMenus instead of plain actions.
    for (const MainActionDef &d : MainActionDefs())
        if (QString::fromLatin1(d.menu) == name)
            return true;
    for (const MainMenuDef &d : MainMenuDefs())
        if (QString::fromLatin1(d.menu) == name)
            return true;
    return false;
}

// The first company the user may open, when no chooser is installed.
bool firstAssignedCompany(Tdm_MAIN &dm, int userId)
{
    // Picks the most recently used company assigned to the user that is not marked deleted.
    // Companies never used come last, and ties are broken by name.
    db::Statement q(*dm.tr_MAIN, QStringLiteral(
        "select first 1 C.CEG_ID, C.CEGNEV, C.DBNEV, C.ADOSZAM from CEGEK C join USER_CEG UC on UC.CEG_ID = C.CEG_ID "
        "where UC.USERID = :USERID and C.TOROLT = 0 order by C.UTOLSOHASZNALAT desc nulls last, C.CEGNEV"));
    q.setParam("USERID", userId);
    q.open();
    TCompanyConfig &c = AppConfig().Company;
    // No assigned company sets CompanyId to 0 but still reports a choice. OpenCompany then stops
    // looping and tells the user that no company is assigned.
    if (!q.fetch()) {
        c.CompanyId = 0;
        return true;
    }
    c.CompanyId = int32_t(q.value(0).toLongLong());
    c.CompanyName = q.value(1).toString();
    c.DatabaseName = q.value(2).toString();
    c.TaxNumber = q.value(3).toString();
    return true;
}

} // namespace

bool ExitForUpdate(const std::function<bool()> &startUpdater, const std::function<void()> &endProgram)
{
    // Ends the program only when a starter exists and reports success. An empty function, or one
    // returning false, returns false without calling endProgram.
    if (!startUpdater || !startUpdater())
        return false;
    endProgram();
    return true;
}

MainWindowHooks &mainWindowHooks()
{
    // Function-local static: one hooks object per process, built on first use; its members stay
    // empty until assigned.
    static MainWindowHooks hooks;
    return hooks;
}

Tfrm_MAIN::Tfrm_MAIN(Tdm_MAIN &dm, QWidget *parent) : QMainWindow(parent), dm_(dm), mdi_(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frm_MAIN"));
    mdi_->setObjectName(QStringLiteral("mdi_MAIN"));
    mdi_->setBackground(QBrush(Qt::gray));
    setCentralWidget(mdi_);
    setMdiArea(mdi_);
    buildActions();
    buildMenus();
    buildToolbars();
    buildStatusBar();
    wireOwnHandlers();
    setWindowTitle(QStringLiteral("VelmoraBÉR - version: %1").arg(AppConfig().GetVersionCaption()));
    // The year panel shows the configured year before any login.
    panels_[5]->setText(QString::number(AppConfig().Company.Year));
    applyState();
    // F5 anywhere: the law texts.
    auto *f5 = new QAction(this);
    f5->setShortcut(Qt::Key_F5);
    f5->setShortcutContext(Qt::ApplicationShortcut);
    connect(f5, &QAction::triggered, this, [this] { actions_.value(QStringLiteral("a_JOGSZABALYOK"))->trigger(); });
    addAction(f5);
    setWindowState(windowState() | Qt::WindowMaximized);
}

Tfrm_MAIN::~Tfrm_MAIN()
{
    // Clears the registration only if it still points at this window's area, so an area registered
    // later is left alone.
    if (mdiArea() == mdi_)
        setMdiArea(nullptr);
}

void Tfrm_MAIN::buildActions()
{
    for (const MainActionDef &d : MainActionDefs()) {
        const QString name = QString::fromLatin1(d.name);
        QAction *a = nullptr;
        // For a submenu, its QMenu's menu action is stored in actions_, so it takes part in
        // applyState like any action.
        if (isSubmenu(name)) {
            auto *m = new QMenu(QString::fromUtf8(d.caption), this);
            m->setObjectName(name + QStringLiteral("_menu"));
            menus_.insert(name, m);
            a = m->menuAction();
        } else {
            a = new QAction(QString::fromUtf8(d.caption), this);
            // The handler is looked up at each trigger, so one set after construction still takes
            // effect. With no handler the click does nothing.
            connect(a, &QAction::triggered, this, [this, name] {
                if (auto h = handlers_.value(name))
                    runGuarded(h);
            });
        }
        a->setObjectName(name);
        a->setData(d.tag);
        a->setToolTip(QString::fromUtf8(d.caption));
        actions_.insert(name, a);
    }
    for (const MainMenuDef &d : MainMenuDefs()) {
        auto *m = new QMenu(QString::fromUtf8(d.caption), this);
        m->setObjectName(QString::fromLatin1(d.name));
        m->menuAction()->setObjectName(QString::fromLatin1(d.name));
        menus_.insert(QString::fromLatin1(d.name), m);
    }
    // These names must exist in the tables: value() yields null for a missing name, and the call
    // would then go through a null pointer.
    actions_.value(QStringLiteral("a_JOGSZABALYOK"))->setShortcut(Qt::Key_F5);
    actions_.value(QStringLiteral("a_EXIT"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    actions_.value(QStringLiteral("WIN_CLOSE"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    actions_.value(QStringLiteral("WIN_NEXTWINDOW"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    actions_.value(QStringLiteral("WIN_PREVWINDOW"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    actions_.value(QStringLiteral("WIN_WINDOWLIST"))->setCheckable(true);
}

void Tfrm_MAIN::buildMenus()
{
    // An empty parent leaves the entry out of every menu. A parent name missing from menus_ is
    // skipped.
    auto place = [this](QAction *a, const char *parent) {
        const QString p = QString::fromLatin1(parent);
        if (p.isEmpty())
            return false;
        if (QMenu *m = menus_.value(p))
            m->addAction(a);
        return true;
    };
    for (const MainMenuDef &d : MainMenuDefs())
        place(menus_.value(QString::fromLatin1(d.name))->menuAction(), d.menu);
    for (const MainActionDef &d : MainActionDefs())
        place(actions_.value(QString::fromLatin1(d.name)), d.menu);
    // The menu bar follows this list's order, not the table order. The toolbars below share the
    // same QAction objects, so applyState affects the menus and toolbars alike.
    for (const char *top : {"a_MUNKAUGY", "a_BERADATOK", "a_LISTAK", "a_TB", "a_ADATSZOLGHAVI", "a_ADATSZOLG",
                            "a_TORZSADATOK", "a_IRATTAR", "a_SEGIT", "a_NPT_NAPTARAK", "a_ABLAKOK"})
        menuBar()->addAction(actions_.value(QString::fromLatin1(top)));
    menuBar()->setObjectName(QStringLiteral("tb_MENU"));
}

// Linear search by object name; returns null when no bar has that name.
QToolBar *Tfrm_MAIN::toolbar(const QString &name) const
{
    for (QToolBar *t : toolbars_)
        if (t->objectName() == name)
            return t;
    return nullptr;
}

void Tfrm_MAIN::buildToolbars()
{
    const struct {
        const char *name;
        const char *caption;
        std::initializer_list<const char *> actions;
    } bars[] = {
        {"TBXToolbar2", "Béradatok", {"a_LEDOLGNAP", "a_SZAMFEJT", "a_SZAMFEJT_AUTO"}},
        {"TBXToolbar3", "Irattár", {"a_ATJELENTKEZES", "a_PARAMETEREK", "a_FELHASZNALOK", "a_CEGADATOK", "a_AUTHENTICATOR", "a_ABOUT", "a_TARTALOM", "a_EXIT"}},
        {"TBXToolbar4", "Munkaügy", {"a_SZEMELY"}},
        {"TBXToolbar1", "Ablakok", {"WIN_CASCADE", "WIN_VERTICALTILE", "WIN_HORIZONTALTILE", "WIN_PREVWINDOW", "WIN_NEXTWINDOW", "WIN_CLOSE", "WIN_CLOSEALL", "WIN_WINDOWLIST"}},
    };
    for (const auto &b : bars) {
        QToolBar *t = addToolBar(QString::fromUtf8(b.caption));
        t->setObjectName(QString::fromLatin1(b.name));
        for (const char *a : b.actions)
            t->addAction(actions_.value(QString::fromLatin1(a)));
        toolbars_.append(t);
    }
}

void Tfrm_MAIN::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    const QStringList texts = {QStringLiteral("Felhasználó"), QStringLiteral("..."), QStringLiteral("Cég"),
                               QStringLiteral("..."), QStringLiteral("A számfejtés éve"), QString()};
    // Six panels reached by index elsewhere: 1 shows the user name, 3 the company name, 5 the
    // year. The others are fixed labels.
    for (int i = 0; i < texts.size(); ++i) {
        auto *l = new QLabel(texts[i], this);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        if (i == 1)
            l->setStyleSheet(QStringLiteral("font-weight: bold"));
        else if (i == 3)
            l->setStyleSheet(QStringLiteral("font-weight: bold; color: blue"));
        else if (i == 5)
            l->setStyleSheet(QStringLiteral("font-weight: bold; color: red"));
        statusBar()->addWidget(l);
        panels_.append(l);
    }
}

void Tfrm_MAIN::wireOwnHandlers()
{
    // Each setHandler also reruns applyState, so an action becomes enabled once it has a handler,
    // as far as state_ permits.
    setHandler(QStringLiteral("a_EXIT"), [this] { close(); });
    setHandler(QStringLiteral("a_ATJELENTKEZES"), [this] { reLogin(); });
    setHandler(QStringLiteral("a_CEGVALASZTAS"), [this] {
        OpenCompany(nullptr);
        UpdateAnnualMenus();
    });
    setHandler(QStringLiteral("a_EVVALTAS"), [this] { DoYearChange(); });
    setHandler(QStringLiteral("a_ABOUT"), [this] { ShowAboutWindow(this); });
    setHandler(QStringLiteral("a_FELHASZNALOK"), [this] { ShowUsers(dm_.db_MAIN, this); });
    // The toolbar look is applied again after the editor closes, because icon size and theme come
    // from user parameters.
    setHandler(QStringLiteral("a_PARAMETEREK"), [this] {
        ShowParameterEditor(dm_.db_MAIN, AppConfig().User.UserId, AppConfig().User.UserName, this);
        ApplyToolbarLook();
    });
    const auto openProgramFile = [](const QString &file) {
        // The file name is appended straight to ProgramFolder, so that value must end with a
        // separator.
        QDesktopServices::openUrl(QUrl::fromLocalFile(AppConfig().ProgramFolder + file));
    };
    setHandler(QStringLiteral("a_TARTALOM"), [openProgramFile] { openProgramFile(QStringLiteral("db_kezikonyv.pdf")); });
    setHandler(QStringLiteral("a_JOGSZABALYOK"), [openProgramFile] { openProgramFile(QStringLiteral("jogszabaly.chm")); });
    setHandler(QStringLiteral("a_DOCFOLDER"), [] {
        const QString folder = AppConfig().ProgramFolder + QStringLiteral("DBDOC/");
        if (QFileInfo(folder).isDir())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        else
            uiServices().information(QStringLiteral("A dokumentum tár \"%1\" nem található!").arg(folder));
    });
    // Calendar files are named from a prefix and the working year. For example, prefix min and
    // year 2024 give DBDOC/min_2024.pdf under the program folder. A missing file gives a notice
    // instead of an error.
    for (const auto &[action, prefix] : {std::pair{"a_NPT_MUNKAIDONAPTAR", "min"}, std::pair{"a_NPT_TBNAPTAR", "tbn"}}) {
        const QString pre = QString::fromLatin1(prefix);
        setHandler(QString::fromLatin1(action), [pre] {
            const QString file = AppConfig().ProgramFolder + QStringLiteral("DBDOC/%1_%2.pdf").arg(pre).arg(AppConfig().Company.Year);
            if (QFileInfo::exists(file))
                QDesktopServices::openUrl(QUrl::fromLocalFile(file));
            else
                uiServices().information(QStringLiteral("Nem található a naptár!\n%1").arg(file));
        });
    }
    setHandler(QStringLiteral("WIN_CASCADE"), [this] { mdi_->cascadeSubWindows(); });
    setHandler(QStringLiteral("WIN_VERTICALTILE"), [this] { mdi_->tileSubWindows(); });
    setHandler(QStringLiteral("WIN_HORIZONTALTILE"), [this] { mdi_->tileSubWindows(); });
    setHandler(QStringLiteral("WIN_PREVWINDOW"), [this] { mdi_->activatePreviousSubWindow(); });
    setHandler(QStringLiteral("WIN_NEXTWINDOW"), [this] { mdi_->activateNextSubWindow(); });
    setHandler(QStringLiteral("WIN_CLOSE"), [this] {
        if (mdi_->activeSubWindow())
            mdi_->closeActiveSubWindow();
    });
    setHandler(QStringLiteral("WIN_CLOSEALL"), [this] { CloseAllChildren(); });
    // The window-list dock starts hidden. Its list is refilled with every subwindow title each
    // time a subwindow is activated.
    auto *list = new QDockWidget(QStringLiteral("Ablakok listája"), this);
    list->setObjectName(QStringLiteral("tw_WINLIST"));
    auto *box = new QListWidget(list);
    box->setObjectName(QStringLiteral("WindowListbox"));
    list->setWidget(box);
    addDockWidget(Qt::LeftDockWidgetArea, list);
    list->hide();
    connect(mdi_, &QMdiArea::subWindowActivated, box, [this, box] {
        box->clear();
        for (QMdiSubWindow *w : mdi_->subWindowList())
            box->addItem(w->windowTitle());
    });
    // WIN_WINDOWLIST is checkable, and Qt toggles the check before emitting triggered, so the dock
    // follows the new check state.
    setHandler(QStringLiteral("WIN_WINDOWLIST"), [this, list] { list->setVisible(actions_.value(QStringLiteral("WIN_WINDOWLIST"))->isChecked()); });
}

void Tfrm_MAIN::setHandler(const QString &actionName, std::function<void()> handler)
{
    handlers_.insert(actionName, std::move(handler));
    applyState();
}

void Tfrm_MAIN::applyState()
{
    // An action counts as built when it has a handler or is a submenu. Being enabled needs both
    // state_'s permission and built, while visibility comes from state_ alone. For example, a
    // permitted action with no handler stays visible but disabled, and its tooltip gets the
    // not-available note.
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        const QString &name = it.key();
        QAction *a = it.value();
        const bool built = handlers_.contains(name) || menus_.contains(name);
        a->setEnabled(state_.isEnabled(name) && built);
        bool visible = state_.isVisible(name);
        // a_KILEPODOLG is shown only when tbi_KILEPODOLG is visible as well.
        if (name == QStringLiteral("a_KILEPODOLG"))
            visible = visible && state_.isVisible(QStringLiteral("tbi_KILEPODOLG"));
        a->setVisible(visible);
        const QString caption = state_.caption(name);
        a->setText(caption);
        a->setToolTip(built ? caption : caption + QStringLiteral(" - ") + NotAvailableText);
    }
    // Menus from the menu table have no handler, so only state_ decides whether they are enabled
    // and visible.
    for (const MainMenuDef &d : MainMenuDefs()) {
        const QString name = QString::fromLatin1(d.name);
        QAction *a = menus_.value(name)->menuAction();
        a->setEnabled(state_.isEnabled(name));
        a->setVisible(state_.isVisible(name));
    }
}

void Tfrm_MAIN::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // shownOnce_ keeps any later show from starting a second login.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Posted, so the window paints before the login starts.
    QCoreApplication::postEvent(this, new QEvent(LoginEventType));
}

void Tfrm_MAIN::RequestUpdaterStart()
{
    // The updater start is deferred to the event loop, so the caller returns before the program
    // can end.
    QCoreApplication::postEvent(this, new QEvent(UpdateEventType));
}

void Tfrm_MAIN::customEvent(QEvent *event)
{
    if (event->type() == UpdateEventType) {
        // The program ends only when the updater runs: a refused or missing updater leaves the
        // installed program working.
        runGuarded([this] { ExitForUpdate(mainWindowHooks().StartUpdater, [this] { terminate(); }); });
        return;
    }
    if (event->type() != LoginEventType)
        return QMainWindow::customEvent(event);
    // A cancelled or failed first login ends the program.
    runGuarded([this] {
        if (!Login(true))
            terminate();
    });
}

void Tfrm_MAIN::terminate()
{
    // A Terminate hook replaces the normal exit; without one, the event loop exits with code 0.
    if (mainWindowHooks().Terminate) {
        mainWindowHooks().Terminate();
        return;
    }
    QCoreApplication::exit(0);
}

bool Tfrm_MAIN::ensureFirstUserPassword()
{
    // A fresh system's first user has no password yet; he sets one before the first login.
    db::Statement q(*dm_.tr_MAIN, QStringLiteral("select LOGINPSWD from USERS where USERID = 1"));
    q.open();
    // A missing row for user 1, or any stored password, means there is nothing to do; only an
    // empty password leads to the prompt.
    if (!q.fetch() || !q.value(0).toString().isEmpty())
        return true;
    q.close();
    // The hook, when set, replaces the dialog. Cancelling returns false, and Login then stops.
    auto ask = mainWindowHooks().AskNewPassword ? mainWindowHooks().AskNewPassword : AskNewPasswordDialog;
    const std::optional<QString> pw = ask(QStringLiteral("Jelszó megadása (Rendszergazda)"));
    if (!pw)
        return false;
    db::Statement upd(*dm_.tr_MAIN, QStringLiteral("update USERS set LOGINPSWD = :LOGINPSWD where USERID = 1"));
    // Only the hash is stored. commitRetaining keeps the main transaction usable for the
    // statements that follow.
    upd.setParam("LOGINPSWD", HashPassword(*pw));
    upd.execute();
    dm_.tr_MAIN->commitRetaining();
    return true;
}

bool Tfrm_MAIN::Login(bool firstLogin)
{
    MainWindowHooks &hooks = mainWindowHooks();
    // With no company at all, the first-start question comes first. Declining, or a creation that
    // fails, ends Login with false.
    if (dm_.GetCompanyCount() == 0) {
        const bool go = hooks.ShowFirstStart ? hooks.ShowFirstStart()
                                             : uiServices().question(FirstStartText, QStringLiteral("Első indítás"));
        if (!go)
            return false;
        if (hooks.CreateCompany) {
            // CreateCompany runs with user id 1 set for the moment. The user is cleared on both
            // success and exception, so that identity never lasts into the login itself.
            AppConfig().User.SetUserId(1);
            bool created = false;
            try {
                created = hooks.CreateCompany();
            } catch (...) {
                AppConfig().User.Clear();
                throw;
            }
            AppConfig().User.Clear();
            if (!created)
                return false;
        }
    }
    if (!ensureFirstUserPassword())
        return false;
    const QString title = firstLogin ? QStringLiteral("Bejelentkezés") : QStringLiteral("Átjelentkezés");
    panels_[1]->setText(QStringLiteral("..."));
    // Loops back to the login dialog only when opening the company raised the lock message caught
    // below. Any other exception leaves Login.
    for (;;) {
        panels_[1]->clear();
        panels_[3]->setText(QStringLiteral("..."));
        const std::optional<LoginUser> user = hooks.RunLogin ? hooks.RunLogin(title) : ShowLoginDialog(dm_, title);
        if (!user)
            return false;
        AppConfig().User.SetUserId(user->userId);
        AppConfig().User.UserName = user->name;
        // The update check starts at most once per program run, after the first successful login,
        // and only when the user has UPDATE_FIND stored as true.
        if (!updateCheckStarted_) {
            updateCheckStarted_ = true;
            if (hooks.StartUpdateCheck && AppConfig().User.HasParam(QStringLiteral("UPDATE_FIND"))
                && AppConfig().User.GetBoolParam(QStringLiteral("UPDATE_FIND")))
                hooks.StartUpdateCheck();
        }
        ApplyToolbarLook();
        panels_[1]->setText(user->name);
        try {
            OpenCompany(nullptr);
            UpdateAnnualMenus();
            return true;
        } catch (const ber_EXCEPTION &e) {
            // The company was locked by another client's update while it was reconnected.
            if (!e.message().startsWith(QStringLiteral("Nem tud belépni a cég adataiba")))
                throw;
            uiServices().warning(e.message());
        }
    }
}

void Tfrm_MAIN::reLogin()
{
    CloseAllChildren();
    if (!Login(false))
        terminate();
}

void Tfrm_MAIN::ApplyToolbarLook()
{
    // A missing parameter counts as off. WIN_BIGICON picks 24 or 16 pixel icons, and
    // OFFICE_XP_SYTLE picks the flat style; with the default theme the style sheet is emptied.
    const auto on = [](const char *name) {
        const QString n = QString::fromLatin1(name);
        return AppConfig().User.HasParam(n) && AppConfig().User.GetBoolParam(n);
    };
    const int size = on("WIN_BIGICON") ? 24 : 16;
    theme_ = on("OFFICE_XP_SYTLE") ? QStringLiteral("OfficeXP") : QStringLiteral("Default");
    // The flat look: buttons without frames that light up under the mouse.
    const QString style = theme_ == QLatin1String("OfficeXP")
                              ? QStringLiteral("QToolBar { border: none; } QToolButton { border: 1px solid transparent; padding: 2px; }"
                                               "QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }")
                              : QString();
    for (QToolBar *t : toolbars_) {
        t->setIconSize(QSize(size, size));
        t->setStyleSheet(style);
    }
}

void Tfrm_MAIN::CloseAllChildren()
{
    mdi_->closeAllSubWindows();
}

void Tfrm_MAIN::stampLastUse()
{
    // Only a real company (id above 0) is stamped. The stamp feeds the most-recent-first order of
    // firstAssignedCompany.
    if (AppConfig().Company.CompanyId <= 0)
        return;
    db::Statement st(*dm_.tr_MAIN, QStringLiteral("update CEGEK set UTOLSOHASZNALAT = 'now' where CEG_ID = :CEG_ID"));
    st.setParam("CEG_ID", AppConfig().Company.CompanyId);
    st.execute();
    dm_.tr_MAIN->commitRetaining();
}

void Tfrm_MAIN::OpenCompany(const TCompanyConfig *company)
{
    CloseAllChildren();
    TCompanyConfig &current = AppConfig().Company;
    // The company being left is stamped before CompanyId is set to -1, so the panel shows none
    // while choosing.
    stampLastUse();
    current.CompanyId = -1;
    ShowCompanyName();
    const int userId = AppConfig().User.UserId;
    for (;;) {
        if (company) {
            current.CompanyName = company->CompanyName;
            current.DatabaseName = company->DatabaseName;
            current.CompanyId = company->CompanyId;
            current.TaxNumber = company->TaxNumber;
            current.AuthenticatorSeed = company->AuthenticatorSeed;
        } else {
            const bool chosen = mainWindowHooks().SelectCompany ? mainWindowHooks().SelectCompany(userId)
                                                                : firstAssignedCompany(dm_, userId);
            if (!chosen)
                current.CompanyId = -1;
        }
        // An id of 0 or below stops the loop: 0 means nothing is assigned, and -1 means choosing
        // was cancelled.
        if (current.CompanyId <= 0)
            break;
        bool ok = false;
        try {
            dm_.OpenCompanyDatabase();
            ok = true;
        } catch (const ber_EXCEPTION &e) {
            uiServices().error(e.message());
        } catch (const std::exception &e) {
            uiServices().error(QString::fromLocal8Bit(e.what()));
        }
        // The loop ends on a database that opened and passed the version check. Otherwise the
        // error is shown and a new choice is made.
        if (ok && dm_.CheckCompanyDatabaseVersion())
            break;
        // With fewer than two companies there is nothing else to pick, so the loop ends with no
        // company open (-1).
        if (dm_.GetUserCompanyCount(userId) < 2) {
            current.CompanyId = -1;
            break;
        }
    }
    ShowCompanyName();
    // Only 0 gives the no-company message. After a failure (-1) the year panel is still refreshed.
    if (current.CompanyId != 0)
        panels_[5]->setText(QString::number(current.Year));
    else
        uiServices().information(QStringLiteral("A felhasználóhoz nincs cég hozzárendelve!\n"));
    // -1 applies the reduced rights set. 0 and real ids apply the full rights, and only a real id
    // goes on to the pension-registration question.
    if (current.CompanyId < 0) {
        state_.ApplyReducedSet(userId, readRights());
    } else {
        state_.ApplyRights(userId, readRights(), current.CompanyId, current.Year);
        if (current.CompanyId > 0)
            askPensionRegistration();
    }
    state_.ApplyCompanySelectionRules(current.Year);
    applyState();
}

QList<RightRow> Tfrm_MAIN::readRights()
{
    QList<RightRow> rows;
    db::Statement q(*dm_.tr_MAIN, QStringLiteral("select UJ.EXECFUNC, J.ACTIONNAME from USER_JOGOK UJ, JOGOK J "
                                                 "where UJ.USERID = :USER_ID and J.JOG_ID = UJ.JOG_ID"));
    q.setParam("USER_ID", AppConfig().User.UserId);
    q.open();
    // Each row pairs the action name with the raw EXECFUNC value.
    while (q.fetch())
        rows.append({q.value(1).toString(), q.value(0)});
    return rows;
}

void Tfrm_MAIN::ApplyRights()
{
    const TCompanyConfig &c = AppConfig().Company;
    state_.ApplyRights(AppConfig().User.UserId, readRights(), c.CompanyId, c.Year);
    applyState();
}

void Tfrm_MAIN::UpdateYearMenus()
{
    state_.UpdateYearMenus(AppConfig().Company.Year);
    applyState();
}

void Tfrm_MAIN::UpdateAnnualMenus()
{
    state_.UpdateAnnualMenus(AppConfig().Company.Year);
    applyState();
}

void Tfrm_MAIN::ShowCompanyName()
{
    const TCompanyConfig &c = AppConfig().Company;
    panels_[3]->setText(c.CompanyId <= 0 ? QStringLiteral("...") : c.CompanyName);
}

void Tfrm_MAIN::askPensionRegistration()
{
    // Works on the company transaction. It returns without asking when the BERTORZS table does not
    // exist yet, or when no row has an empty APEHBEJELENT.
    db::Transaction &tr = *dm_.tr_FIRM;
    {
        db::Statement t(tr, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'BERTORZS'"));
        t.open();
        if (!t.fetch() || t.value(0).toInt() == 0)
            return; // a company database without wage master data yet
    }
    db::Statement q(tr, QStringLiteral("select count(B.BERTORZS_ID) as APEHBEJELENTCOUNT from BERTORZS B where B.APEHBEJELENT is null"));
    q.open();
    const int empty = q.fetch() ? q.value(0).toInt() : 0;
    q.close();
    if (empty < 1)
        return;
    const bool yes = uiServices().question(QStringLiteral(
        "A 2006.09.01-től érvényes szabályok szerint a minimális járulékalap alatti jövedelmű munkavállalókat és "
        "főfoglalkozású vállalkozókat be lehet jelenteni az adóhatóság felé. Minden személy bértörzsében jelölni kell, "
        "hogy be van-e jelentve (\"Apeh felé jelentve\").\nSzeretné, hogy a VelmoraBÉR most minden személynél beállítsa?"));
    // Only the rows nobody has set yet: a flag a user set is never overwritten.
    db::Statement set(tr, QStringLiteral("update BERTORZS set APEHBEJELENT = :APEHBEJELENT where EV >= 2006 and APEHBEJELENT is null"));
    set.setParam("APEHBEJELENT", yes ? 1 : 0);
    set.execute();
    // Rows still empty after the first update, such as those before 2006, become 0 whatever the
    // answer, so no row stays null. For example, a "yes" sets an empty 2007 row to 1 and an empty
    // 2005 row to 0.
    db::Statement rest(tr, QStringLiteral("update BERTORZS set APEHBEJELENT = 0 where APEHBEJELENT is null"));
    rest.execute();
    tr.commitRetaining();
}

bool Tfrm_MAIN::DoYearChange()
{
    TCompanyConfig &c = AppConfig().Company;
    const uint16_t oldYear = c.Year;
    MainWindowHooks &hooks = mainWindowHooks();
    // The ChangeYear hook sets c.Year itself; only a hook reporting true leads into the database
    // work. Without the hook, nothing changes, and the rules below still run with the current
    // year.
    if (hooks.ChangeYear && hooks.ChangeYear()) {
        CloseAllChildren();
        try {
            db::Transaction &tr = *dm_.tr_FIRM;
            // Only a move forward checks for missing yearly rows. Going back just stores the year.
            if (c.Year > oldYear) {
                db::Statement check(tr, QStringLiteral(
                    "select (select count(*) from DOLGOZOJOGV J where not exists (select 1 from DOLGOZOJOGVEV JE "
                    "where JE.DOLGOZOJOGV_ID = J.DOLGOZOJOGV_ID and JE.EV = :EV)) + (select count(*) from DOLGOZO D "
                    "where not exists (select 1 from DOLGOZOEV DE where DE.DOLGOZO_ID = D.DOLGOZO_ID and DE.EV = :EV)) "
                    "as HIBAK from RDB$DATABASE"));
                check.setParam("EV", int(c.Year));
                check.open();
                // Sum of the two counts: for example, 2 employment records and 1 worker without a
                // row for the new year give 3.
                const int missing = check.fetch() ? check.value(0).toInt() : 0;
                check.close();
                if (missing > 0
                    && uiServices().question(QStringLiteral("Van olyan dolgozó, illetve jogviszony, amelynek nincsenek kitöltve\n"
                                                            "az éves adatai!\nAkarja, hogy átemeljem az előző évi éves adatokat minden személynek?"),
                                             QStringLiteral("Évváltás"))) {
                    bool taxCredit = false;
                    bool eho = true;
                    bool go = true;
                    // Before 2012 the copy goes ahead only when the options hook exists and
                    // confirms. From 2012 it uses the defaults, no tax credit and EHO on.
                    if (c.Year < 2012)
                        go = hooks.AskYearChangeOptions && hooks.AskYearChangeOptions(taxCredit, eho);
                    if (go) {
                        db::Statement sp(tr, QStringLiteral("select OUT_ERRORCODE, OUT_ERRORMSG from SP_FILLYEARFROMPREVYEAR("
                                                            ":IN_YEAR, :IN_ADOJOVAIRAS, :IN_EHOITT, :IN_FELSZABI)"));
                        sp.setParam("IN_YEAR", int(c.Year));
                        sp.setParam("IN_ADOJOVAIRAS", taxCredit ? 1 : 0);
                        sp.setParam("IN_EHOITT", eho ? 1 : 0);
                        sp.setParam("IN_FELSZABI", 1);
                        sp.open();
                        const bool row = sp.fetch();
                        const int code = row ? sp.value(0).toInt() : 0;
                        const QString msg = row ? sp.value(1).toString() : QString();
                        sp.close();
                        // A non-zero code undoes the copy and throws the procedure's message, or a
                        // generic one carrying the code when the message is empty. The catch below
                        // then brings back the old year.
                        if (code != 0) {
                            tr.rollbackRetaining();
                            throw ber_EXCEPTION(msg.isEmpty() ? QStringLiteral("Az éves adatok átemelése nem sikerült (%1).").arg(code) : msg);
                        }
                        tr.commitRetaining();
                    }
                }
            }
            db::Statement upd(tr, QStringLiteral("update CEG set AKTUALISEV = :AKTUALISEV"));
            upd.setParam("AKTUALISEV", int(c.Year));
            upd.execute();
            tr.commitRetaining();
        } catch (...) {
            // The old year stays in effect: nothing of the new one was stored.
            c.Year = oldYear;
            state_.ApplyYearChangeRules(c.Year);
            applyState();
            throw;
        }
        panels_[5]->setText(QString::number(c.Year));
        state_.UpdateYearMenus(c.Year);
        state_.UpdateAnnualMenus(c.Year);
    }
    // The rules run even when the year did not change, so the menus always match the current year.
    // The flat-rate tax days are reloaded only after a real change.
    state_.ApplyYearChangeRules(c.Year);
    applyState();
    if (c.Year == oldYear)
        return false;
    dm_.LoadFlatRateTaxDays();
    return true;
}

void Tfrm_MAIN::closeEvent(QCloseEvent *event)
{
    // Stamps the last use and runs the optional exit backup, each inside runGuarded; the close
    // event is then accepted, and nothing here asks to keep the window open.
    runGuarded([this] {
        stampLastUse();
        if (mainWindowHooks().BackupOnExit)
            mainWindowHooks().BackupOnExit();
    });
    event->accept();
}

} // namespace vb
