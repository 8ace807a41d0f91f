#pragma once
// Brings a system or company database to the version the program requires: the scripts of
// the update archive after the database's current version, run through the script runner
// under a progress window, guarded by the UPDATING flag so that no other client works on a
// database while it is updated.
//
// The flag records which attachment set it and when. A flag whose attachment no longer exists
// (the client died mid-update) is stale and can be taken over; a live one never is.

#include "app/makeupdates.h"
#include "platform/core/simpleprogressbar.h"
#include "platform/db/connection.h"

#include <QString>
#include <functional>
#include <memory>

namespace vb {

namespace db {
class Transaction;
}

class TDatabaseUpdate {
public:
    explicit TDatabaseUpdate(ISimpleProgressbar *progress = nullptr);
    ~TDatabaseUpdate();
    TDatabaseUpdate(TDatabaseUpdate &&) = default;

    QString Host;
    uint8_t Protocol = 255;
    QString DatabaseFolder;
    QString SystemDbFolder;
    QString ValidatingText;
    QString UpdatingText;
    QString LastStatement;
    // Without a window the percentages reach this.
    std::function<void(int percent)> OnProgress;

    // Sets the required versions of AppConfig from the archive's manifest.
    static void PrepareRequiredVersions();

    // The archive of the program folder with the archive password of the settings.
    static TMakeUpdates Archive();

    bool Update(const QString &fileName, const QString &currentVersion, QString &errorText, DatabaseKind kind);
    bool UpdateCompany(int companyId, const QString &fileName, QString &errorText, const QString &currentVersion);
    // Refuses (ber_EXCEPTION) when another live client holds the company's flag.
    void LockCompany(int companyId);
    void UnlockCompany(int companyId);
    bool RunScript(const QByteArray &script, const QString &database, QString &errorText);

private:
    void SetPercent(int percent);
    db::ConnectionParams login(const QString &database) const;

    ISimpleProgressbar *progress_;
    int statementCount_ = 0;
    int executedCount_ = 0;
    int lastPercent_ = -1;
    // The attachment that holds a company's flag while its update runs.
    std::unique_ptr<db::Connection> lockConnection_;
};

// Whether the UPDATING flag of a row holds a live client: UPDATING = 1 and its attachment
// still exists (or no attachment was recorded, which is taken as live).
bool UpdateFlagIsLive(db::Transaction &tr, const QVariant &updating, const QVariant &attachment);

// The SQL that takes a flag only where it is free or stale; `table` and `key` are the
// program's own names.
QString TakeUpdateFlagSql(const QString &table, const QString &where);

} // namespace vb
