#pragma once
// The MDI frame of the program: its action list built from the command table, the menus and
// toolbars, the status bar, and the start-up work that runs the first time it is shown (first
// start, login loop, company selection, rights and year menus). The rules of which action is
// enabled live in TMainMenuState; the window only copies them onto its actions.

#include "ui/mainmenustate.h"
#include "ui/userlogin.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <optional>

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace vb {

class Tdm_MAIN;
class TCompanyConfig;

// The pieces of other modules the main window calls; the module that builds a piece installs it.
// A piece left empty takes the fallback its comment names.
struct MainWindowHooks {
    // The first-start greeting; empty: a question with its text.
    std::function<bool()> ShowFirstStart;
    // The creation of the first or a new company; empty: the start goes on without a company.
    std::function<bool()> CreateCompany;
    // The company chooser for the user; empty: the first company assigned to him.
    std::function<bool(int userId)> SelectCompany;
    // The working-year choice and the carry-over options of the year change.
    std::function<bool()> ChangeYear;
    std::function<bool(bool &carryTaxCredit, bool &carryHealthContribution)> AskYearChangeOptions;
    // The background program-update check, started at most once per run.
    std::function<void()> StartUpdateCheck;
    std::function<void()> BackupOnExit;
    // The login dialog; empty: ShowLoginDialog.
    std::function<std::optional<LoginUser>(const QString &title)> RunLogin;
    // Asks a new password twice (masked); nothing when cancelled.
    std::function<std::optional<QString>(const QString &caption)> AskNewPassword;
    // Starts the downloaded updater once it passed its check; true when it runs. The program
    // ends only after that.
    std::function<bool()> StartUpdater;
    // Ends the program at once; empty: leaves the message loop.
    std::function<void()> Terminate;
};
MainWindowHooks &mainWindowHooks();

// The end of the run for an installed update: the program ends only when the updater was started
// and passed its check; otherwise the user was told why and the program goes on. True when the
// program was told to end.
bool ExitForUpdate(const std::function<bool()> &startUpdater, const std::function<void()> &endProgram);

class Tfrm_MAIN : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_MAIN(Tdm_MAIN &dm, QWidget *parent = nullptr);
    ~Tfrm_MAIN() override;

    QAction *action(const QString &name) const { return actions_.value(name); }
    QMenu *menu(const QString &name) const { return menus_.value(name); }
    QToolBar *toolbar(const QString &name) const;
    QLabel *panel(int i) const { return panels_.at(i); }
    QMdiArea *mdi() const { return mdi_; }
    const TMainMenuState &menuState() const { return state_; }

    // The module's entry for an action; wiring one enables the action as the rights allow.
    void setHandler(const QString &actionName, std::function<void()> handler);
    bool hasHandler(const QString &actionName) const { return handlers_.contains(actionName); }

    // The login loop; false when the program must end.
    bool Login(bool firstLogin);
    // Closes every child, lets the user choose a company (or takes the given one), opens it and
    // applies rights and menus.
    void OpenCompany(const TCompanyConfig *company);
    bool DoYearChange();
    void ApplyRights();
    void UpdateYearMenus();
    void UpdateAnnualMenus();
    void ShowCompanyName();
    void CloseAllChildren();
    // The user accepted a downloaded update: the updater starts once the window's messages ran.
    void RequestUpdaterStart();
    // Toolbar images 24x24 with the user parameter "WIN_BIGICON", else 16x16; the toolbar look
    // "OfficeXP" with "OFFICE_XP_SYTLE", else "Default". Run after login and after the
    // parameter editor.
    void ApplyToolbarLook();
    QString ToolbarTheme() const { return theme_; }

    static constexpr int LoginMessage = 1147;
    static constexpr int UpdateMessage = 1150;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void buildStatusBar();
    void wireOwnHandlers();
    void applyState();
    QList<RightRow> readRights();
    void askPensionRegistration();
    void stampLastUse();
    void terminate();
    bool ensureFirstUserPassword();
    void reLogin();

    Tdm_MAIN &dm_;
    TMainMenuState state_;
    QHash<QString, QAction *> actions_;
    QHash<QString, QMenu *> menus_;
    QHash<QString, std::function<void()>> handlers_;
    QList<QToolBar *> toolbars_;
    QList<QLabel *> panels_;
    QMdiArea *mdi_;
    bool shownOnce_ = false;
    bool updateCheckStarted_ = false;
    QString theme_ = QStringLiteral("Default");
};

} // namespace vb
