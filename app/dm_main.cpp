/*
 * Owns the program's two database attachments: the system database with its company list, and the
 * database of the open company. Create reads the ini file, builds a missing local system database,
 * connects it and opens tr_MAIN. OpenCompanyDatabase then attaches the company chosen in
 * AppConfig().Company, but refuses it while another client updates it. It also copies values of
 * the company's CEG row into the company settings. The version checks compare DBVERSION with the
 * versions the ini requires and run TDatabaseUpdate under an update flag. Backup and restore keep
 * the company list's backup times, deleted flags and database names in step with the files.
 */
#include "app/dm_main.h"

#include "app/appconfig.h"
#include "app/companychooser.h"
#include "app/secretstore.h"
#include "platform/settings/registry.h"
#include "app/databaseupdate.h"
#include "app/exceptionhandler.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifndef VB_DEFAULT_ARCHIVE_PASSWORD
#define VB_DEFAULT_ARCHIVE_PASSWORD ""
#endif

namespace vb {

namespace {

// The system database's file name, also used as its key in the exception handler's extended info.
const QString SystemDbFile = QStringLiteral("velmoraber.gdb");

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VelmoraBER");
}

// Columns are looked up by name, so a CEG row that lacks one is still read without error.
bool hasColumn(db::Statement &q, const char *name)
{
    return q.columnIndex(QString::fromLatin1(name)) >= 0;
}

} // namespace

// For example, "A/B: 1" gives "AB1". Letters outside ASCII are dropped as well, so a name made
// only of such letters yields an empty result.
QString CleanFolderName(const QString &name)
{
    QString out;
    // Only what every file system takes: "0" to "z" would also let "\\", ":" or "?" into a path.
    for (QChar c : name)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_')
            out += c;
    return out;
}

Tdm_MAIN::Tdm_MAIN() = default;

// The transactions are released here, in the destructor body, which runs before the members
// holding the connections are destroyed. So no transaction outlives its attachment.
Tdm_MAIN::~Tdm_MAIN()
{
    tr_FIRM.reset();
    tr_MAIN.reset();
}

QString Tdm_MAIN::DefaultIniFileName()
{
    return configFolder() + QStringLiteral("/velmoraber.ini");
}

QString Tdm_MAIN::IniFileName()
{
    // The environment variable overrides every file. Otherwise the program folder, the user's
    // config folder and /etc are tried in that order, and the first existing file wins.
    const QString over = qEnvironmentVariable("VELMORABER_INI");
    if (!over.isEmpty())
        return over;
    for (const QString &candidate : {AppConfig().ProgramFolder + QStringLiteral("velmoraber.ini"), DefaultIniFileName(),
                                     QStringLiteral("/etc/velmoraber/velmoraber.ini")})
        if (QFileInfo::exists(candidate))
            return candidate;
    // No file was found; ReadIni then reports the missing file under its program-folder name.
    return QString();
}

QString Tdm_MAIN::WriteDefaultIni()
{
    // Writes where the environment variable points when it is set, so a later IniFileName finds
    // this very file.
    const QString file = qEnvironmentVariable("VELMORABER_INI").isEmpty() ? DefaultIniFileName()
                                                                          : qEnvironmentVariable("VELMORABER_INI");
    // The system database goes in the user's data folder and the company databases in its "firm"
    // subfolder. Both folders are created up front.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/VelmoraBER");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QDir().mkpath(data + QStringLiteral("/firm"));
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("server/host", QString());
        ini.setValue("server/protocol", QStringLiteral("LOCAL"));
        ini.setValue("databasepath/velmoraber", data);
        ini.setValue("databasepath/firm", data + QStringLiteral("/firm"));
        ini.setValue("path/mainpath", AppConfig().ProgramFolder);
        ini.setValue("version/firmver", QString());
        ini.setValue("version/mainver", QString());
        // The embedded engine needs no password; a server installation sets its own here.
        ini.setValue("database/user", QStringLiteral("SYSDBA"));
        ini.setValue("database/password", QString());
        ini.setValue("update/archivepassword", QStringLiteral(VB_DEFAULT_ARCHIVE_PASSWORD));
        ini.sync();
    }
    // Only the owner may read or write the file, because it holds the database login.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

void Tdm_MAIN::ReadIni()
{
    const QString file = IniFileName();
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 fájl nem található!")
                                .arg(file.isEmpty() ? AppConfig().ProgramFolder + QStringLiteral("velmoraber.ini") : file));
    QSettings ini(file, QSettings::IniFormat);
    Settings.Host = ini.value("server/host").toString();
    Settings.Protocol = db::ProtocolFromName(ini.value("server/protocol").toString());
    Settings.SystemDbFolder = ini.value("databasepath/velmoraber").toString();
    Settings.CompanyDbFolder = ini.value("databasepath/firm").toString();
    Settings.ScriptFolder = ini.value("path/mainpath").toString();
    AppConfig().RequiredCompanyDbVersion = ini.value("version/firmver").toString();
    AppConfig().RequiredSystemDbVersion = ini.value("version/mainver").toString();
    // Defaults to SYSDBA when the key is absent.
    AppConfig().DatabaseAdminUser = ini.value("database/user", QStringLiteral("SYSDBA")).toString();
    AppConfig().DatabaseAdminPassword = ini.value("database/password").toString();
    AppConfig().UpdateArchivePassword = ini.value("update/archivepassword").toString();
}

// Every attachment uses the admin login from the ini: system, company, restored, or one being
// created.
db::ConnectionParams Tdm_MAIN::login(const QString &database) const
{
    db::ConnectionParams p;
    p.database = database;
    p.user = AppConfig().DatabaseAdminUser;
    p.password = AppConfig().DatabaseAdminPassword;
    return p;
}

QString Tdm_MAIN::SystemDatabasePath() const
{
    return db::BuildDatabasePath(Settings.Host, Settings.SystemDbFolder, SystemDbFile, Settings.Protocol);
}

QString Tdm_MAIN::CompanyDatabasePath(const QString &databaseName) const
{
    return db::BuildDatabasePath(Settings.Host, Settings.CompanyDbFolder, databaseName + QStringLiteral(".gdb"), Settings.Protocol);
}

void Tdm_MAIN::createSystemDatabase()
{
    const QString path = SystemDatabasePath();
    // The folder must exist before the engine can create the file in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The create script for the system database kind is built from the update archive.
    const QByteArray script = TDatabaseUpdate::Archive().BuildCreateScript(DatabaseKind::Main);
    try {
        db::Connection creator;
        creator.create(login(path));
        db::ScriptRunner(creator, login(path)).run(QString::fromUtf8(script));
    } catch (...) {
        QFile::remove(path); // a half-built system database would look like a real one next time
        throw;
    }
}

void Tdm_MAIN::Create(bool clearUpdates)
{
    // ReadIni must come first, because the paths and connections below are built from the Settings
    // it fills.
    ReadIni();
    TDatabaseUpdate::PrepareRequiredVersions();
    const bool localFile = Settings.Host.isEmpty();
    // Only a local database is created when missing. When a host is set, a missing system database
    // fails at the connect.
    if (localFile && !QFileInfo::exists(SystemDatabasePath()))
        createSystemDatabase();
    db_MAIN.connect(login(SystemDatabasePath()));
    tr_MAIN = std::make_unique<db::Transaction>(db_MAIN);
    // From here on, the user object reads and writes through tr_MAIN.
    AppConfig().User.SetDatabase(tr_MAIN.get());
    if (clearUpdates) {
        // When asked, clears the update flag of every company row. commitRetaining keeps the same
        // transaction open for later work.
        db::Statement clear(*tr_MAIN, QStringLiteral("update CEGEK set \"UPDATING\" = 0"));
        clear.execute();
        tr_MAIN->commitRetaining();
    }
    ExceptionHandler().SetExtendedInfo(SystemDbFile, readVersion(*tr_MAIN));
}

QString Tdm_MAIN::readVersion(db::Transaction &tr)
{
    db::Statement q(tr, QStringLiteral("select DB_VERSION from DBVERSION"));
    q.open();
    // Trimmed; with no DBVERSION row the version is empty.
    return q.fetch() ? q.value(0).toString().trimmed() : QString();
}

bool Tdm_MAIN::CheckMainDatabaseVersion()
{
    const QString required = AppConfig().RequiredSystemDbVersion;
    // Both required versions must be in the ini, even though only the system one is compared here.
    if (required.isEmpty() || AppConfig().RequiredCompanyDbVersion.isEmpty()) {
        uiServices().error(QStringLiteral("Hiányos a verzió információ az inicializáló fájlban!"));
        return false;
    }
    const QString current = readVersion(*tr_MAIN);
    if (current == required)
        return true;
    if (!uiServices().question(QStringLiteral("Nem megfelelő a(z) %1 adatbázis verziója!!\r\n\njelenlegi verzió: %2 "
                                              "Szükséges verzió: %3\r\nVégrehajtja a frissítést?")
                                   .arg(SystemDbFile, current, required),
                               QStringLiteral("Frissítés"))) {
        uiServices().error(QStringLiteral("Az adatbázis frissítése nélkül nem használhatja a programot!"), QStringLiteral("Hiba"));
        return false;
    }
    const QString busy = QStringLiteral("Nem tud belépni a programba, mert frissítik az adatbázist!");
    try {
        // TakeUpdateFlagSql builds an update on DBVERSION that sets the flag. If it changes no
        // row, another client holds the flag, so this attempt is rolled back and the user is told.
        db::Statement take(*tr_MAIN, TakeUpdateFlagSql(QStringLiteral("DBVERSION"), QStringLiteral("1 = 1")));
        if (take.execute() == 0) {
            tr_MAIN->rollbackRetaining();
            uiServices().error(busy);
            return false;
        }
        tr_MAIN->commitRetaining();
    } catch (const db::DbError &e) {
        tr_MAIN->rollbackRetaining();
        if (!db::IsLockConflict(e))
            throw;
        uiServices().error(busy);
        return false;
    }
    bool ok = false;
    QString errorText;
    try {
        TDatabaseUpdate update;
        update.Host = Settings.Host;
        update.Protocol = Settings.Protocol;
        update.DatabaseFolder = Settings.SystemDbFolder;
        update.SystemDbFolder = Settings.SystemDbFolder;
        auto progress = uiServices().beginProgress(QStringLiteral("Adatbázis frissítés"), 100);
        update.OnProgress = [&](int percent) { progress->setPosition(percent); };
        ok = update.Update(SystemDbFile, current, errorText, DatabaseKind::Main);
    } catch (...) {
        db::Statement release(*tr_MAIN, QStringLiteral("update DBVERSION set \"UPDATING\" = 0, UPDATING_ATTACHMENT = null"));
        release.execute();
        tr_MAIN->commitRetaining();
        throw;
    }
    db::Statement release(*tr_MAIN, QStringLiteral("update DBVERSION set \"UPDATING\" = 0, UPDATING_ATTACHMENT = null"));
    release.execute();
    tr_MAIN->commitRetaining();
    if (!ok) {
        uiServices().error(errorText, QStringLiteral("Frissítés"));
        return false;
    }
    uiServices().information(QStringLiteral("Az adatbázis frissítése befejeződött."), QStringLiteral("Frissítés"));
    // The version is read again so exception reports carry the updated one.
    ExceptionHandler().SetExtendedInfo(SystemDbFile, readVersion(*tr_MAIN));
    return true;
}

void Tdm_MAIN::OpenCompanyDatabase()
{
    // Closing first lets this method also reopen a company. With no chosen company (CompanyId 0 or
    // less), nothing stays open.
    CloseCompanyDatabase();
    TCompanyConfig &company = AppConfig().Company;
    if (company.CompanyId <= 0)
        return;
    // Before the connect: a company under update by a live client stays closed.
    {
        db::Statement check(*tr_MAIN, QStringLiteral("select \"UPDATING\", UPDATING_ATTACHMENT from CEGEK where CEG_ID = :CEG_ID"));
        check.setParam("CEG_ID", company.CompanyId);
        check.open();
        if (check.fetch() && UpdateFlagIsLive(*tr_MAIN, check.value(0), check.value(1))) {
            check.close();
            // The read is rolled back before throwing, so the check leaves no open work in
            // tr_MAIN.
            tr_MAIN->rollbackRetaining();
            throw ber_EXCEPTION(QStringLiteral("Nem tud belépni a cég adataiba, mert frissítik az adatbázist!"));
        }
    }
    db_FIRM.connect(login(CompanyDatabasePath(company.DatabaseName)));
    tr_FIRM = std::make_unique<db::Transaction>(db_FIRM);
    afterCompanyConnect();
}

void Tdm_MAIN::afterCompanyConnect()
{
    TCompanyConfig &company = AppConfig().Company;
    {
        // Only the first row is read; the column checks below decide what can be taken from it.
        db::Statement ceg(*tr_FIRM, QStringLiteral("select * from CEG"));
        ceg.open();
        if (ceg.fetch()) {
            if (hasColumn(ceg, "AKTUALISEV") && !ceg.value("AKTUALISEV").isNull())
                company.Year = uint16_t(ceg.value("AKTUALISEV").toInt());
            // The stored code is shifted up by one, so KIVA 0 gives 1 and KIVA 1 gives 2. A
            // missing or null column gives 0.
            company.KivaStatus = hasColumn(ceg, "KIVA") && !ceg.value("KIVA").isNull() ? uint8_t(ceg.value("KIVA").toInt() + 1) : 0;
            if (hasColumn(ceg, "QUELRICINIT")) {
                // Kept sealed in the row; a key that cannot open it leaves the authenticator
                // without a seed rather than keeping the company closed.
                try {
                    company.AuthenticatorSeed = OpenSecret(ceg.value("QUELRICINIT").toString());
                } catch (const ber_EXCEPTION &) {
                    company.AuthenticatorSeed.clear();
                }
            }
            // The payday month is shifted the same way, and 0 means no payday. For example,
            // KIFIZETES_HONAP 1 with KIFIZETES_NAP 10 gives offset 2 and day 10. The flat-rate
            // values are read only when this column exists.
            if (hasColumn(ceg, "KIFIZETES_HONAP")) {
                if (ceg.value("KIFIZETES_HONAP").isNull()) {
                    company.PaydayMonthOffset = 0;
                    company.PaydayDay = QVariant();
                } else {
                    company.PaydayMonthOffset = uint8_t(ceg.value("KIFIZETES_HONAP").toInt() + 1);
                    company.PaydayDay = ceg.value("KIFIZETES_NAP");
                }
                company.FlatRateTaxpayer = ceg.value("ATALANYADOZO").toInt() == 1;
                company.FlatRateCostRatio = int16_t(ceg.value("ATALANYADO_KLTS").toInt());
            }
        }
    }
    // Runs after the year is set, because the day count is for that year.
    LoadFlatRateTaxDays();
    ExceptionHandler().SetExtendedInfo(company.DatabaseName + QStringLiteral(".gdb"), readVersion(*tr_FIRM));
}

void Tdm_MAIN::CloseCompanyDatabase()
{
    // With no company attached this returns at once, so it may be called with no company open or
    // called twice.
    if (!db_FIRM.connected())
        return;
    // The transaction ends before its attachment disconnects.
    tr_FIRM.reset();
    db_FIRM.disconnect();
    ExceptionHandler().RemoveExtendedInfo(AppConfig().Company.DatabaseName + QStringLiteral(".gdb"));
}

void Tdm_MAIN::LoadFlatRateTaxDays()
{
    TCompanyConfig &company = AppConfig().Company;
    // For a year before 2020, or with no company open, the previous count stays as it was.
    if (company.Year < 2020 || !tr_FIRM)
        return;
    // Days from the later of 1 January and the earliest start to the earlier of 31 December and
    // the latest end (an open end counts as 31 December), over the flat-rate relationships of the
    // employee whose tax number is the company's.
    db::Statement q(*tr_FIRM, QStringLiteral(
        "select datediff(day from udf_MAXDATE(udf_ENCODEDATE(:IN_EV, 1, 1), min(J.KEZDETE)) "
        "to udf_MINDATE(udf_ENCODEDATE(:IN_EV, 12, 31), max(coalesce(J.VEGE, udf_ENCODEDATE(:IN_EV, 12, 31))))) + 1 as NAPOK "
        "from DOLGOZOJOGV J join DOLGOZO D on D.DOLGOZO_ID = J.DOLGOZO_ID, CEG C "
        "where udf_BIN_AND(J.TBADOJOGV_ID, 4) = 4 and D.ADOAZONOSITO = C.ADOAZONOSITO "
        "and J.KEZDETE <= udf_ENCODEDATE(:IN_EV, 12, 31) and (J.VEGE is null or J.VEGE >= udf_ENCODEDATE(:IN_EV, 1, 1))"));
    // Worked example for 2024, with one matching relationship starting on 1 March and no end:
    // datediff from 1 March to 31 December is 305, plus 1 gives 306.
    q.setParam("IN_EV", int(company.Year));
    q.open();
    // With no matching relationship, min and max are null, so the result is null and the count
    // becomes 0.
    company.FlatRateDays = q.fetch() && !q.value(0).isNull() ? int16_t(q.value(0).toInt()) : 0;
}

bool Tdm_MAIN::CheckCompanyDatabaseVersion()
{
    TCompanyConfig &company = AppConfig().Company;
    const QString current = readVersion(*tr_FIRM);
    const QString required = AppConfig().RequiredCompanyDbVersion;
    if (current == required)
        return true;
    if (!uiServices().question(QStringLiteral("Nem megfelelő a(z) %1 adatbázis verziója!!\r\n\njelenlegi verzió: %2 "
                                              "Szükséges verzió: %3\r\nVégrehajtja a frissítést?")
                                   .arg(company.CompanyName + u'(' + CompanyDatabasePath(company.DatabaseName) + u')', current, required),
                               QStringLiteral("Frissítés"))) {
        // When the update is declined, the company is closed and false is returned, so nothing
        // works on an outdated database.
        uiServices().warning(QStringLiteral("Az adatbázis frissítése nélkül nem lehet belépni a választott cégbe!"),
                             QStringLiteral("Frissítés"));
        CloseCompanyDatabase();
        return false;
    }
    // The company is closed before the update and opened again afterwards whatever the outcome, so
    // the update runs on a database this client no longer holds.
    CloseCompanyDatabase();
    TDatabaseUpdate update;
    update.Host = Settings.Host;
    update.Protocol = Settings.Protocol;
    update.DatabaseFolder = Settings.CompanyDbFolder;
    update.SystemDbFolder = Settings.SystemDbFolder;
    QString errorText;
    bool ok = false;
    {
        auto progress = uiServices().beginProgress(QStringLiteral("Adatbázis frissítés"), 100);
        update.OnProgress = [&](int percent) { progress->setPosition(percent); };
        ok = update.UpdateCompany(company.CompanyId, company.DatabaseName + QStringLiteral(".gdb"), errorText, current);
    }
    if (ok)
        uiServices().information(QStringLiteral("Az adatbázis frissítése befejeződött."), QStringLiteral("Frissítés"));
    else
        uiServices().error(errorText, QStringLiteral("Frissítés"));
    OpenCompanyDatabase();
    return ok;
}

int Tdm_MAIN::GetCompanyCount()
{
    // Counts every row of the list, deleted companies included.
    db::Statement q(*tr_MAIN, QStringLiteral("select count(*) as CEGCOUNT from CEGEK"));
    q.open();
    return q.fetch() ? q.value(0).toInt() : 0;
}

int Tdm_MAIN::GetUserCompanyCount(int userId)
{
    // Counts only the user's non-deleted companies linked through USER_CEG.
    db::Statement q(*tr_MAIN, QStringLiteral("select count(C.CEG_ID) as CEGCOUNT from CEGEK C, USER_CEG UC "
                                             "where UC.USERID = :USERID and C.CEG_ID = UC.CEG_ID and C.TOROLT = 0"));
    q.setParam("USERID", userId);
    q.open();
    return q.fetch() ? q.value(0).toInt() : 0;
}

int Tdm_MAIN::GetWorkerCount()
{
    // Reads the company database, so a company must be open.
    db::Statement q(*tr_FIRM, QStringLiteral("select count(D.DOLGOZO_ID) as WORKERCOUNT from DOLGOZO D"));
    q.open();
    return q.fetch() ? q.value(0).toInt() : 0;
}

} // namespace vb

// ---- backup and restore of companies ----

namespace vb {

namespace {

const QString BackupKey = QStringLiteral("\\Software\\Velmora\\Velmoraber\\Path");
const QString BackupValue = QStringLiteral("BackupDirectory");

QString baseName(const QString &path)
{
    // Cuts after the last "/" or "\\" and then at the first dot: "D:\\ment\\alfa.gdb" and
    // "/x/alfa.2.gdb" both give "alfa". With no separator, cut is -1 and the whole name is used.
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return path.mid(cut + 1).section(u'.', 0, 0);
}

// Blank values become null, so they are stored as null and match no row in an equality test.
QVariant nullIfEmpty(const QString &v) { return v.trimmed().isEmpty() ? QVariant() : QVariant(v); }

} // namespace

QString Tdm_MAIN::LastBackupFolder() { return TRegistry().ReadString(BackupKey, BackupValue); }

void Tdm_MAIN::SetLastBackupFolder(const QString &folder) { TRegistry().WriteString(BackupKey, BackupValue, folder); }

TBackUpArray Tdm_MAIN::BackupList(const QDate &today, const QSet<int> &needsBackup)
{
    const int userId = AppConfig().User.UserId;
    const QString date = today.toString(QStringLiteral("yyyy_MM_dd"));
    QString folder = Settings.CompanyDbFolder;
    // Adds a separator in the style the folder already uses: "/" when it contains one, otherwise
    // "\\".
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += folder.contains(u'/') ? u'/' : u'\\';
    TBackUpArray items;
    // The same companies the user sees in the company list.
    for (const CompanyRow &c : LoadListedCompanies(*tr_MAIN, userId, UserSeesAllCompanies(userId))) {
        TBackUp b;
        // The name is cut to 50 characters. Each backup goes into a folder named after the cleaned
        // name and the company id, as a file named by the date in yyyy_MM_dd form.
        b.Name = c.CEGNEV.left(50);
        b.DatabasePath = folder + c.DBNEV + QStringLiteral(".gdb");
        b.BackupFile = CleanFolderName(b.Name) + u'_' + QString::number(c.CEG_ID) + u'/' + date + QStringLiteral(".gbk");
        b.NeedsBackup = needsBackup.contains(c.CEG_ID);
        // One query per company fetches its last backup time; null leaves LastBackup unset.
        db::Statement q(*tr_MAIN, QStringLiteral("select UTOLSOMENTES from CEGEK where CEG_ID = :CEG_ID"));
        q.setParam("CEG_ID", c.CEG_ID);
        q.open();
        if (q.fetch() && !q.value(0).isNull())
            b.LastBackup = q.value(0).toDateTime();
        items.push_back(b);
    }
    return items;
}

void Tdm_MAIN::BackupCompanies(const BackupDialog &dialog, const QSet<int> &needsBackup)
{
    TIBBackup backup;
    backup.SetItems(BackupList(QDate::currentDate(), needsBackup));
    backup.Folder = LastBackupFolder();
    backup.ServerHost = Settings.Host;
    backup.Protocol = Settings.Protocol;
    // The hooks refuse deletion of the open company and record each finished backup in the list.
    backup.BeforeBackup = [this](const QString &path, bool &del) { BeforeBackupDatabase(path, del); };
    backup.AfterBackup = [this](const QString &path, bool deleted) { AfterBackupDatabase(path, deleted); };
    // The chosen folder is remembered even when the dialog throws.
    try {
        dialog(backup, QStringLiteral("Cégek mentése"));
    } catch (...) {
        SetLastBackupFolder(backup.Folder);
        throw;
    }
    SetLastBackupFolder(backup.Folder);
}

void Tdm_MAIN::BeforeBackupDatabase(const QString &databasePath, bool &deleteAfterBackup)
{
    // A requested deletion of the open company's file is switched off. The file is matched by base
    // name, ignoring case.
    if (deleteAfterBackup && AppConfig().Company.CompanyId > 0
        && baseName(databasePath).compare(AppConfig().Company.DatabaseName, Qt::CaseInsensitive) == 0) {
        deleteAfterBackup = false;
        uiServices().warning(QStringLiteral("Az aktuális céget nem lehet törölni!"));
    }
}

void Tdm_MAIN::AfterBackupDatabase(const QString &databasePath, bool deleted)
{
    // Only live rows with that database name are touched. TOROLT becomes 1 only when the file was
    // deleted, and 'now' stores the server's current timestamp.
    db::Statement upd(*tr_MAIN, QStringLiteral("update CEGEK set UTOLSOMENTES = 'now', TOROLT = iif(:DELETED = 1, 1, TOROLT) "
                                               "where DBNEV = :DBNEV and TOROLT = 0"));
    upd.setParam("DELETED", deleted ? 1 : 0);
    upd.setParam("DBNEV", baseName(databasePath));
    upd.execute();
    tr_MAIN->commitRetaining();
}

void Tdm_MAIN::BackupOnExit(const BackupDialog &dialog)
{
    // Runs only when this client is the system database's only attachment and the user's option is
    // on.
    if (db_MAIN.attachmentCount() > 1 || !AppConfig().User.GetBoolParam(QStringLiteral("EDIT_BACKUPONEXIT")))
        return;
    QSet<int> needs;
    {
        // Timestamp differences are in days. This picks used companies never backed up, or used
        // more than 0.007 of a day after their last backup.
        db::Statement q(*tr_MAIN, QStringLiteral("select CEG_ID from CEGEK where TOROLT = 0 and UTOLSOHASZNALAT is not null "
                                                 "and (UTOLSOMENTES is null or UTOLSOHASZNALAT - UTOLSOMENTES > 0.007)"));
        q.open();
        while (q.fetch())
            needs.insert(q.value(0).toInt());
    }
    if (needs.isEmpty())
        return;
    if (uiServices().question(QStringLiteral("Van egy vagy több cég a rendszerben, aminek használata után nem végeztek "
                                             "biztonsági mentést!\r\nAkarja, hogy végrehajtódjon a biztonsági mentés?")))
        BackupCompanies(dialog, needs);
}

Tdm_MAIN::RestoreRegistration Tdm_MAIN::RegisterRestoredDatabase(const QString &connectionString)
{
    QString name, taxNumber, taxId;
    {
        // A temporary connection reads the restored CEG row and is closed before the company list
        // is touched.
        db::Connection restored;
        restored.connect(login(connectionString));
        db::Transaction tr(restored);
        db::Statement q(tr, QStringLiteral("select NEV,ADOSZAM,ADOAZONOSITO from CEG"));
        q.open();
        if (q.fetch()) {
            name = q.value(0).toString();
            taxNumber = q.value(1).toString().trimmed();
            taxId = q.value(2).toString().trimmed();
        }
    }
    const QString newName = baseName(connectionString);

    struct Match { int id; QString dbName; bool deleted; };
    std::vector<Match> matches;
    {
        // Live rows come first, then lower ids first. Rows without a database name are skipped.
        db::Statement q(*tr_MAIN, QStringLiteral("select CEG_ID,DBNEV,TOROLT from CEGEK where ADOSZAM=:ADOSZAM or ADOAZONOSITO=:ADOAZONOSITO "
                                                 "order by TOROLT, CEG_ID"));
        q.setParam("ADOSZAM", nullIfEmpty(taxNumber));
        q.setParam("ADOAZONOSITO", nullIfEmpty(taxId));
        q.open();
        while (q.fetch())
            if (!q.value(1).isNull() && !q.value(1).toString().trimmed().isEmpty())
                matches.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toInt() == 1});
    }

    // Worked cases. With two live matches, the user is asked whether to add the copy as a separate
    // company. When the first match is live, replacing it is offered, and No leads to the
    // separate-company question. When only deleted rows match, the first is replaced without
    // asking, reusing that row.
    bool replace = !matches.empty();
    if (matches.size() > 1 && !matches[1].deleted) {
        if (!uiServices().question(QStringLiteral("A visszaállított cég (%1) adószáma és adóazonosítója a rendszer két különböző "
                                                  "cégéhez tartozik.\r\nFelvegyem külön cégként?").arg(name)))
            return RestoreRegistration::Cancelled;
        replace = false;
    } else if (replace && !matches[0].deleted) {
        if (!uiServices().question(QStringLiteral("A visszaállítandó cég (%1) egy példánya már bent van a rendszerben.\r\n"
                                                  "Lecseréli a meglévőt a visszatöltöttre? A régi adatbázis átnevezve megmarad.\r\n"
                                                  "(Nem: további lehetőségek)").arg(name))) {
            if (!uiServices().question(QStringLiteral("Felvegyem a visszatöltött adatbázist (%1) külön cégként?").arg(name)))
                return RestoreRegistration::Cancelled;
            replace = false;
        }
    }

    TCompanyConfig &company = AppConfig().Company;
    QString renamedFrom, renamedTo;
    try {
        if (replace) {
            const Match &old = matches[0];
            // The list row takes the restored name, file and numbers and becomes live again.
            db::Statement upd(*tr_MAIN, QStringLiteral("update CEGEK set CEGNEV=:NEV, DBNEV=:DBNEV, ADOSZAM=:ADOSZAM, "
                                                       "ADOAZONOSITO=:ADOAZONOSITO, TOROLT=0 where CEG_ID=:CEG_ID"));
            upd.setParam("NEV", name);
            upd.setParam("DBNEV", newName);
            upd.setParam("ADOSZAM", nullIfEmpty(taxNumber));
            upd.setParam("ADOAZONOSITO", nullIfEmpty(taxId));
            upd.setParam("CEG_ID", old.id);
            upd.execute();
            const bool wasOpen = company.CompanyId == old.id;
            // The old file matters only when its row was live; a deleted row's file is left alone.
            if (!old.deleted) {
                if (wasOpen)
                    CloseCompanyDatabase();
                const QString oldPath = CompanyDatabasePath(old.dbName);
                // Only a local file is renamed. With a server host, the old file stays where it
                // is.
                if (Settings.Host.isEmpty() && QFileInfo::exists(oldPath)) {
                    {
                        db::Connection check;
                        check.connect(login(oldPath));
                        // More than one attachment means another client besides this check holds
                        // the file.
                        if (check.attachmentCount() > 1)
                            throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" adatbázist nem lehet lecserélni, mert valaki használja!").arg(name));
                    }
                    // Kept under a name no company uses, so nothing is lost if the restored copy
                    // turns out to be the wrong one.
                    renamedTo = CompanyDatabasePath(old.dbName + QStringLiteral("_regi_")
                                                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
                    if (!QFile::rename(oldPath, renamedTo))
                        throw ber_EXCEPTION(QStringLiteral("A(z) %1 adatbázis nem nevezhető át!").arg(oldPath));
                    renamedFrom = oldPath;
                }
            }
            // The list is committed only after the rename succeeds. A failure before this point
            // rolls back the list change and restores the file name.
            tr_MAIN->commitRetaining();
            // The open company is reopened under the restored file's name.
            if (wasOpen && !old.deleted) {
                company.DatabaseName = newName;
                OpenCompanyDatabase();
            }
            return RestoreRegistration::Replaced;
        }
        // A new list row gets its id from GEN_CEG_ID and starts live and not updating.
        db::Statement ins(*tr_MAIN, QStringLiteral("insert into CEGEK (CEG_ID,CEGNEV,DBNEV,ADOSZAM,ADOAZONOSITO,\"UPDATING\",TOROLT) "
                                                   "values(gen_id(GEN_CEG_ID,1),:NEV,:DBNEV,:ADOSZAM,:ADOAZONOSITO,0,0)"));
        ins.setParam("NEV", name);
        ins.setParam("DBNEV", newName);
        ins.setParam("ADOSZAM", nullIfEmpty(taxNumber));
        ins.setParam("ADOAZONOSITO", nullIfEmpty(taxId));
        ins.execute();
        tr_MAIN->commitRetaining();
        return RestoreRegistration::Inserted;
    } catch (...) {
        tr_MAIN->rollbackRetaining();
        if (!renamedFrom.isEmpty())
            QFile::rename(renamedTo, renamedFrom);
        throw;
    }
}

void Tdm_MAIN::BeforeRestoreDatabase(const QString &newFileName, bool &proceed)
{
    // The system database's file name is refused whatever its letter case.
    if (newFileName.toUpper() == QLatin1String("VELMORABER.GDB")) {
        uiServices().warning(QStringLiteral("A velmoraber.gdb adatbázis nem lehet visszaállítani, mert ütközést okozhat!"));
        proceed = false;
    }
}

void Tdm_MAIN::AfterRestoreDatabase(const QString &newFileName)
{
    const QString path = db::BuildDatabasePath(Settings.Host, Settings.CompanyDbFolder, newFileName, Settings.Protocol);
    bool drop = false;
    try {
        // A cancelled or failed registration drops the restored file, so no file is left that no
        // list row names.
        drop = RegisterRestoredDatabase(path) == RestoreRegistration::Cancelled;
    } catch (const std::exception &e) {
        // The message text comes from whichever exception kind was thrown, otherwise from what().
        const auto *be = dynamic_cast<const ber_EXCEPTION *>(&e);
        const auto *de = dynamic_cast<const db::DbError *>(&e);
        uiServices().error(QStringLiteral("Az adatbázist () nem lehet beilleszteni a rendszerbe!\r\n"
                                          "Elképzelhető, hogy nem VelmoraBÉR adatbázis.\r\nHibaüzenet:\r\n")
                           + (be ? be->message() : de ? de->text() : QString::fromUtf8(e.what())));
        drop = true;
    }
    if (drop) {
        QString refusal;
        // When the drop is refused, the reason goes to the user as a warning.
        if (!db::DropDatabase(newFileName, login(path), &refusal))
            uiServices().warning(refusal);
    }
}

void Tdm_MAIN::PrepareRestore(TIBRestore &restore)
{
    restore.RestoreFolder = Settings.CompanyDbFolder;
    restore.ServerHost = Settings.Host;
    restore.ProtocolText = db::ProtocolName(Settings.Protocol);
    // With no protocol name, LOCAL is used.
    if (restore.ProtocolText.isEmpty())
        restore.ProtocolText = QStringLiteral("LOCAL");
    // The hooks tie the restore dialog to the checks and to the registration above.
    restore.BeforeRestore = [this](const QString &file, bool &proceed) { BeforeRestoreDatabase(file, proceed); };
    restore.AfterRestore = [this](const QString &file) { AfterRestoreDatabase(file); };
}

} // namespace vb
