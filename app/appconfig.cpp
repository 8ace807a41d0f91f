/*
 * Holds the program-wide settings: the open company's fields, the logged-in user's parameters, and
 * the version and folder values. All of them are reached through the single TAppConfig that
 * AppConfig() builds on first use. The user's parameters load from the system database as
 * "name=value" strings, one per defined parameter, and are looked up by name without regard to
 * case. SetParam writes through the transaction given by SetDatabase, updating the user's row or
 * inserting one. It changes the cached string only after the commit, so the list and the database
 * stay in step.
 */
#include "app/appconfig.h"

#include "platform/core/berexception.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#ifndef VB_VERSION
// Used when the build defines no version, so ProgramVersion always has text.
#define VB_VERSION "0.0.0"
#endif

namespace vb {

QString ProgramVersion()
{
    return QStringLiteral(VB_VERSION);
}

void TCompanyConfig::Clear()
{
    // Clearing resets the year to the current calendar year, not to zero.
    Year = uint16_t(QDate::currentDate().year());
    CompanyId = 0;
    CompanyName.clear();
    TaxNumber.clear();
    DatabaseName.clear();
    KivaStatus = 0;
    PaydayMonthOffset = 0;
    PaydayDay = QVariant();
    FlatRateTaxpayer = false;
    FlatRateDays = 0;
    FlatRateCostRatio = 0;
    AuthenticatorSeed.clear();
}

void TUserConfig::Clear()
{
    UserId = 0;
    UserName.clear();
    Params.clear();
}

void TUserConfig::SetUserId(int32_t id)
{
    // An unchanged id skips the database query.
    if (id == UserId)
        return;
    UserId = id;
    Reload();
}

void TUserConfig::Reload()
{
    Params.clear();
    // With no user or no transaction the list stays empty, so HasParam answers false and GetParam
    // throws for every name.
    if (UserId <= 0 || !tr_)
        return;
    // The right outer join yields one row per PARAMETEREK entry; when the user has no USER_PARAMS
    // row for it, PARAMVALUE is null and the default column is used.
    db::Statement q(*tr_,
                    QStringLiteral("select P.PARAMNAME, UP.PARAMVALUE, P.PARAMVALUE as DEFAULTPARAM "
                                   "from USER_PARAMS UP right outer join PARAMETEREK P "
                                   "on (P.PARAMETER_ID = UP.PARAMETER_ID and UP.USERID = :USERID)"));
    q.setParam("USERID", UserId);
    q.open();
    while (q.fetch()) {
        const QVariant own = q.value("PARAMVALUE");
        // Example: no own value and a default of " True " gives "True".
        const QString value = (own.isNull() ? q.value("DEFAULTPARAM").toString() : own.toString()).trimmed();
        Params << q.value("PARAMNAME").toString().trimmed() + u'=' + value;
    }
    q.close();
}

int TUserConfig::indexOf(const QString &name) const
{
    for (int i = 0; i < Params.size(); ++i)
        if (Params[i].section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TUserConfig::HasParam(const QString &name) const
{
    return indexOf(name) >= 0;
}

QVariant TUserConfig::GetParam(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw ber_EXCEPTION(QStringLiteral("A paraméter (%1) nem létezik").arg(name));
    // Everything after the first '=' is the value, so "A=b=c" yields "b=c".
    return Params[i].section(u'=', 1);
}

bool TUserConfig::GetBoolParam(const QString &name) const
{
    // Only "true" in any letter case counts; any other text, empty included, is false.
    return GetParam(name).toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

void TUserConfig::SetParam(const QString &name, const QVariant &value)
{
    // Without a logged-in user the call returns quietly and changes nothing.
    if (UserId <= 0)
        return;
    const int i = indexOf(name);
    if (i < 0)
        throw ber_EXCEPTION(QStringLiteral("A paraméter (%1) nem létezik").arg(name));
    if (!tr_)
        throw ber_EXCEPTION(QStringLiteral("Nincs kapcsolat a rendszer adatbázissal."));
    const QString text = value.toString();
    try {
        // Neither statement matches a parameter of group 0, so those stay out of reach here; the
        // update runs first and the insert only when no row was there.
        db::Statement upd(*tr_, QStringLiteral("update USER_PARAMS UP set UP.PARAMVALUE = :PARAMVALUE "
                                               "where UP.USERID = :USERID and UP.PARAMETER_ID = "
                                               "(select P.PARAMETER_ID from PARAMETEREK P where P.PARAMNAME = :PARAMNAME and P.PARAMGROUP_ID <> 0)"));
        upd.setParam("PARAMVALUE", text);
        upd.setParam("USERID", UserId);
        upd.setParam("PARAMNAME", Params[i].section(u'=', 0, 0));
        if (upd.execute() == 0) {
            db::Statement ins(*tr_, QStringLiteral("insert into USER_PARAMS (USERID, PARAMETER_ID, PARAMVALUE) "
                                                   "select :USERID, P.PARAMETER_ID, :PARAMVALUE from PARAMETEREK P "
                                                   "where P.PARAMNAME = :PARAMNAME and P.PARAMGROUP_ID <> 0"));
            ins.setParam("USERID", UserId);
            ins.setParam("PARAMVALUE", text);
            ins.setParam("PARAMNAME", Params[i].section(u'=', 0, 0));
            // Zero inserted rows means the name is not an editable parameter; the throw reaches
            // the catch below and is rolled back.
            if (ins.execute() == 0)
                throw ber_EXCEPTION(QStringLiteral("A(z) %1 program paraméter csak a paraméterek beállításánál módosítható.")
                                        .arg(name));
        }
        // Retaining keeps the shared transaction open for the statements that follow.
        tr_->commitRetaining();
    } catch (...) {
        tr_->rollbackRetaining();
        throw;
    }
    // The cache changes only after the commit and keeps the stored spelling of the name.
    Params[i] = Params[i].section(u'=', 0, 0) + u'=' + text;
}

TAppConfig::TAppConfig()
{
    // Without a QCoreApplication the path comes from the Linux /proc link of the running
    // executable.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                         : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    ProgramFolder = QFileInfo(program).absolutePath() + u'/';
    Clear(true);
}

void TAppConfig::Clear(bool alsoSystemVersion)
{
    Company.Clear();
    User.Clear();
    VersionCaption.clear();
    RequiredCompanyDbVersion.clear();
    // Clear(false) keeps the required system database version while everything else resets.
    if (alsoSystemVersion)
        RequiredSystemDbVersion.clear();
}

QString TAppConfig::GetVersionCaption()
{
    // Built once and cached; later calls return the stored text.
    if (VersionCaption.isEmpty())
        VersionCaption = ProgramVersion() + QStringLiteral(" (") + ProgramVersion() + QStringLiteral(") ");
    return VersionCaption;
}

TAppConfig &AppConfig()
{
    // A function-local static: built on the first call, initialised thread-safely since C++11, and
    // shared by every caller.
    static TAppConfig config;
    return config;
}

} // namespace vb
