/*
 * Maps the shell's CSIDL folder numbers onto Qt's standard locations and turns a reported system
 * version into the library's Windows numbering. On Windows, GetWindowsVersion fills a version
 * record from Qt and classifies it with WindowsVersionNumber; on any other system it answers 0
 * without looking.
 */
#include "brenvik/qor/qor_system.h"

#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#include <QSysInfo>
#endif

namespace brenvik {

QString GetSpecialFolderPath(int csidl)
{
    switch (csidl) {
    case CSIDL_PROFILE:
        return QDir::homePath();
    case CSIDL_WINDOWS:
#ifdef Q_OS_WIN
        return qEnvironmentVariable("WINDIR");
#else
        return QStringLiteral("/etc");
#endif
    case CSIDL_PERSONAL:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_DESKTOPDIRECTORY:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case CSIDL_APPDATA:
    // Roaming and local application data both map to the generic data location, so they share one
    // folder.
    case CSIDL_LOCAL_APPDATA:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    default:
        return QString();
    }
}

int WindowsVersionNumber(const TqorOSVersionInfo &v)
{
    // The 9x family is told apart by the minor number under major 4. Within minor 10, a second
    // character 'A' in the service-pack text gives 3 instead of 2.
    if (v.Win9x) {
        if (v.Major != 4)
            return 0;
        switch (v.Minor) {
        case 0: return 1;
        case 10: return v.ServicePack.size() > 1 && v.ServicePack[1] == QLatin1Char('A') ? 3 : 2;
        case 90: return 5;
        default: return 0;
        }
    }
    // In the NT family any major version up to 4 gives 4; under major 5, a minor of 2 or more
    // gives 0.
    if (v.Major <= 4)
        return 4;
    if (v.Major == 5)
        return v.Minor == 0 ? 6 : v.Minor == 1 ? 7 : 0;
    // Server editions of 6.x fall through to 0.
    if (v.Major == 6 && v.Workstation) {
        switch (v.Minor) {
        case 0: return 8;
        case 1: return 9;
        case 2: return 10;
        case 3: return 11;
        default: return 0;
        }
    }
    // 10.0 covers two workstation releases told apart by build: build 19045 gives 12, build 22000
    // gives 13.
    if (v.Major == 10 && v.Minor == 0 && v.Workstation)
        return v.Build < 21996 ? 12 : 13;
    return 0;
}

int GetWindowsVersion()
{
#ifdef Q_OS_WIN
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    TqorOSVersionInfo v;
    v.Major = os.majorVersion();
    v.Minor = os.minorVersion();
    v.Build = os.microVersion();
    // Workstation is decided by whether the product name contains "Server"; Win9x is left false
    // here.
    v.Workstation = !QSysInfo::prettyProductName().contains(QLatin1String("Server"));
    return WindowsVersionNumber(v);
#else
    return 0;
#endif
}

} // namespace brenvik
