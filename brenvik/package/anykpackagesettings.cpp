/*
 * Works out from QSettings where the definition package lies and what its password is; a relative
 * or missing file name is taken against the program folder.
 */
#include "brenvik/package/anykpackagesettings.h"

#include <QDir>
#include <QSettings>

namespace brenvik::package {

TAnykPackageSettings TAnykPackageSettings::Load(const QSettings &settings, const QString &programDir)
{
    TAnykPackageSettings result;
    const QString file =
        settings.value(QLatin1String(PackageFileKey), QLatin1String(DefaultPackageFile)).toString().trimmed();
    // A value that is blank after trimming falls back to kiva.dat; cleanPath folds ./ and ../, so
    // adat/../kiva.dat under /opt/brenvik gives /opt/brenvik/kiva.dat.
    result.PackageFileName = QDir::cleanPath(QDir(programDir).absoluteFilePath(
        file.isEmpty() ? QString::fromLatin1(DefaultPackageFile) : file));
    result.PackagePassword = settings.value(QLatin1String(PackagePasswordKey)).toString();
    return result;
}

} // namespace brenvik::package
