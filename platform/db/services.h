#pragma once
// Backup and restore through the database server's services manager (or the embedded engine's
// own, for a local file). The verbose output arrives line by line; the callback returns false to
// cancel, which takes effect before the next line.
//
//   vb::db::ServiceLogin login{host, admin, password};   // empty host: this machine, in-process
//   auto r = vb::db::BackupDatabase(login, "/data/db_01234.gdb", "/backup/x.gbk",
//                                   [&](const QString &line) { show(line); return !cancelled; });
//
// A restore only ever creates a new database: it refuses a target that exists and never
// replaces it.

#include <QString>

#include <functional>

namespace vb::db {

struct ServiceLogin {
    QString server;     // empty for the local engine; "host" or "host/port" for a server
    QString user;
    QString password;
};

enum class ServiceResult { Completed, Cancelled };

using ServiceLineCallback = std::function<bool(const QString &line)>;

// Throws DbError when the service cannot start or fails while running.
ServiceResult BackupDatabase(const ServiceLogin &login, const QString &database, const QString &backupFile,
                             const ServiceLineCallback &onLine);
ServiceResult RestoreDatabase(const ServiceLogin &login, const QString &backupFile, const QString &database,
                              const ServiceLineCallback &onLine);

} // namespace vb::db
