/*
 * Builds one row per company from the main database, then checks and updates each company
 * database's version. BuildRefreshList reads the company table. TRefreshDatabases::Scan fills each
 * row's version through readVersion, which opens a separate connection with the admin credentials
 * from AppConfig. Update runs TDatabaseUpdate::UpdateCompany on selected rows and re-reads their
 * version. Scan and Update both write the version, needsUpdate and error fields of Rows, so the
 * window shows whichever ran last.
 */
#include "app/refreshdatabases.h"

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QFileInfo>

namespace vb {

TRefreshArray BuildRefreshList(Tdm_MAIN &dm)
{
    TRefreshArray rows;
    // TOROLT = 0 leaves out deleted companies, and the rows come in name order.
    db::Statement q(*dm.tr_MAIN, QStringLiteral("select CEG_ID, CEGNEV, DBNEV from CEGEK where TOROLT = 0 order by CEGNEV"));
    q.open();
    while (q.fetch()) {
        TOldDatabases r;
        r.companyId = q.value("CEG_ID").toInt();
        r.name = q.value("CEGNEV").toString().left(50);
        r.connectionString = dm.CompanyDatabasePath(q.value("DBNEV").toString());
        rows << r;
    }
    return rows;
}

TRefreshDatabases::TRefreshDatabases(TRefreshArray rows, QString requiredVersion)
    : Rows(std::move(rows)), RequiredVersion(std::move(requiredVersion))
{
}

QString TRefreshDatabases::ItemText(const TOldDatabases &row)
{
    // A row named "Alfa" with version "X" shows as "Alfa (X)".
    return row.name + QStringLiteral(" (") + row.version + u')';
}

QString TRefreshDatabases::readVersion(const QString &connectionString, QString *error) const
{
    try {
        db::ConnectionParams p;
        p.database = connectionString;
        p.user = AppConfig().DatabaseAdminUser;
        p.password = AppConfig().DatabaseAdminPassword;
        db::Connection c;
        c.connect(p);
        db::Transaction tr(c);
        db::Statement q(tr, QStringLiteral("select DB_VERSION from DBVERSION"));
        q.open();
        // A table with no row gives an empty version with no error. Such a row counts as needing
        // an update whenever RequiredVersion is not empty.
        const QString v = q.fetch() ? q.value(0).toString().trimmed().left(15) : QString();
        q.close();
        // The transaction only reads, so it is rolled back.
        tr.rollback();
        return v;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        // The caller must pass a non-null error; any std::exception fills it and yields "Hiba".
        return QStringLiteral("Hiba");
    }
}

bool TRefreshDatabases::Scan()
{
    bool any = false;
    for (TOldDatabases &r : Rows) {
        r.error.clear();
        r.version = readVersion(r.connectionString, &r.error);
        // A row whose version could not be read never needs an update, even though "Hiba" differs
        // from RequiredVersion.
        r.needsUpdate = r.error.isEmpty() && r.version != RequiredVersion;
        any = any || r.needsUpdate;
    }
    return any;
}

TRefreshArray TRefreshDatabases::Update(const QVector<int> &checked, TDatabaseUpdate &updater,
                                        const std::function<bool()> &aborted, const std::function<void(int row)> &onRow)
{
    TRefreshArray failed;
    // Rows are visited in list order, not in the order of checked. Duplicate or out-of-range
    // indices add nothing.
    for (int i = 0; i < Rows.size(); ++i) {
        if (!checked.contains(i))
            continue;
        // Asked before each selected row, so a database already in work finishes before the loop
        // stops.
        if (aborted && aborted())
            break;
        TOldDatabases &r = Rows[i];
        if (onRow)
            onRow(i);
        QString errorText;
        bool ok = false;
        try {
            // Only the file name after the last ':' is passed, e.g. "srv:/data/ceg.fdb" gives
            // "ceg.fdb". A thrown exception counts as a failure with its text.
            ok = updater.UpdateCompany(r.companyId, QFileInfo(r.connectionString.section(u':', -1)).fileName(), errorText, r.version);
        } catch (const std::exception &e) {
            errorText = QString::fromUtf8(e.what());
        }
        QString readError;
        // The version is re-read after success and failure alike. A read error here is not stored
        // in the row.
        r.version = readVersion(r.connectionString, &readError);
        r.needsUpdate = readError.isEmpty() && r.version != RequiredVersion;
        if (!ok) {
            r.error = errorText;
            // The failed list receives a copy of the row carrying the update's error text.
            failed << r;
        }
    }
    return failed;
}

} // namespace vb
