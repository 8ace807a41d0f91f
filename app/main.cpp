#include "app/appconfig.h"
#include "app/bertools.h"
#include "app/dm_main.h"
#include "app/exceptionhandler.h"
#include "app/frm_jcxexceptions.h"
#include "app/userparameters.h"
#include "app/velmoraapplication.h"
#include "ui/qtuiservices.h"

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
    InstallExceptionHandlerWindows(handler);
    handler.SetExtendedInfo(QStringLiteral("Program version"), ProgramVersion());

    QApplication::setApplicationDisplayName(QStringLiteral("VelmoraBÉR"));
    QApplication::setApplicationName(QStringLiteral("VelmoraBÉR"));
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));

    QtUiServices ui;
    UiServicesScope uiScope(ui);

    Tdm_MAIN dm;
    try {
        if (Tdm_MAIN::IniFileName().isEmpty()) {
            const QString ini = Tdm_MAIN::WriteDefaultIni();
            std::printf("Új beállítófájl: %s\n", qPrintable(ini));
        }
        dm.Create(CmdLineSwitchPresent(QStringLiteral("/CLEARUPDATES")));
    } catch (...) {
        handler.HandleException(nullptr, std::current_exception());
        return 1;
    }
    if (!dm.CheckMainDatabaseVersion())
        return 1;

    // The main window takes over from here; until it is part of the program the start-up
    // ends after the system database is ready.
    const int companies = dm.GetCompanyCount();
    if (companies == 0)
        std::printf("A rendszer adatbázis (%s) kész; még nincs cég a rendszerben.\n", qPrintable(dm.SystemDatabasePath()));
    else
        std::printf("A rendszer adatbázis (%s) kész; cégek száma: %d.\n", qPrintable(dm.SystemDatabasePath()), companies);
    SaveUserParameters();
    return 0;
}
