/*
 * Builds a company database by putting a CREATE DATABASE/CONNECT header before the new-company
 * script, parsing it, and running it on a connection of its own with progress reports,
 * cancellation and a record of whether the file was already made. TCreateDBThread runs that on a
 * worker thread, and RunCreateDatabaseWithoutDialog waits for it and drops a half-made database.
 * CreateCompany picks a free name, runs the job through a caller step, writes and opens the CEGEK
 * row, and lets the caller edit the company data. When that edit is not saved, it takes the row
 * and database back and restores the previous company.
 */
#include "app/createcompany.h"

#include "app/appconfig.h"
#include "app/bertools.h"
#include "app/dm_main.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"
#include "platform/db/toolkit.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace vb {

namespace {

// BuildCreateHeader fills the %%...%% markers; the CREATE DATABASE here is the script's first
// statement, which the progress callback relies on to set Created.
const QString HeaderTemplate = QStringLiteral(
    "create database \"%%DATABASE%%\" user '%%USER%%' password '%%PASSWORD%%' page_size 4096 default character set WIN1250;\r\n"
    "connect \"%%DATABASE%%\" user '%%USER%%' password '%%PASSWORD%%';");

const QString CancelText = QStringLiteral("Az adatbázis létrehozást a felhasználó megszakította!");

db::ConnectionParams adminLogin(const QString &database, const QString &user, const QString &password)
{
    db::ConnectionParams p;
    p.database = database;
    p.user = user;
    p.password = password;
    return p;
}

// The engine's error text of a script failure, naming the statement's line.
QString scriptErrorText(const db::DbError &e)
{
    // An error that carries a line number becomes e.g. "12. sor: <engine text>"; other errors keep
    // only their text.
    if (auto *se = dynamic_cast<const db::ScriptError *>(&e))
        return QStringLiteral("%1. sor: %2").arg(se->line()).arg(e.text());
    return e.text();
}

} // namespace

QString BuildCreateHeader(const QString &connectionString, const QString &user, const QString &password)
{
    QString h = HeaderTemplate;
    h.replace(QStringLiteral("%%DATABASE%%"), connectionString);
    h.replace(QStringLiteral("%%USER%%"), user);
    h.replace(QStringLiteral("%%PASSWORD%%"), password);
    return h;
}

CreateDatabaseResult CreateDatabaseFromScript(const CreateDatabaseJob &job, const CreateDatabaseCallbacks &callbacks,
                                              const std::atomic<bool> &cancel)
{
    CreateDatabaseResult result;
    QString lastError;
    QString script;
    {
        QFile f(job.ScriptFile);
        if (!f.open(QIODevice::ReadOnly)) {
            result.Error = QStringLiteral("A script validálása sikertelen!\r\nA(z) %1 fájl nem olvasható.").arg(job.ScriptFile);
            return result;
        }
        script = BuildCreateHeader(job.ConnectionString, job.AdminUser, job.AdminPassword) + QStringLiteral("\r\n")
                 + QString::fromUtf8(f.readAll());
    }

    if (callbacks.OnValidateStart)
        callbacks.OnValidateStart();
    try {
        // The whole script, header included, is parsed before any connection exists, so a syntax
        // error never leaves a database behind.
        db::ScriptRunner::Parse(script);
    } catch (const db::DbError &e) {
        lastError = scriptErrorText(e);
        result.Error = QStringLiteral("A script validálása sikertelen!") + (lastError.isEmpty() ? QString() : "\r\n" + lastError);
        return result;
    }

    if (callbacks.OnCreateStart)
        callbacks.OnCreateStart();
    db::Connection connection;
    db::ScriptRunner runner(connection, adminLogin(job.ConnectionString, job.AdminUser, job.AdminPassword));
    // Starts at -1 so the first progress value is always reported; after that, OnProgress fires
    // only when the rounded percentage changes.
    int lastPercent = -1;
    runner.setProgress([&](int done, int total) {
        // The header's CREATE DATABASE is the first statement: once it is done, the file is ours.
        if (done >= 1)
            result.Created = true;
        // Rounded to the nearest whole percent, e.g. 1 of 3 statements gives 33 and 2 of 3 gives
        // 67; a total of 0 counts as 100.
        const int percent = total > 0 ? int(std::nearbyint(double(done) * 100.0 / double(total))) : 100;
        if (percent != lastPercent && callbacks.OnProgress) {
            lastPercent = percent;
            callbacks.OnProgress(percent);
        }
        // Returns false once cancel is set; this is how the cancel request reaches the runner
        // between statements.
        return !cancel.load();
    });
    QString failure;
    try {
        // A cancelled run also produces an error text, so callers treat it like a failure and may
        // drop the partly built database.
        if (runner.run(script) == db::ScriptRunner::Result::Cancelled)
            failure = CancelText;
    } catch (const db::DbError &e) {
        lastError = scriptErrorText(e);
        failure = QStringLiteral("A script egy utasítása hibára futott.");
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        result.Error = QStringLiteral("Az adatbázis létrehozása nem sikerült!\r\n\r\n") + failure
                       + (lastError.isEmpty() ? QString() : "\r\n" + lastError);
    if (connection.connected())
        connection.disconnect();
    return result;
}

void DropUnfinishedDatabase(const CreateDatabaseJob &job)
{
    // A regular drop through the engine comes first; any std::exception from it falls through to
    // deleting the file.
    try {
        db::Connection drop;
        drop.connect(adminLogin(job.ConnectionString, job.AdminUser, job.AdminPassword));
        drop.dropDatabase();
        return;
    } catch (const std::exception &) {
    }
    // Only a local path can be removed as a file; a server path is the server's.
    if (!job.ConnectionString.contains(u':') || QFileInfo(job.ConnectionString).isAbsolute())
        QFile::remove(job.ConnectionString);
}

TCreateDBThread::TCreateDBThread(CreateDatabaseJob job, QObject *parent) : QThread(parent), job_(std::move(job)) {}

// Runs the whole creation on this thread and turns the callbacks into signals; result_ is set
// before OnDone is emitted.
void TCreateDBThread::run()
{
    CreateDatabaseCallbacks callbacks;
    callbacks.OnValidateStart = [this] { emit OnValidateStart(); };
    callbacks.OnCreateStart = [this] { emit OnCreateStart(); };
    callbacks.OnProgress = [this](int percent) { emit OnProgress(percent); };
    result_ = CreateDatabaseFromScript(job_, callbacks, cancel_);
    emit OnDone(result_.Error);
}

QString FreeCompanyDatabaseName(Tdm_MAIN &dm, const RandomSource &random)
{
    const bool local = dm.Settings.Host.isEmpty();
    // Up to 1000 draws; a name is rejected when, with no host set, its file already exists in the
    // company folder, or when any CEGEK row has the same DBNEV ignoring case.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString file = RandomFileName(QStringLiteral("db_"), QStringLiteral("gdb"), random);
        const QString name = file.section(u'.', 0, 0);
        if (local && QFileInfo::exists(dm.CompanyDatabasePath(name)))
            continue;
        db::Statement q(*dm.tr_MAIN, QStringLiteral("select count(*) from CEGEK where upper(DBNEV) = upper(:DBNEV)"));
        q.setParam("DBNEV", name);
        q.open();
        if (q.fetch() && q.value(0).toInt() > 0)
            continue;
        return name;
    }
    throw ber_EXCEPTION(QStringLiteral("Nem található szabad adatbázis név a cégek könyvtárában!"));
}

int RegisterNewCompany(Tdm_MAIN &dm)
{
    TCompanyConfig &company = AppConfig().Company;
    // The id comes from GEN_CEG_ID before the insert; CEGNEV starts as one blank and is filled in
    // when the company data are saved.
    const int id = db::NextGeneratorValue(*dm.tr_MAIN, QStringLiteral("GEN_CEG_ID"), 1);
    db::Statement ins(*dm.tr_MAIN, QStringLiteral("insert into CEGEK (CEG_ID, CEGNEV, DBNEV, TOROLT)\r\n"
                                                  "values (:CEG_ID,:CEGNEV, :DBNEV, 0)"));
    ins.setParam("CEG_ID", id);
    ins.setParam("CEGNEV", QStringLiteral(" "));
    ins.setParam("DBNEV", company.DatabaseName);
    ins.execute();
    // Committed, and CompanyId set, before the database is opened, so the open company is the new
    // one.
    dm.tr_MAIN->commitRetaining();
    company.CompanyId = id;
    dm.OpenCompanyDatabase();
    return id;
}

void RemoveNewCompany(Tdm_MAIN &dm, int companyId)
{
    try {
        dm.CloseCompanyDatabase();
        // DBNEV is read before the row is deleted, because the database path is built from it
        // afterwards; an empty name skips the drop.
        QString dbName;
        {
            db::Statement q(*dm.tr_MAIN, QStringLiteral("select DBNEV from CEGEK where CEG_ID = :CEG_ID"));
            q.setParam("CEG_ID", companyId);
            q.open();
            if (q.fetch())
                dbName = q.value(0).toString().trimmed();
        }
        db::Statement del(*dm.tr_MAIN, QStringLiteral("delete from CEGEK where CEG_ID = :CEG_ID"));
        del.setParam("CEG_ID", companyId);
        del.execute();
        dm.tr_MAIN->commitRetaining();
        if (!dbName.isEmpty()) {
            db::Connection drop;
            db::ConnectionParams p;
            p.database = dm.CompanyDatabasePath(dbName);
            p.user = AppConfig().DatabaseAdminUser;
            p.password = AppConfig().DatabaseAdminPassword;
            drop.connect(p);
            drop.dropDatabase();
        }
    } catch (...) {
        dm.CloseCompanyDatabase();
        throw;
    }
    dm.CloseCompanyDatabase();
}

bool CreateCompany(Tdm_MAIN &dm, const CreateCompanySteps &steps)
{
    TCompanyConfig &company = AppConfig().Company;
    // The previous id and database name are kept so an abandoned creation can put the previous
    // company back.
    const int oldId = company.CompanyId;
    const QString oldName = company.DatabaseName;
    if (steps.CloseChildWindows)
        steps.CloseChildWindows();

    const QString name = FreeCompanyDatabaseName(dm, steps.Random);
    CreateDatabaseJob job;
    // ScriptFolder wins over the program folder; a missing trailing slash or backslash is added
    // before defaultgdb.sql.
    QString folder = dm.Settings.ScriptFolder.isEmpty() ? AppConfig().ProgramFolder : dm.Settings.ScriptFolder;
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    job.ScriptFile = folder + QStringLiteral("defaultgdb.sql");
    job.ConnectionString = dm.CompanyDatabasePath(name);
    job.AdminUser = AppConfig().DatabaseAdminUser;
    job.AdminPassword = AppConfig().DatabaseAdminPassword;
    // A failed or cancelled creation returns before AppConfig().Company is changed.
    if (!steps.RunCreateDatabase(job))
        return false;

    company.DatabaseName = name;
    const int newId = RegisterNewCompany(dm);
    // A missing EditCompanyData step counts as not saved, so the new company is taken back.
    const bool saved = steps.EditCompanyData && steps.EditCompanyData();
    if (!saved) {
        RemoveNewCompany(dm, newId);
        // Only an earlier positive id is restored; otherwise CompanyId goes to 0 and DatabaseName
        // keeps the new name.
        if (oldId > 0) {
            company.CompanyId = oldId;
            company.DatabaseName = oldName;
        } else {
            company.CompanyId = 0;
        }
    }
    dm.OpenCompanyDatabase();
    return saved;
}

bool RunCreateDatabaseWithoutDialog(const CreateDatabaseJob &job)
{
    // Starting and then waiting makes the run synchronous; no slots are connected, so the signals
    // reach nothing.
    TCreateDBThread thread(job);
    thread.start();
    thread.wait();
    const CreateDatabaseResult &r = thread.Result();
    if (r.Error.isEmpty())
        return true;
    // Only a database this run created is dropped, so a name already taken when CREATE DATABASE
    // ran is never removed.
    if (r.Created)
        DropUnfinishedDatabase(job);
    uiServices().error(r.Error, CreateErrorCaption);
    return false;
}

} // namespace vb
