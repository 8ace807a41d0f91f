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

#include <QString>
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

private:
    db::ConnectionParams login(const QString &database) const;
    void createSystemDatabase();
    void afterCompanyConnect();
    QString readVersion(db::Transaction &tr);
};

// The name with every character outside "0" to "z" removed (backup file names).
QString CleanFolderName(const QString &name);

} // namespace vb
