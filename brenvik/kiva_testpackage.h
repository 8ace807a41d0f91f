#pragma once
// For the tests: a field-definition package "kiva.dat" whose members map every code the yearly
// declarations write to the identifier "F<code>", so a written file reads like its golden file.

#include "brenvik/package/anykdefinitions.h"
#include "brenvik/package/anykpackagesettings.h"

#include <QDir>
#include <QStringList>

namespace brenvik::testsupport {

inline const QString TestPackagePassword = QStringLiteral("Próba-jelszó");

inline const QList<int> &DeclarationCodes()
{
    static const QList<int> codes = {28741, 28751, 28774, 28775, 28776, 28777, 29995, 29072, 29087, 29720, 29712, 29704,
                                     29145, 29086, 29085, 29493, 30032, 30019, 30020, 30021, 30022, 29494, 29059, 28816,
                                     28815, 28814, 28813, 28812, 29141, 29464, 28810, 29465, 29466, 29467, 29486, 29488,
                                     29489, 29490, 29492, 29503};
    return codes;
}

// Writes dir/kiva.dat; `leaveOut` is a code the members do not define.
inline package::TAnykPackageSettings MakeTestPackage(const QDir &dir, int leaveOut = 0)
{
    package::TAnykPackageSettings settings;
    settings.PackageFileName = dir.filePath(QStringLiteral("kiva.dat"));
    settings.PackagePassword = TestPackagePassword;
    for (int year = 2021; year <= 2025; ++year) {
        const QString form = QStringLiteral("%1KIVA").arg(year % 100);
        QStringList lines;
        for (int code : DeclarationCodes())
            if (code != leaveOut)
                lines << QStringLiteral("%1,%2,Mező,N,15,01,1,1,F,F%2").arg(form).arg(code);
        package::TanykDefinitions d;
        d.SetPackagePassword(TestPackagePassword);
        d.LoadDefinitions(lines);
        d.SaveDefinitions(settings.PackageFileName, package::TanykDefinitions::DefinitionFileName(year));
    }
    return settings;
}

} // namespace brenvik::testsupport
