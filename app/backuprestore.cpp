/*
 * Drives the database server's backup and restore services over lists of databases and backup
 * files, reporting progress through the optional ServiceRunView callbacks. Both runs read error
 * lines and phase numbers from each verbose output line, and ask Cancelled after every line,
 * stopping the service when it answers true. TIBBackup writes each ticked database to a ".part"
 * file and renames it only after a clean run, then may verify it by a trial restore and drop the
 * database. TIBRestore restores each enabled file under a fresh random name and drops what a
 * failed attempt left.
 */
#include "app/backuprestore.h"

#include "app/appconfig.h"
#include "app/bertools.h"
#include "platform/core/uiservices.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/services.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace vb {

namespace {

// Position plus one is the phase number; the 15 backup entries match BackupPhaseCount and the 10
// restore entries match RestorePhaseCount, whose last entry RestoreOne requires to be seen.
const QStringList BackupPhases{
    "writing domain", "writing shadow files", "writing tables", "writing functions", "writing types",
    "writing filters", "writing id generators", "writing stored procedures", "writing exceptions",
    "writing character sets", "writing collations", "writing triggers", "writing trigger messages",
    "writing constraint", "backup completed"};
const QStringList RestorePhases{
    "restoring domain", "restoring table", "restoring function", "restoring id generator",
    "restoring stored procedure", "restoring exception", "restoring data for table", "restoring trigger",
    "restoring privilege", "finishing,"};

int phaseOf(const QStringList &phases, const QString &line)
{
    // Plain substring search, first entry wins; "restoring data for table X" misses "restoring
    // table" and hits entry 7.
    for (int i = 0; i < phases.size(); ++i)
        if (line.contains(phases[i]))
            return i + 1;
    return 0;
}

db::ServiceLogin serviceLogin(const QString &host, bool local)
{
    // A local connection passes no host; the credentials are the administrator pair from the
    // program settings.
    return db::ServiceLogin{local ? QString() : host, AppConfig().DatabaseAdminUser, AppConfig().DatabaseAdminPassword};
}

db::ConnectionParams adminParams(const QString &database)
{
    db::ConnectionParams p;
    p.database = database;
    p.user = AppConfig().DatabaseAdminUser;
    p.password = AppConfig().DatabaseAdminPassword;
    return p;
}

QString folderOf(const QString &path)
{
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

QString fileOf(const QString &path)
{
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    // Without a separator cut is -1 and the whole path is returned.
    return path.mid(cut + 1);
}

QString joinPath(QString folder, const QString &relative)
{
    // Example: "/bk" and "A_1\2025_03_07.gbk" become "/bk/A_1/2025_03_07.gbk".
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    QString rel = relative;
    rel.replace(u'\\', u'/');
    return QDir::cleanPath(folder + rel);
}

// The services report some failures only as a line of their output, the run itself ending
// normally ("gbak: ERROR: …", "ERROR: Backup incomplete").
bool isErrorLine(const QString &line)
{
    // The word boundary keeps text such as "XERROR:" from matching; the match is case-sensitive.
    static const QRegularExpression error(QStringLiteral("\\bERROR:"));
    return error.match(line).hasMatch();
}

} // namespace

int BackupPhaseOf(const QString &line) { return phaseOf(BackupPhases, line); }
int RestorePhaseOf(const QString &line) { return phaseOf(RestorePhases, line); }

QString BackupEntryText(const TBackUp &item)
{
    return item.Name + QStringLiteral(" (")
           + (item.LastBackup.isValid() ? item.LastBackup.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("Nem volt"))
           + u')';
}

bool IsFolderReachable(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    const QFileInfo info(QDir::cleanPath(folder));
    // Accepts a folder that does not exist yet when its parent does.
    return info.isDir() || QFileInfo(info.absolutePath()).isDir();
}

QString RestoreFailedText(const QString &backupFile, const QString &error)
{
    return QStringLiteral("Az adatbázist (") + backupFile + QStringLiteral(") nem sikerült visszaállítani!\r\nHibaüzenet:\r\n") + error;
}

// ---- backup ----

void TIBBackup::SetItems(TBackUpArray items)
{
    Items = std::move(items);
    // Both flag vectors are rebuilt to the new size, so no earlier Deleted mark carries over.
    Ticked.assign(Items.size(), false);
    Deleted.assign(Items.size(), false);
    for (size_t i = 0; i < Items.size(); ++i)
        Ticked[i] = Items[i].NeedsBackup;
}

bool TIBBackup::CanStart() const
{
    if (Folder.trimmed().isEmpty())
        return false;
    // At least one entry must be ticked and not already dropped.
    for (size_t i = 0; i < Ticked.size(); ++i)
        if (Ticked[i] && !Deleted[i])
            return true;
    return false;
}

bool TIBBackup::Run()
{
    WrittenFiles.clear();
    int done = 0;
    bool wasCancelled = false;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (!Ticked[i] || Deleted[i])
            continue;
        // Cancellation is checked before each database; a service error thrown by BackupOne leaves
        // the loop and Run without the closing message.
        if (cancelled()) {
            wasCancelled = true;
            break;
        }
        if (!BackupOne(i)) {
            wasCancelled = true;
            break;
        }
        // Counts only finished databases; skipped entries do not move the bar.
        if (View.OnItemDone)
            View.OnItemDone(++done);
    }
    uiServices().information(wasCancelled ? CancelledText : QStringLiteral("A mentés befejeződött."));
    return !wasCancelled;
}

bool TIBBackup::BackupOne(size_t index)
{
    const TBackUp &item = Items[index];
    // A local copy, so BeforeBackup can change it for this database only.
    bool deleteAfter = DeleteAfterBackup;
    if (View.OnItem)
        View.OnItem(item.Name);
    // An empty host means local whatever Protocol says.
    const bool local = Protocol == db::ProtocolLocal || ServerHost.isEmpty();
    const QString target = joinPath(Folder, item.BackupFile);
    // Creates the per-database subfolder named in BackupFile.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The service writes beside the target; an earlier file of the same name is replaced only
    // by a complete one.
    const QString partial = target + QStringLiteral(".part");
    // Removes a partial file left by an earlier broken run.
    QFile::remove(partial);
    // Recorded in quotes before the service runs.
    WrittenFiles << u'"' + target + u'"';
    if (BeforeBackup)
        BeforeBackup(item.DatabasePath, deleteAfter);

    db::ServiceResult result;
    QStringList errors;
    try {
        // Returning false from the line callback asks the service to stop.
        result = db::BackupDatabase(serviceLogin(ServerHost, local), item.DatabasePath, partial, [&](const QString &line) {
            if (isErrorLine(line))
                errors << line.trimmed();
            if (View.OnLine)
                View.OnLine(line, BackupPhaseOf(line));
            return !cancelled();
        });
        // The service can end normally yet print error lines; they become a DbError, and the catch
        // removes the partial file before passing it on.
        if (!errors.isEmpty())
            throw db::DbError(QStringLiteral("A(z) \"%1\" mentése nem sikerült!\r\n").arg(item.Name) + errors.join(QStringLiteral("\r\n")));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (result == db::ServiceResult::Cancelled) {
        QFile::remove(partial);
        return false;
    }
    // An empty result or a failed rename is an error; the earlier file under the target name is
    // touched only by this rename.
    if (QFileInfo(partial).size() <= 0 || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        throw db::DbError(QStringLiteral("A(z) %1 mentés nem készült el.").arg(target));
    }
    // Unticked so a repeated Run does not back it up again.
    Ticked[index] = false;

    bool deleted = false;
    if (deleteAfter) {
        // For a remote server the trial restore goes into the database's own folder.
        if (!verify(target, folderOf(item.DatabasePath))) {
            uiServices().warning(QStringLiteral("A(z) \"%1\" mentése nem ellenőrizhető, ezért az adatbázis nem törölhető!").arg(item.Name));
        } else {
            QString refusal;
            const QString connection = db::BuildDatabasePath(ServerHost, folderOf(item.DatabasePath), fileOf(item.DatabasePath),
                                                             uint8_t(local ? db::ProtocolLocal : Protocol));
            // When the drop is refused, DropDatabase fills the text shown as a warning.
            deleted = db::DropDatabase(item.Name, adminParams(connection), &refusal);
            if (!deleted)
                uiServices().warning(refusal);
        }
    }
    if (AfterBackup)
        AfterBackup(item.DatabasePath, deleted);
    // Dropped entries no longer count for CanStart or Run.
    Deleted[index] = deleted;
    return true;
}

// A backup is trusted for a drop only when it restores: a trial restore into a database that
// is removed at once.
bool TIBBackup::verify(const QString &backupFile, const QString &databaseFolder) const
{
    const bool local = Protocol == db::ProtocolLocal || ServerHost.isEmpty();
    try {
        if (local) {
            // The temporary directory and the trial file in it are removed when dir goes out of
            // scope.
            QTemporaryDir dir;
            const QString trial = dir.filePath(QStringLiteral("verify.gdb"));
            return db::RestoreDatabase(serviceLogin(ServerHost, true), backupFile, trial, {}) == db::ServiceResult::Completed
                   && QFileInfo(trial).size() > 0;
        }
        // Remotely the trial gets a random "chk_" name beside the database and is dropped through
        // an administrator connection after the restore.
        const QString trial = databaseFolder + RandomFileName(QStringLiteral("chk_"), QStringLiteral("gdb"));
        const bool ok = db::RestoreDatabase(serviceLogin(ServerHost, false), backupFile, trial, {}) == db::ServiceResult::Completed;
        db::Connection c;
        c.connect(adminParams(db::BuildDatabasePath(ServerHost, databaseFolder, fileOf(trial), uint8_t(Protocol))));
        c.dropDatabase();
        return ok;
    } catch (const std::exception &) {
        // Any failure, of restore or drop, counts as not verified.
        return false;
    }
}

// ---- restore ----

void TIBRestore::AddFile(const QString &file)
{
    // Files, Succeeded and Enabled are kept parallel, one entry per file.
    Files << file;
    Succeeded.push_back(false);
    Enabled.push_back(true);
}

void TIBRestore::AddFolder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString lower = QFileInfo(f).fileName().toLower();
        // Case-insensitive substring test on the file name, so "a.GBK" and "a.gbk.old" both match.
        if (lower.contains(QLatin1String(".gbk")) || lower.contains(QLatin1String(".fbk")))
            found << f;
    }
    // Sorted full paths fix the restore order.
    found.sort();
    for (const QString &f : found)
        AddFile(f);
}

bool TIBRestore::CanStart() const { return !RestoreFolder.trimmed().isEmpty() && !Files.isEmpty(); }

bool TIBRestore::Run()
{
    int done = 0;
    bool wasCancelled = false;
    // Results of a previous run are reset; a disabled file stays false.
    Succeeded.assign(size_t(Files.size()), false);
    for (size_t i = 0; i < size_t(Files.size()); ++i) {
        if (!Enabled[i])
            continue;
        if (cancelled()) {
            wasCancelled = true;
            break;
        }
        Succeeded[i] = RestoreOne(i);
        // With DeleteBackupAfter a file is disabled after its attempt, whether it succeeded or
        // not, so a rerun skips it.
        if (DeleteBackupAfter)
            Enabled[i] = false;
        if (View.OnItemDone)
            View.OnItemDone(++done);
        // Checked again after each file, so a cancel during the last file is reported.
        if (cancelled()) {
            wasCancelled = true;
            break;
        }
    }
    uiServices().information(wasCancelled ? CancelledText : QStringLiteral("Az adatbázisok visszatöltése befejeződött."));
    return !wasCancelled;
}

QString TIBRestore::freeFileName() const
{
    const bool local = db::ProtocolFromName(ProtocolText) == db::ProtocolLocal || ServerHost.isEmpty();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = RandomFileName(QStringLiteral("db_"), QStringLiteral("gdb"), Random);
        // Only a local folder can be checked for an existing file; a remote name is taken at the
        // first try.
        if (!local || !QFileInfo::exists(joinPath(RestoreFolder, name)))
            return name;
    }
    // After 1000 taken names the restore of this file is refused.
    throw db::DbError(QStringLiteral("Nem található szabad adatbázis név a visszatöltés helyén!"));
}

void TIBRestore::dropUnfinished(const QString &fileName, bool existedBefore) const
{
    // A file that was there before the restore is never dropped.
    if (existedBefore)
        return;
    const uint8_t protocol = db::ProtocolFromName(ProtocolText);
    const bool local = protocol == db::ProtocolLocal || ServerHost.isEmpty();
    const QString path = joinPath(RestoreFolder, fileName);
    if (local && !QFileInfo::exists(path))
        return;
    try {
        db::Connection c;
        // Dropped through an administrator connection; when that fails, a local file is deleted
        // directly.
        c.connect(adminParams(local ? path : db::BuildDatabasePath(ServerHost, RestoreFolder, fileName, protocol)));
        c.dropDatabase();
    } catch (const std::exception &) {
        if (local)
            QFile::remove(path);
    }
}

bool TIBRestore::RestoreOne(size_t index)
{
    const QString backup = Files[int(index)];
    if (View.OnItem)
        View.OnItem(backup);
    const QString fileName = freeFileName();
    bool proceed = true;
    // BeforeRestore may set proceed to false to skip this file.
    if (BeforeRestore)
        BeforeRestore(fileName, proceed);
    if (!proceed)
        return false;
    const uint8_t protocol = db::ProtocolFromName(ProtocolText);
    const bool local = protocol == db::ProtocolLocal || ServerHost.isEmpty();
    // A remote target is a server-side path joined by hand with '/', not cleaned as a local path.
    const QString target = local ? joinPath(RestoreFolder, fileName)
                                 : (RestoreFolder.endsWith(u'/') || RestoreFolder.endsWith(u'\\') ? RestoreFolder : RestoreFolder + u'/') + fileName;
    // Only a local target can be checked; remotely it counts as new.
    const bool existedBefore = local && QFileInfo::exists(target);
    try {
        QStringList errors;
        int lastPhase = 0;
        QString lastLine;
        // Each line adds to the error list, the latest phase and the last non-empty line, which
        // explains an unfinished run.
        const db::ServiceResult r = db::RestoreDatabase(serviceLogin(ServerHost, local), backup, target, [&](const QString &line) {
            if (isErrorLine(line))
                errors << line.trimmed();
            if (const int phase = RestorePhaseOf(line))
                lastPhase = phase;
            if (!line.trimmed().isEmpty())
                lastLine = line.trimmed();
            if (View.OnLine)
                View.OnLine(line, RestorePhaseOf(line));
            return !cancelled();
        });
        // A cancel drops the partial database and shows no error.
        if (r == db::ServiceResult::Cancelled) {
            dropUnfinished(fileName, existedBefore);
            return false;
        }
        if (!errors.isEmpty())
            throw db::DbError(errors.join(QStringLiteral("\r\n")));
        // A truncated backup file can end the service quietly before the last phase.
        if (lastPhase != RestorePhaseCount)
            throw db::DbError(QStringLiteral("A visszatöltés nem fejeződött be: ") + lastLine);
        // A restore that stopped early can still leave a database behind; only one that opens counts.
        db::Connection check;
        check.connect(adminParams(local ? target : db::BuildDatabasePath(ServerHost, RestoreFolder, fileName, protocol)));
    } catch (const db::DbError &e) {
        dropUnfinished(fileName, existedBefore);
        uiServices().error(RestoreFailedText(backup, e.text()));
        return false;
    }
    // The backup file is deleted only after a successful restore.
    if (DeleteBackupAfter && QFileInfo::exists(backup))
        QFile::remove(backup);
    // AfterRestore gets the bare file name of the new database.
    if (AfterRestore)
        AfterRestore(fileName);
    return true;
}

} // namespace vb
