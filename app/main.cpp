/*
 * Starts the program. It sets up exception logging and reporting, the application names and the
 * Hungarian locale, then installs the UI services and a reader for user parameters. It then
 * creates the data module and checks the main database's version. A failure in either ends the
 * program with exit code 1. Otherwise the wired main window runs the event loop, and the user
 * parameters are saved after that window is destroyed.
 */
#include "app/appconfig.h"
#include "app/bertools.h"
#include "app/dm_main.h"
#include "app/exceptionhandler.h"
#include "app/frm_jcxexceptions.h"
#include "app/userparameters.h"
#include "app/velmoraapplication.h"
#include "ui/frm_cegmod.h"
#include "ui/frm_main.h"
#include "ui/mainwiring.h"
#include "payroll/pdfwriter/berpdfexport.h"
#include "ui/packtexts.h"
#include "ui/qtuiservices.h"
#include "ui/uierrors.h"
#include "ui/useroptions.h"

#include <QLocale>
#include <cstdio>

using namespace vb;

int main(int argc, char **argv)
{
    TVelmoraApplication app(argc, argv);

    TjcxExceptionHandler &handler = ExceptionHandler();
    handler.LogFileName = DefaultLogFileName(QCoreApplication::applicationFilePath());
    handler.LogToFile = true;
    handler.PlainExceptionClasses = {QStringLiteral("BER_EXCEPTION"), QStringLiteral("EREQUIREDEXCEPTION"),
                                     QStringLiteral("EEDITINVALIDINPUT"), QStringLiteral("EEDITVALIDATIONERROR")};
    handler.OnFilterException = OnStoredProcException;
    InstallExceptionHandlerWindows(handler);
    handler.SetExtendedInfo(QStringLiteral("Program version"), ProgramVersion());

    QApplication::setApplicationDisplayName(QStringLiteral("VelmoraBÉR"));
    QApplication::setApplicationName(QStringLiteral("VelmoraBÉR"));
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));

    InstallPackTexts();
    registerPdfExportFilter();

    QtUiServices ui;
    // Declared before the data module and the main window, so by C++ destruction order it outlives
    // both.
    UiServicesScope uiScope(ui);
    installExceptionReporter([](std::exception_ptr e) { ExceptionHandler().HandleException(nullptr, e); });
    // Before the first login no user has parameters yet: the windows then use their defaults.
    installUserParamReader([](const QString &name) {
        const TUserConfig &user = AppConfig().User;
        return user.HasParam(name) ? user.GetParam(name).toString() : QString();
    });

    Tdm_MAIN dm;
    try {
        // When there is no ini file yet, a default one is written and its path is printed before
        // the data module is created.
        if (Tdm_MAIN::IniFileName().isEmpty()) {
            const QString ini = Tdm_MAIN::WriteDefaultIni();
            std::printf("Új beállítófájl: %s\n", qPrintable(ini));
        }
        // Whether the /CLEARUPDATES switch is on the command line is passed on to Create.
        dm.Create(CmdLineSwitchPresent(QStringLiteral("/CLEARUPDATES")));
    } catch (...) {
        handler.HandleException(nullptr, std::current_exception());
        return 1;
    }
    if (!dm.CheckMainDatabaseVersion())
        return 1;

    int exitCode = 0;
    {
        Tfrm_MAIN main(dm);
        InstallHelysegChooser();
        MainWiringOptions wiring;
        // QStringList::value gives an empty string when there is no first argument.
        wiring.FirstArgument = QCoreApplication::arguments().value(1);
        wiring.EditCompanyData = [&dm] { return EditCompanyData(dm); };
        WireMainWindow(main, dm, wiring);
        main.show();
        exitCode = app.exec();
    }
    SaveUserParameters();
    return exitCode;
}
