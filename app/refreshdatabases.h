#pragma once
// Checking and updating every company database at once: the rules of the window "Adatbázisok
// frissítése". The window shows the rows, their check marks and the progress; everything it
// decides is here.

#include "app/databaseupdate.h"

#include <QString>
#include <QVector>
#include <functional>

namespace vb {

class Tdm_MAIN;

struct TOldDatabases {
    QString name;             // at most 50 characters
    QString connectionString;
    int companyId = 0;
    QString version;          // at most 15 characters; "Hiba" when it could not be read
    bool needsUpdate = false;
    QString error;            // why the version could not be read or the update failed
};
using TRefreshArray = QVector<TOldDatabases>;

// One row per company that is not deleted, in name order.
TRefreshArray BuildRefreshList(Tdm_MAIN &dm);

class TRefreshDatabases {
public:
    TRefreshDatabases(TRefreshArray rows, QString requiredVersion);

    TRefreshArray Rows;
    QString RequiredVersion;

    // The text of a row in the list: name, " (", version, ")".
    static QString ItemText(const TOldDatabases &row);
    // Reads every row's version on a connection of its own; true when some row needs an update.
    bool Scan();
    // Updates the rows whose index is in `checked`, in list order, until `aborted` says stop
    // (asked after each database). `onRow` hears of the row in work. Returns the rows that
    // failed, with their errors, so the window can list them.
    TRefreshArray Update(const QVector<int> &checked, TDatabaseUpdate &updater, const std::function<bool()> &aborted,
                         const std::function<void(int row)> &onRow = {});

    static QString NothingToUpdateText() { return QStringLiteral("Minden adatbázis megfelelő verziójú, ezért nincs szükség frissítésre!"); }
    static QString FinishedText() { return QStringLiteral("Az adatbázisok frissítése befejeződött"); }

private:
    QString readVersion(const QString &connectionString, QString *error) const;
};

} // namespace vb
