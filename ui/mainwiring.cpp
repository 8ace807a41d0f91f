/*
 * Fills the main window's hook table and its menu-action handlers with calls into the application
 * core: creating and choosing a company, the year change, backup and restore, and the update check
 * and updater start. WireMainWindow holds the window through a QPointer, so callbacks that test it
 * skip their window work once the window is destroyed. It holds the data module by raw pointer, so
 * Tdm_MAIN must outlive every hook and handler. The update server settings are read once during
 * wiring and copied into each update callback. AskNewCompanyName is the default company-data step
 * of a new company, and AssignCompanyToUser links the created company to the logged-in user.
 */
#include "ui/mainwiring.h"

#include "app/appconfig.h"
#include "app/backuprestore.h"
#include "app/changeyear.h"
#include "app/companychooser.h"
#include "app/createcompany.h"
#include "app/dm_main.h"
#include "app/frm_webupdate.h"
#include "app/programupdate.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/statement.h"
#include "platform/settings/registry.h"
#include "ui/frm_cegletrehozas.h"
#include "ui/frm_cegmod.h"
#include "ui/controls/frm_authenticator.h"
#include "ui/frm_cegvalaszt.h"
#include "ui/frm_evvaltas.h"
#include "ui/frm_ibbackup.h"
#include "ui/frm_main.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>

namespace vb {

namespace {

// Handed to every background update thread as its wait in milliseconds.
constexpr int UpdateCheckDelayMs = 500;
const QString RestoreCaption = QStringLiteral("Mentett cég állományok visszatöltése");

TUpdateServerSettings updateServer(const MainWiringOptions &options)
{
    // Settings given in the options take precedence; otherwise they are read from the registry at
    // wiring time, so a caller such as a test can supply a server of its own.
    return options.UpdateServer ? *options.UpdateServer : TUpdateServerSettings::Read(TRegistry());
}

// The update check looks for releases of the working year and allows those of the next one, so
// a clerk who opens the next year in December is offered its release too.
uint16_t updateYear() { return AppConfig().Company.Year; }

} // namespace

// Gives the dialog the found version and its files with their checks. Files download to Downloads
// under the program folder, so "/opt/prog/" gives "/opt/prog/Downloads". Only an accepted dialog
// returns true.
bool ShowUpdateDialog(QWidget *parent, const TUpdateServerSettings &settings, const TUpdateInfoRecord &info)
{
    Tfrm_WEBUPDATE dialog(settings, parent);
    dialog.SetFoundVersion(info.Version);
    dialog.AddFiles(info.Files, info.FileChecks);
    dialog.SetDownloadFolder(QDir(AppConfig().ProgramFolder).filePath(QStringLiteral("Downloads")));
    return dialog.exec() == QDialog::Accepted;
}

bool AskNewCompanyName(Tdm_MAIN &dm)
{
    QString name;
    // Repeats until the trimmed name is 1 to 70 characters long. Cancelling the input returns
    // false before anything is written. Each rejected answer shows a warning and asks again.
    for (;;) {
        if (!uiServices().inputText(QStringLiteral("Új cég"), QStringLiteral("A cég neve"), name))
            return false;
        name = name.trimmed();
        if (!name.isEmpty() && name.size() <= 70)
            break;
        uiServices().warning(QStringLiteral("A cég nevét meg kell adni (legfeljebb 70 karakter)!"));
    }
    // The company row goes into the company database through tr_FIRM, and the name goes into the
    // company list through tr_MAIN. Each write is committed separately with commitRetaining, so
    // both transactions stay open for the data module.
    db::Statement ins(*dm.tr_FIRM, QStringLiteral("insert into CEG (NEV, AKTUALISEV) values (:NEV, :AKTUALISEV)"));
    ins.setParam("NEV", name);
    // A zero working year falls back to the current calendar year.
    ins.setParam("AKTUALISEV", int(AppConfig().Company.Year ? AppConfig().Company.Year : QDate::currentDate().year()));
    ins.execute();
    dm.tr_FIRM->commitRetaining();
    db::Statement upd(*dm.tr_MAIN, QStringLiteral("update CEGEK set CEGNEV = :CEGNEV where CEG_ID = :CEG_ID"));
    upd.setParam("CEGNEV", name);
    upd.setParam("CEG_ID", AppConfig().Company.CompanyId);
    upd.execute();
    dm.tr_MAIN->commitRetaining();
    // Set last, so a caller that shows the company name afterwards sees the saved one.
    AppConfig().Company.CompanyName = name;
    return true;
}

void AssignCompanyToUser(Tdm_MAIN &dm, int userId, int companyId)
{
    // A non-positive id, such as no logged-in user or no open company, does nothing.
    if (userId <= 0 || companyId <= 0)
        return;
    // The insert-select writes a row only when the company exists in CEGEK and the pair is not yet
    // linked. Repeated calls therefore leave a single link.
    db::Statement ins(*dm.tr_MAIN, QStringLiteral("insert into USER_CEG (USERID, CEG_ID) select :USERID, C.CEG_ID from CEGEK C "
                                                  "where C.CEG_ID = :CEG_ID and not exists (select 1 from USER_CEG UC "
                                                  "where UC.USERID = :USERID and UC.CEG_ID = C.CEG_ID)"));
    ins.setParam("USERID", userId);
    ins.setParam("CEG_ID", companyId);
    ins.execute();
    dm.tr_MAIN->commitRetaining();
}

void WireMainWindow(Tfrm_MAIN &main, Tdm_MAIN &dm, const MainWiringOptions &options)
{
    MainWindowHooks &hooks = mainWindowHooks();
    // QPointer becomes null when the window is destroyed; callbacks that run later and test it
    // leave the window alone.
    QPointer<Tfrm_MAIN> window(&main);
    Tdm_MAIN *data = &dm;

    hooks.ShowFirstStart = [window] {
        Tfrm_FIRSTSTART wizard(window);
        return wizard.exec() == QDialog::Accepted;
    };
    // An empty option falls back to asking only for the company's name.
    const std::function<bool()> editCompanyData =
        options.EditCompanyData ? options.EditCompanyData : std::function<bool()>([data] { return AskNewCompanyName(*data); });
    hooks.CreateCompany = [window, data, editCompanyData] {
        CreateCompanySteps steps;
        steps.RunCreateDatabase = [window](const CreateDatabaseJob &job) { return RunCreateDatabaseDialog(job, window); };
        steps.EditCompanyData = editCompanyData;
        steps.CloseChildWindows = [window] {
            if (window)
                window->CloseAllChildren();
        };
        if (!CreateCompany(*data, steps))
            return false;
        // Uses the user and company ids as they stand after CreateCompany, so the new company is
        // listed for the user who created it.
        AssignCompanyToUser(*data, AppConfig().User.UserId, AppConfig().Company.CompanyId);
        return true;
    };
    // Copied, so the hook does not depend on the options object outliving this call.
    const QString firstArgument = options.FirstArgument;
    hooks.SelectCompany = [window, data, firstArgument](int userId) {
        return SelectCompany(*data, userId, firstArgument, CompanyPickerDialog(window));
    };
    hooks.ChangeYear = [window] { return ChangeYearDialog(window); };
    hooks.AskYearChangeOptions = [window](bool &carryTaxCredit, bool &carryHealthContribution) {
        const std::optional<YearCarryOver> carry =
            AskYearChangeOptionsDialog(YearChangeQuestionsFor(AppConfig().Company.Year), window);
        // A cancelled dialog returns false and leaves both output flags untouched.
        if (!carry)
            return false;
        carryTaxCredit = carry->TaxCredit;
        carryHealthContribution = carry->HealthContribution;
        return true;
    };
    hooks.BackupOnExit = [window, data] { data->BackupOnExit(ShowBackupDialog(window)); };

    // Read once here; later changes to the settings do not reach the hooks wired now.
    const TUpdateServerSettings server = updateServer(options);
    hooks.StartUpdateCheck = [window, server] {
        // The thread frees itself; it calls back on this thread only when it found a release.
        new TWebUpdateThread(
            UpdateCheckDelayMs,
            [window, server](TWebUpdateThread *, const TUpdateInfoRecord &info) {
                // The window may be gone by the time the thread reports a release, so it is tested
                // first.
                if (window && ShowUpdateDialog(window, server, info))
                    window->RequestUpdaterStart();
            },
            updateYear(), true, TWebUpdateThread::FinderFor(server));
    };
    // The downloaded updater is compared with UpdaterCheck before it starts; the uitest checks
    // this with a SHA-256 of the updater's bytes.
    hooks.StartUpdater = [server] { return StartDownloadedUpdater(AppConfig().ProgramFolder, server.UpdaterCheck); };

    main.setHandler(QStringLiteral("a_NEWCEG"), [window, &hooks] {
        window->ShowCompanyName();
        // hooks refers to the process-wide table, so capturing it by reference stays valid after
        // this function returns. The scope guard reapplies the rights on every way out of the
        // handler, including an exception from company creation.
        auto rights = qScopeGuard([window] {
            if (window)
                window->ApplyRights();
        });
        if (hooks.CreateCompany && hooks.CreateCompany())
            window->ShowCompanyName();
    });
    main.setHandler(QStringLiteral("a_CEGADATOK"), [window, data] {
        if (EditCompanyData(*data) && window)
            window->ShowCompanyName();
    });
    main.setHandler(QStringLiteral("a_AUTHENTICATOR"), [window] {
        // A seed made only of spaces counts as no seed.
        const QString seed = AppConfig().Company.AuthenticatorSeed.trimmed();
        if (!seed.isEmpty()) {
            ShowAuthenticator(seed, QStringLiteral("Ügyfélkapu+ autentikációs token"), AppConfig().Company.CompanyName,
                              window);
            return;
        }
        const QString caption = QStringLiteral("VelmorabÉR autentikátor");
        const QString text = QStringLiteral("Az autentikátor használatához előbb be kell állítania a cégadatok/NAV OSZ "
                                            "fülön az ügyfélkapu+ QR kód szöveges értékét!");
        // If the company-data action is missing or disabled for this user, only an error is shown.
        // Otherwise the user is asked whether to open it.
        QAction *companyData = window ? window->action(QStringLiteral("a_CEGADATOK")) : nullptr;
        if (!companyData || !companyData->isEnabled()) {
            uiServices().error(text, caption);
            return;
        }
        if (uiServices().question(text + QStringLiteral("\nMegnyissam a beállítást?"), caption)) {
            // Requested before the trigger, so the company data dialog opens on the tab that holds
            // the seed.
            Tfrm_CEGMOD::RequestNavTab();
            companyData->trigger();
        }
    });
    main.setHandler(QStringLiteral("a_BACKUP"), [window, data] { data->BackupCompanies(ShowBackupDialog(window)); });
    main.setHandler(QStringLiteral("a_RESTORE"), [window, data] {
        TIBRestore restore;
        // The data module fills the restore job before the dialog shows it; the dialog starts at
        // the last backup folder.
        data->PrepareRestore(restore);
        ShowRestoreDialog(restore, RestoreCaption, Tdm_MAIN::LastBackupFolder(), window);
    });
    main.setHandler(QStringLiteral("a_FINDUPDATE"), [window, server] {
        // Returns once the search and any dialog for a found release are finished. Only a download
        // the user confirmed requests the updater start.
        const bool install = SearchProgramUpdate(TWebUpdateThread::FinderFor(server), updateYear(), true,
                                                 [window, server](const TUpdateInfoRecord &info) {
                                                     return ShowUpdateDialog(window, server, info);
                                                 });
        if (install)
            window->RequestUpdaterStart();
    });
}

} // namespace vb
