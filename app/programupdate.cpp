/*
 * Connects the main window to the update machinery. SearchProgramUpdate runs a caller-supplied
 * search. It reports an exception or an empty result to the user through uiServices, and hands a
 * found record to the offer callback. StartDownloadedUpdater builds the updater's argument with
 * UpdaterParameters and runs the executable in the Downloads subfolder through ExecuteVerified.
 * ReadProgramChanges turns the space-separated lines of a log into rows sorted newest first. The
 * functions share no state.
 */
#include "app/programupdate.h"

#include "app/exec.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace vb {

bool SearchProgramUpdate(const std::function<bool(uint16_t, bool, TUpdateInfoRecord &)> &find, uint16_t year,
                         bool followingYearAllowed, const std::function<bool(const TUpdateInfoRecord &)> &offer)
{
    // Gives false without calling find or telling the user anything, so a search on demand never
    // overlaps a background check.
    if (IsUpdateCheckRunning())
        return false;
    TUpdateInfoRecord info;
    bool found = false;
    try {
        found = find(year, followingYearAllowed, info);
    } catch (const std::exception &e) {
        uiServices().error(QStringLiteral("Hiba a programfrissítés ellenőrzése során!\r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    if (!found) {
        uiServices().information(QStringLiteral("Nem található programfrissítés. Ön már a legfrisseb programverziót használja!"));
        return false;
    }
    // The offer callback's answer is returned as it is, so true here means whatever the dialog
    // reports.
    return offer(info);
}

QString UpdaterParameters(const QString &programFolder)
{
    QString folder = QDir::cleanPath(programFolder);
    // The size guard keeps a lone "/" intact; e.g. "C:/velmora ber/" ends as "C:/velmora ber".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added before a quote. For example, a"b becomes a\"b.
    folder.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("/DIR=\"%1\"").arg(folder);
}

bool StartDownloadedUpdater(const QString &programFolder, const net::CodeCheckSettings &check)
{
    // The Downloads folder is also passed as the working folder of the started updater.
    const QString downloads = QDir(programFolder).filePath(QStringLiteral("Downloads"));
    int exitCode = 0;
    // An empty returned string means the executable passed the check and was started.
    const QString error = ExecuteVerified(exitCode, QDir(downloads).filePath(UpdaterFileName),
                                          UpdaterParameters(programFolder), check, false, downloads);
    if (!error.isEmpty()) {
        uiServices().error(QStringLiteral("A Programfrissítés letöltése nem sikerült!\r\n\r\n%1").arg(error),
                           QStringLiteral("Hiba a letöltés során"));
        return false;
    }
    return true;
}

QList<TProgramChange> ReadProgramChanges(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 fájl nem olvasható: %2").arg(fileName, file.errorString()));
    QList<TProgramChange> rows;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty())
            continue;
        TProgramChange row;
        const int first = line.indexOf(QLatin1Char(' '));
        // Number and Date are cut to 10 characters, and Time is trimmed and cut to 8. "0042
        // 2025.02.03 14:01:22" gives "0042", "2025.02.03", "14:01:22". A line "0040" gives that
        // number and an empty date and time.
        row.Number = (first < 0 ? line : line.left(first)).left(10);
        const QString rest = first < 0 ? QString() : line.mid(first + 1);
        const int second = rest.indexOf(QLatin1Char(' '));
        row.Date = (second < 0 ? rest : rest.left(second)).left(10);
        row.Time = (second < 0 ? QString() : rest.mid(second + 1)).trimmed().left(8);
        rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](const TProgramChange &a, const TProgramChange &b) {
        // All three fields are compared as text, descending, so zero-padded numbers of equal width
        // order numerically, e.g. "0042" before "0041".
        return std::tie(a.Number, a.Date, a.Time) > std::tie(b.Number, b.Date, b.Time);
    });
    return rows;
}

} // namespace vb
