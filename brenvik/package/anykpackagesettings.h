#pragma once

#include <QString>

class QSettings;

namespace brenvik::package {

// Where the field-definition package is and what its password is. Both are settings of the
// calculator (see README.md in this folder); the password is never built into the program.
struct TAnykPackageSettings
{
    static constexpr const char *PackageFileKey = "Definitions/PackageFile";
    static constexpr const char *PackagePasswordKey = "Definitions/PackagePassword";
    static constexpr const char *DefaultPackageFile = "kiva.dat";

    QString PackageFileName;     // absolute
    QString PackagePassword;

    // A relative package file is taken from the program's folder.
    static TAnykPackageSettings Load(const QSettings &settings, const QString &programDir);
};

} // namespace brenvik::package
