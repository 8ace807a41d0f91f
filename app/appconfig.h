#pragma once
// The program's settings: the one global of the program, reached through AppConfig(). It holds
// the required database versions, the program folder, the secrets the deployment gives (never
// constants of the code), the open company and the logged-in user.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace vb {

namespace db {
class Transaction;
}

class TCompanyConfig {
public:
    TCompanyConfig() { Clear(); }

    uint16_t Year = 0;
    // 0 no company chosen yet, -1 none could be opened, above 0 the open company's CEG_ID.
    int32_t CompanyId = 0;
    QString CompanyName;
    QString TaxNumber;
    // File name of the company database without folder and extension.
    QString DatabaseName;
    // 0 undetermined, 1 not a small-business-tax payer, 2 a payer.
    uint8_t KivaStatus = 0;
    // 0 not set, 1 pay day in the payroll month, 2 in the following month.
    uint8_t PaydayMonthOffset = 0;
    QVariant PaydayDay;
    bool FlatRateTaxpayer = false;
    int16_t FlatRateCostRatio = 0;
    int16_t FlatRateDays = 0;
    QString AuthenticatorSeed;

    void Clear();
    // The first 8 characters of the tax number: the key the last used company is kept under.
    QString TaxNumberPrefix() const { return TaxNumber.left(8); }
};

class TUserConfig {
public:
    int32_t UserId = 0;
    QString UserName;
    // "name=value" for every program parameter: the user's value, else the default.
    QStringList Params;

    // The system database's main transaction the parameters are read and written on.
    void SetDatabase(db::Transaction *systemTransaction) { tr_ = systemTransaction; }

    void Clear();
    // A new id reloads the parameters; the same id does nothing.
    void SetUserId(int32_t id);
    void Reload();
    bool HasParam(const QString &name) const;
    // The value as text; an unknown name raises "A paraméter (%s) nem létezik".
    QVariant GetParam(const QString &name) const;
    // A switch parameter ("True"/"False").
    bool GetBoolParam(const QString &name) const;
    // Changes the user's own value (inserting his row when he has none); the program-wide
    // default stays as it is: only the parameter editor changes defaults.
    void SetParam(const QString &name, const QVariant &value);

private:
    int indexOf(const QString &name) const;
    db::Transaction *tr_ = nullptr;
};

class TAppConfig {
public:
    TAppConfig();

    QString RequiredCompanyDbVersion;
    QString RequiredSystemDbVersion;
    QString VersionCaption;
    TCompanyConfig Company;
    TUserConfig User;
    // The program file's folder, with a trailing "/".
    QString ProgramFolder;
    QString DatabaseAdminUser;
    QString DatabaseAdminPassword;
    QString UpdateArchivePassword;

    void Clear(bool alsoSystemVersion);
    QString GetVersionCaption();
};

TAppConfig &AppConfig();

// The program's version as the build stamps it.
QString ProgramVersion();

} // namespace vb
