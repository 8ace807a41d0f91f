#pragma once
// Backing databases up into a folder and restoring backup files into new databases, through the
// database server's backup and restore services. Neither knows about companies: the main data
// module hands the backup its list and two callbacks, the restore action hands the restore two
// callbacks that register each restored database.
//
// A backup is written to a temporary name beside its target and renamed when the service
// reported completion, so an earlier backup of the same day stays until the new one is whole;
// a database is dropped after its backup only when the backup file was verified by a trial
// restore. A restore only ever creates a new database under a name no file has.

#include "platform/core/random.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vb {

struct TBackUp {
    QString Name;            // at most 50 characters
    QDateTime LastBackup;    // null: never
    QString DatabasePath;    // server-side file path
    QString BackupFile;      // relative to the chosen folder: "Minta_Kft_12/2025_03_07.gbk"
    bool NeedsBackup = false;
};
using TBackUpArray = std::vector<TBackUp>;

using TBeforeBackupEvent = std::function<void(const QString &databasePath, bool &deleteAfterBackup)>;
using TAfterBackupEvent = std::function<void(const QString &databasePath, bool deleted)>;
using TBeforeRestoreEvent = std::function<void(const QString &newFileName, bool &proceed)>;
using TAfterRestoreEvent = std::function<void(const QString &newFileName)>;

// The phase of a verbose output line: its position in the phase list, counted from 1; 0 when
// the line names none.
inline constexpr int BackupPhaseCount = 15;
inline constexpr int RestorePhaseCount = 10;
int BackupPhaseOf(const QString &line);
int RestorePhaseOf(const QString &line);

// "name (yyyy-MM-dd hh:mm:ss)", or "name (Nem volt)" for a database never backed up.
QString BackupEntryText(const TBackUp &item);
// A folder the backup can write into: an absolute path whose parent exists.
bool IsFolderReachable(const QString &folder);

inline const QString CancelledText = QStringLiteral("Megszakítva a felhasználó által!");

// What a run shows while it works; each member may be empty.
struct ServiceRunView {
    std::function<void(const QString &name)> OnItem;          // a new database or file
    std::function<void(const QString &line, int phase)> OnLine;
    std::function<void(int done)> OnItemDone;                  // the total bar
    std::function<bool()> Cancelled;                           // looked at between lines
};

class TIBBackup {
public:
    QString Folder;
    QString ServerHost;
    int Protocol = 3;
    TBackUpArray Items;
    std::vector<bool> Ticked;     // one per item; starts as NeedsBackup
    std::vector<bool> Deleted;    // entries whose database was dropped after the backup
    bool DeleteAfterBackup = false;
    TBeforeBackupEvent BeforeBackup;
    TAfterBackupEvent AfterBackup;
    ServiceRunView View;
    QStringList WrittenFiles;

    void SetItems(TBackUpArray items);
    // The rule of the start button.
    bool CanStart() const;
    // Backs up every ticked entry in order and tells the user how it ended. A service error
    // passes on to the caller after the run's temporary file is removed.
    bool Run();
    // False when the run was cancelled during this database.
    bool BackupOne(size_t index);

private:
    bool cancelled() const { return View.Cancelled && View.Cancelled(); }
    bool verify(const QString &backupFile, const QString &databaseFolder) const;
};

class TIBRestore {
public:
    QString RestoreFolder;
    QString ServerHost;
    QString ProtocolText = QStringLiteral("LOCAL");
    QStringList Files;
    std::vector<bool> Succeeded;
    std::vector<bool> Enabled;
    bool DeleteBackupAfter = false;
    TBeforeRestoreEvent BeforeRestore;
    TAfterRestoreEvent AfterRestore;
    ServiceRunView View;
    RandomSource Random = systemRandom();

    void AddFile(const QString &file);
    // Every ".gbk" and ".fbk" file of the folder and its subfolders.
    void AddFolder(const QString &folder);
    bool CanStart() const;
    bool Run();
    // True when the file was restored into a new database.
    bool RestoreOne(size_t index);

private:
    bool cancelled() const { return View.Cancelled && View.Cancelled(); }
    QString freeFileName() const;
    void dropUnfinished(const QString &fileName, bool existedBefore) const;
};

// The message of a backup file that could not be restored.
QString RestoreFailedText(const QString &backupFile, const QString &error);

} // namespace vb
