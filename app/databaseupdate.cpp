/*
 * Brings a database to the newest version in the update archive. Update first checks that the
 * archive knows the current version. It then builds one script: a connect header, followed by the
 * archive's scripts after that version. RunScript parses that script in full, which is the
 * validation step, and then executes it, turning each finished statement into a progress
 * percentage. After a successful run, Update reconnects and compares DBVERSION with the newest
 * version, so a script that forgot to set it still counts as a failure. UpdateCompany wraps this
 * in LockCompany and UnlockCompany. These set and clear the UPDATING flag on the company's CEGEK
 * row in velmoraber.gdb. The connection that took the flag is kept open for the whole update.
 */
#include "app/databaseupdate.h"

#include "app/appconfig.h"
#include "platform/core/berexception.h"
#include "platform/db/dberror.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <cmath>

namespace vb {

namespace {

const QString DefaultValidatingText = QStringLiteral("Modosító script validálás folyamatban, kérem várjon türelemmel...");
const QString DefaultUpdatingText = QStringLiteral("Az adatbázis frissítése folyamatban, kérem várjon türelemmel...");

// Rounds halves to the even neighbour: 12.5 becomes 12, 13.5 becomes 14. With 1 of 8 statements
// done, 100.0 * 1 / 8 = 12.5, so the reported value is 12.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // the default rounding mode is to nearest, halves to even
}

} // namespace

// The row is taken when the flag is 0, or when it records an attachment that is neither this
// connection nor listed in MON$ATTACHMENTS. A flag set with a null attachment is never taken over.
// The number of rows changed tells the caller whether it got the flag.
QString TakeUpdateFlagSql(const QString &table, const QString &where)
{
    return QStringLiteral("update %1 set \"UPDATING\" = 1, UPDATING_ATTACHMENT = CURRENT_CONNECTION, "
                          "UPDATING_SINCE = CURRENT_TIMESTAMP where %2 and (\"UPDATING\" = 0 or "
                          "(UPDATING_ATTACHMENT is not null and UPDATING_ATTACHMENT <> CURRENT_CONNECTION and "
                          "not exists (select 1 from MON$ATTACHMENTS A where A.MON$ATTACHMENT_ID = %1.UPDATING_ATTACHMENT)))")
        .arg(table, where);
}

bool UpdateFlagIsLive(db::Transaction &tr, const QVariant &updating, const QVariant &attachment)
{
    // Any value other than 1, null included, counts as free.
    if (updating.toInt() != 1)
        return false;
    // A flag without a recorded attachment cannot be checked, so it counts as held.
    if (attachment.isNull())
        return true;
    db::Statement q(tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :ID"));
    q.setParam("ID", attachment);
    q.open();
    q.fetch();
    return q.value(0).toLongLong() > 0;
}

TDatabaseUpdate::TDatabaseUpdate(ISimpleProgressbar *progress) : progress_(progress) {}

TDatabaseUpdate::~TDatabaseUpdate() = default;

TMakeUpdates TDatabaseUpdate::Archive()
{
    TMakeUpdates u;
    u.ArchiveName = AppConfig().ProgramFolder + QStringLiteral("updates.dat");
    u.ArchivePassword = AppConfig().UpdateArchivePassword;
    return u;
}

void TDatabaseUpdate::PrepareRequiredVersions()
{
    const TMakeUpdates u = Archive();
    AppConfig().RequiredCompanyDbVersion = u.GetNewestVersion(DatabaseKind::Firm);
    AppConfig().RequiredSystemDbVersion = u.GetNewestVersion(DatabaseKind::Main);
}

db::ConnectionParams TDatabaseUpdate::login(const QString &database) const
{
    db::ConnectionParams p;
    p.database = database;
    p.user = AppConfig().DatabaseAdminUser;
    p.password = AppConfig().DatabaseAdminPassword;
    return p;
}

// Repeated values are dropped, so each percentage is reported once. A progress window wins over
// OnProgress. Events are only processed when an application object exists, which keeps the UI
// responsive during long scripts.
void TDatabaseUpdate::SetPercent(int percent)
{
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    if (progress_)
        progress_->SetPosition(percent);
    else if (OnProgress)
        OnProgress(percent);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool TDatabaseUpdate::Update(const QString &fileName, const QString &currentVersion, QString &errorText, DatabaseKind kind)
{
    // Shows the progress window locked and without a cancel button for the whole update. The
    // destructor unlocks and hides it on every return and on any exception.
    struct ProgressScope {
        ISimpleProgressbar *p;
        explicit ProgressScope(ISimpleProgressbar *bar) : p(bar)
        {
            if (!p)
                return;
            p->SetCaption(QStringLiteral("Adatbázis frissítés"));
            p->SetShowCancel(false);
            p->SetLocked(true);
            p->Show();
        }
        ~ProgressScope()
        {
            if (p) {
                p->SetLocked(false);
                p->Hide();
            }
        }
    } scope(progress_);

    errorText.clear();
    const QString database = db::BuildDatabasePath(Host, DatabaseFolder, fileName, Protocol);
    const TMakeUpdates archive = Archive();
    // An unknown current version means the archive has no starting point, so nothing is run.
    if (!archive.KnowsVersion(currentVersion, kind)) {
        errorText = QStringLiteral("Az adatbázis frissítése nem sikerült!\r\n\r\nAz adatbázis jelenlegi verziója (%1) "
                                   "nem szerepel a frissítő csomagban.")
                        .arg(currentVersion);
        return false;
    }
    // The runner logs in with the program's own credentials; the password is never part of the
    // script text, which an error message may show.
    QByteArray script = QStringLiteral("set SQL DIALECT 3;\r\nset NAMES WIN1250;\r\nconnect \"%1\" user '%2' password '*****';\r\n")
                            .arg(database, AppConfig().DatabaseAdminUser)
                            .toUtf8();
    // The archive's scripts after `currentVersion` are appended to the three header lines.
    archive.BuildScript(currentVersion, kind, script);
    if (!RunScript(script, database, errorText))
        return false;

    // The scripts set the version themselves: a database that did not reach the required one
    // was not updated, whatever the runner said.
    const QString required = archive.GetNewestVersion(kind);
    // A separate read-only snapshot connection reads the version the database actually reached. An
    // empty DBVERSION gives an empty string, which never matches the required version.
    db::Connection check;
    check.connect(login(database));
    db::Transaction tr(check, db::TransactionParams::readOnlySnapshot());
    db::Statement q(tr, QStringLiteral("select DB_VERSION from DBVERSION"));
    q.open();
    const QString reached = q.fetch() ? q.value(0).toString().trimmed() : QString();
    if (reached != required) {
        errorText = QStringLiteral("Az adatbázis frissítése nem sikerült!\r\n\r\nA frissítés után az adatbázis verziója %1, "
                                   "a szükséges verzió %2.")
                        .arg(reached, required);
        return false;
    }
    return true;
}

bool TDatabaseUpdate::RunScript(const QByteArray &script, const QString &database, QString &errorText)
{
    // Counters and lastPercent_ are reset for each run. Because lastPercent_ starts at -1, the
    // first percentage, even 0, is reported.
    statementCount_ = executedCount_ = 0;
    lastPercent_ = -1;
    errorText.clear();
    LastStatement.clear();
    auto show = [&](const QString &text, const QString &def) {
        if (progress_)
            progress_->SetText(text.isEmpty() ? def : text);
    };
    auto addStatement = [&] {
        if (!LastStatement.isEmpty())
            errorText += QStringLiteral("\r\nSQL:\r\n") + LastStatement;
    };

    const QString text = QString::fromUtf8(script);
    show(ValidatingText, DefaultValidatingText);
    try {
        // Parsing the whole text before anything runs means a syntax error leaves the database
        // untouched. The statement count is all this phase keeps.
        statementCount_ = int(db::ScriptRunner::Parse(text).size());
    } catch (const db::ScriptError &e) {
        LastStatement = e.statement();
        errorText = QStringLiteral("Az SQL módosító script validálása sikertelen!");
        addStatement();
        return false;
    }

    LastStatement.clear();
    show(UpdatingText, DefaultUpdatingText);
    try {
        db::Connection connection;
        connection.connect(login(database));
        db::ScriptRunner runner(connection, login(database));
        // Called after statements finish. Returning true lets the run continue. An empty script
        // (total 0) reports 100.
        runner.setProgress([&](int done, int total) {
            executedCount_ = done;
            SetPercent(total > 0 ? roundHalfEven(100.0 * done / total) : 100);
            return true;
        });
        runner.run(text);
        // Reports 100 even when no callback fired, so the caller always sees the end.
        SetPercent(100);
    } catch (const db::ScriptError &e) {
        LastStatement = e.statement();
        errorText = QStringLiteral("Az adatbázis frissítése nem sikerült!\r\n\r\n") + e.text();
        addStatement();
        return false;
    } catch (const std::exception &e) {
        errorText = QStringLiteral("Az adatbázis frissítése nem sikerült!\r\n\r\n") + QString::fromUtf8(e.what());
        addStatement();
        return false;
    }
    return true;
}

void TDatabaseUpdate::LockCompany(int companyId)
{
    auto connection = std::make_unique<db::Connection>();
    // The flag lives on the company's row in the system database velmoraber.gdb in SystemDbFolder,
    // not in the company database itself.
    connection->connect(login(db::BuildDatabasePath(Host, SystemDbFolder, QStringLiteral("velmoraber.gdb"), Protocol)));
    db::Transaction tr(*connection);
    db::Statement st(tr, TakeUpdateFlagSql(QStringLiteral("CEGEK"), QStringLiteral("CEG_ID = :CEG_ID")));
    st.setParam("CEG_ID", companyId);
    // No row changed means a live client holds the flag. The transaction is rolled back and the
    // refusal is thrown.
    if (st.execute() == 0) {
        tr.rollback();
        throw ber_EXCEPTION(QStringLiteral("Nem tud belépni a cég adataiba, mert frissítik az adatbázist!"));
    }
    tr.commit();
    // The attachment stays open while the update runs: it is what makes the flag live.
    lockConnection_ = std::move(connection);
}

// Reuses the locking connection when there is one, so the flag is cleared by the attachment that
// set it. The connection is released when this returns. The row is cleared whatever it holds, even
// without a prior lock.
void TDatabaseUpdate::UnlockCompany(int companyId)
{
    std::unique_ptr<db::Connection> connection = std::move(lockConnection_);
    if (!connection) {
        connection = std::make_unique<db::Connection>();
        connection->connect(login(db::BuildDatabasePath(Host, SystemDbFolder, QStringLiteral("velmoraber.gdb"), Protocol)));
    }
    db::Transaction tr(*connection);
    db::Statement st(tr, QStringLiteral("update CEGEK set \"UPDATING\" = 0, UPDATING_ATTACHMENT = null, UPDATING_SINCE = null "
                                        "where CEG_ID = :CEG_ID"));
    st.setParam("CEG_ID", companyId);
    st.execute();
    tr.commit();
}

// The flag is released on a normal return and on an exception, which is rethrown. If LockCompany
// itself throws, nothing was taken and nothing is unlocked.
bool TDatabaseUpdate::UpdateCompany(int companyId, const QString &fileName, QString &errorText, const QString &currentVersion)
{
    LockCompany(companyId);
    bool ok = false;
    try {
        ok = Update(fileName, currentVersion, errorText, DatabaseKind::Firm);
    } catch (...) {
        UnlockCompany(companyId);
        throw;
    }
    UnlockCompany(companyId);
    return ok;
}

} // namespace vb
