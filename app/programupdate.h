#pragma once
// What the main window does around an update: the search on demand, the start of the downloaded
// updater, and the list of installed updates that the updater keeps in "updates.log".

#include "app/webupdate.h"

#include <QList>
#include <QString>

#include <functional>

namespace vb {

inline const QString UpdaterFileName = QStringLiteral("vbupdate.exe");

// The search on demand. Nothing happens while a background check runs. Errors and "no update"
// are told to the user; a found release goes to `offer` (the update dialog), whose answer is
// returned: true when the user downloaded the release and wants it installed.
bool SearchProgramUpdate(const std::function<bool(uint16_t, bool, TUpdateInfoRecord &)> &find, uint16_t year,
                         bool followingYearAllowed, const std::function<bool(const TUpdateInfoRecord &)> &offer);

// The updater's argument: "/DIR=" and the program folder, without its final separator, quoted.
QString UpdaterParameters(const QString &programFolder);

// Starts "Downloads/vbupdate.exe" of the program folder, without waiting, once its bytes pass
// the check. A refusal is told to the user as a failed download and gives false; on true the
// caller ends the program.
bool StartDownloadedUpdater(const QString &programFolder, const net::CodeCheckSettings &check);

struct TProgramChange {
    QString Number;
    QString Date;
    QString Time;
};

// The lines of "updates.log", newest first (by number, date and time as text, descending);
// ber_EXCEPTION when the file cannot be read.
QList<TProgramChange> ReadProgramChanges(const QString &fileName);

} // namespace vb
