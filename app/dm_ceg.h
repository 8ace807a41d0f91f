#pragma once
// The company data module: the one company row (CEG) of the open company with its rules, its
// sites and activity codes, the lookups the company dialog offers, and the company's line in
// the system database's company list (CEGEK), which follows every save.
//
// The row is addressed by its database key (RDB$DB_KEY), never by its name. The company row and
// the company list are changed in one transaction over both attachments, committed in two
// phases: a failure of either leaves both as they were. The secret columns (the SMTP password,
// the online-invoice credentials, the authenticator seed) are kept sealed (secretstore.h); the
// clear text only travels through SetSecret and SecretText.

#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace vb {

class TIranyitoszam;

class Tdm_MAIN;

// One row of an in-memory lookup: its key and its text.
struct TLookupItem {
    QVariant Key;
    QString Text;
};
using TLookupTable = QVector<TLookupItem>;

enum class TCompanySecret { EmailPassword, NoiPassword, NoiSignKey, NoiExchangeKey, AuthenticatorSeed };

// What the e-mail test needs: the values being edited, saved or not.
struct TCompanyEmailTest {
    int ConnectTimeoutMs = 2000;
    int ReadTimeoutMs = 2000;
    QString Host;
    int Port = 0;
    int Security = 0;        // 0 none, 1 STARTTLS, 2 SSL/TLS
    bool Authentication = true;
    QString UserName;
    QString Password;
};

// What the online-invoice settings test needs.
struct TCompanyNoiTest {
    QString UserName;
    QString Password;
    QString TaxNumber;
    QString SignKey;
    QString ExchangeKey;
};

class Tdm_CEG {
public:
    // Opens every dataset and lookup on the connections of `dm` (the company must be open).
    explicit Tdm_CEG(Tdm_MAIN &dm);
    ~Tdm_CEG();
    Tdm_CEG(const Tdm_CEG &) = delete;
    Tdm_CEG &operator=(const Tdm_CEG &) = delete;

    Tdm_MAIN &dm;

    // The company row and the company list, one transaction over both attachments.
    db::Transaction tr_CEG;
    // Sites and activity codes commit on their own, so their windows never release the lock
    // the company row holds while the dialog is open.
    db::Transaction tr_TELEPHELY;
    // The bank list of the system database.
    db::Transaction tr_PENZINTEZET;

    db::TIBExtDataSet eds_CEG;
    db::TIBExtDataSet eds_TELEPHELYEK;
    db::TIBExtDataSet eds_TEAOR;

    db::TIBExtQuery qry_KIFIZETOHELY, qry_BEVALLASTIPUS, qry_AFAFIZMOD, qry_KONYVELESIFORMA, qry_FOGLFORMA, qry_MEP,
        qry_ORSZAGOK, qry_PENZINTEZET;

    TLookupTable mem_SZAKKEPZESIALAP, mem_NAPIBERMODSZER, mem_ORABERESPOTLEK, mem_NEMFOTEVGYAKROLAT, mem_HIVBEJELENT,
        mem_ATALANYADOKLTS, mem_KIFIZETES, mem_SSL, mem_COVIDTESZOR, mem_COVIDTESZOR202011;

    // Puts the company row into edit (a protected edit: other clients cannot change it), or
    // inserts it when the database has none yet.
    void EditOrInsert();
    // Posts the row when it is being edited, writes the company list and commits both in two
    // phases; then the open company's settings follow the saved row. Throws what refuses it;
    // then nothing is committed and the row stays as it was being edited or posted.
    void Save();
    // Leaves the edit and rolls back whatever was posted.
    void Cancel();
    // The work of Save after the posts: the company list, the two-phase commit, the settings.
    void CommitSaved();

    // Whether the row holds a value for the secret (shown as "stored", never in clear).
    bool HasSecret(TCompanySecret secret) const;
    // The clear text of a secret of the row being edited (for the tests of the settings).
    QString SecretText(TCompanySecret secret) const;
    // Seals `clear` (trimmed) into the row; an empty text clears it. The row must be in edit.
    void SetSecret(TCompanySecret secret, const QString &clear);
    static QString SecretColumn(TCompanySecret secret);

    // Whether the tax number, rather than the tax identifier, is the required one of the two.
    bool TaxNumberRequired() const;
    // The input mask of a column ("########-#-##" style, "#" a digit); empty when it has none.
    static QString EditMask(const QString &fieldName);

    TCompanyEmailTest EmailTestSettings() const;
    TCompanyNoiTest NoiTestSettings() const;
    // The two test buttons: they run the installed hook (companytests.h) and show its outcome.
    void TestEmailSettings();
    void TestNoiSettings();

    // Asked to put the focus on the tax number when a save is refused for it.
    std::function<void()> OnFocusTaxNumber;

    // The columns the program writes, in the order of the table.
    static const QStringList &Columns();

private:
    void setupCompanyRow();
    void setupSites();
    void setupActivityCodes();
    void openLookups();
    void fillMemoryTables();
    void newCompanyRow();
    void beforePostCompany();
    void writeCompanyList();
    void refreshCompanySettings();
    void sealLegacySecrets();

    void TownFollowsCode(db::TIBExtDataSet &ds, TIranyitoszam &irsz, const QString &codeField,
                         const QString &townField);
    bool settingTownFromCode_ = false;
};

// The clear online-invoice password of a stored value: a sealed one is opened, one stored by
// an earlier version (scrambled) is unscrambled.
QString OpenNoiPassword(const QString &stored);

// True when a masked value holds nothing but the mask's separators and blanks ("- -").
bool IsEmptyMaskedValue(const QString &value);

} // namespace vb
