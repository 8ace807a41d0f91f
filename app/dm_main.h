#pragma once
// The main data module: lives for the whole run. It reads the ini file, holds the connection to
// the system database (users, rights, parameters, the company list), the connection of the open
// company and one for restores, copies the company row into the company settings whenever the
// company database connects, and checks the versions of both.
//
// The ini file "velmoraber.ini" is looked for, in this order: the file named by the environment
// variable VELMORABER_INI; beside the program; "VelmoraBER/velmoraber.ini" in the user's
// configuration folder (~/.config); /etc/velmoraber/velmoraber.ini.

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include "app/backuprestore.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace vb {

struct ConnectionSettings {
    QString Host;
    uint8_t Protocol = 255;
    QString SystemDbFolder;
    QString CompanyDbFolder;
    QString ScriptFolder;
};

class Tdm_MAIN {
public:
    Tdm_MAIN();
    ~Tdm_MAIN();

    // The ini file in use; empty when none of the places holds one.
    static QString IniFileName();
    // The place a first start writes the ini to.
    static QString DefaultIniFileName();
    // A new ini for this user: the embedded engine, the databases under the user's data
    // folder, the update archive's password of the build. Readable by its owner only.
    static QString WriteDefaultIni();

    // Reads the ini ("A(z) %s fájl nem található!" when there is none).
    void ReadIni();
    // The whole creation: ini, required versions, the system database (created from the update
    // archive when it is a local file that does not exist yet), "/CLEARUPDATES", the version
    // line of the error report. Throws what fails.
    void Create(bool clearUpdates);

    ConnectionSettings Settings;

    db::Connection db_MAIN;
    std::unique_ptr<db::Transaction> tr_MAIN;
    db::Connection db_FIRM;
    std::unique_ptr<db::Transaction> tr_FIRM;

    QString SystemDatabasePath() const;
    QString CompanyDatabasePath(const QString &databaseName) const;

    // Start-up check of the system database; false when the program must end (the user was
    // told why).
    bool CheckMainDatabaseVersion();
    bool CheckCompanyDatabaseVersion();

    // Connects the company of AppConfig().Company; refuses one under update by a live client.
    void OpenCompanyDatabase();
    void CloseCompanyDatabase();

    int GetCompanyCount();
    int GetUserCompanyCount(int userId);
    int GetWorkerCount();
    void LoadFlatRateTaxDays();

    // ---- backup and restore of companies ----
    // The backup dialog: shows the run (its Folder preset from the last one) and leaves in
    // Folder what the user had in the folder field.
    using BackupDialog = std::function<void(TIBBackup &backup, const QString &caption)>;
    // The companies the user may back up (every live one for a user who sees all), by name;
    // those in `needsBackup` are ticked.
    TBackUpArray BackupList(const QDate &today, const QSet<int> &needsBackup = {});
    void BackupCompanies(const BackupDialog &dialog, const QSet<int> &needsBackup = {});
    void BeforeBackupDatabase(const QString &databasePath, bool &deleteAfterBackup);
    void AfterBackupDatabase(const QString &databasePath, bool deleted);
    // At exit, when this is the last client and the user wants it: offers a backup of the
    // companies used since their last one.
    void BackupOnExit(const BackupDialog &dialog);

    enum class RestoreRegistration { Inserted, Replaced, Cancelled };
    // Registers a restored company database. When the company is in the list already, the user
    // chooses: replace it (its old file is kept under a new name, never dropped), register the
    // restored one as a separate company, or cancel. Throws on failure, the list unchanged.
    RestoreRegistration RegisterRestoredDatabase(const QString &connectionString);
    // The restore's callbacks of the main window.
    void BeforeRestoreDatabase(const QString &newFileName, bool &proceed);
    void AfterRestoreDatabase(const QString &newFileName);
    // Fills a restore run with the company folder, the server and the callbacks.
    void PrepareRestore(TIBRestore &restore);
    // The folder of the last backup, kept per user.
    static QString LastBackupFolder();
    static void SetLastBackupFolder(const QString &folder);

private:
    db::ConnectionParams login(const QString &database) const;
    void createSystemDatabase();
    void afterCompanyConnect();
    QString readVersion(db::Transaction &tr);
};

// The name with every character but ASCII letters, digits and "_" removed (backup folder names).
QString CleanFolderName(const QString &name);

} // namespace vb
