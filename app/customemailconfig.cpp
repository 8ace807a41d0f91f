/*
 * Reads the e-mail columns of the company's CEG row through the company transaction into the
 * TCustomEmailConfig fields. It turns those fields into a configured sender of the Postrin
 * binding. Load always starts from Clear, so a missing row leaves empty texts and zero numbers.
 * TestCompanyEmailSettings works apart from the stored row: it takes the dialog's values, saved or
 * not, and only tests connecting and logging in.
 */
#include "app/customemailconfig.h"

#include "app/secretstore.h"
#include "platform/db/statement.h"

namespace vb {

TCustomEmailConfig::TCustomEmailConfig(db::Transaction &companyTransaction) : transaction_(companyTransaction) {}

TCustomEmailConfig::~TCustomEmailConfig() = default;

void TCustomEmailConfig::Clear()
{
    Password.clear();
    FromAddress.clear();
    UserName.clear();
    Port = 0;
    CompanyEmail.clear();
    Host.clear();
    Security = 0;
    FromName.clear();
    Bcc.clear();
}

// Calls Clear first, so that when CEG has no row the object reads as not configured.
void TCustomEmailConfig::Load()
{
    Clear();
    db::Statement q(transaction_,
                    QStringLiteral("select\r\n"
                                   "  C.EMAIL as COMPANYEMAIL, C.EMAIL_CIM, C.EMAIL_BCC, C.EMAIL_NEV, C.EMAIL_SERVER, "
                                   "C.EMAIL_PORT, C.EMAIL_SSL,\r\n"
                                   "  C.EMAIL_USERNAME, C.EMAIL_PASSWORD\r\n"
                                   "from\r\n"
                                   "  CEG C"));
    q.open();
    if (!q.fetch())
        return;
    CompanyEmail = q.value("COMPANYEMAIL").toString();
    FromAddress = q.value("EMAIL_CIM").toString();
    Bcc = q.value("EMAIL_BCC").toString();
    FromName = q.value("EMAIL_NEV").toString();
    Host = q.value("EMAIL_SERVER").toString();
    // A null port becomes 0, which IsConfigured treats as not configured.
    Port = q.value("EMAIL_PORT").isNull() ? 0 : q.value("EMAIL_PORT").toInt();
    // A null value reads as 0. Other values are cut to uint8_t.
    Security = q.value("EMAIL_SSL").isNull() ? 0 : static_cast<uint8_t>(q.value("EMAIL_SSL").toInt());
    UserName = q.value("EMAIL_USERNAME").toString();
    Password = OpenSecret(q.value("EMAIL_PASSWORD").toString());
}

// Authentication is always switched on. The Bcc is added as a blind copy, so it reaches the server
// as a recipient but never appears in the message headers.
PostrinSender TCustomEmailConfig::CreateSender() const
{
    PostrinSender sender = Postrin().CreateSender();
    sender->SetHost(PostrinText(Host))
        ->SetPort(Port)
        ->SetSecurity(Security)
        ->SetUseAuthentication(1)
        ->SetUserName(PostrinText(UserName))
        ->SetPassword(PostrinText(Password))
        ->SetFromAddress(PostrinText(FromAddress))
        ->SetFromName(PostrinText(FromName))
        ->AddBcc(PostrinText(Bcc));
    return sender;
}

bool TCustomEmailConfig::IsConfigured() const
{
    // The host is trimmed only for this check; Load keeps the stored value with its spaces.
    return !Host.trimmed().isEmpty() && Port != 0;
}

TEmailSettingsTestResult TestCompanyEmailSettings(const TEmailServerSettings &settings, TPostrinLibrary &library)
{
    PostrinSender sender = library.CreateSender();
    // 2000 ms connect and read limits keep the dialog's test button from hanging on a server that
    // does not answer.
    sender->SetConnectTimeout(2000)
        ->SetReadTimeout(2000)
        ->SetHost(PostrinText(settings.Host))
        ->SetPort(settings.Port)
        ->SetSecurity(settings.Security)
        ->SetUseAuthentication(1)
        ->SetUserName(PostrinText(settings.UserName))
        ->SetPassword(PostrinText(settings.Password));
    postrin::WideChar *error = nullptr;
    const bool ok = sender->TestConnection(&error);
    // The library's error text is taken whether or not the test succeeded, and is used only in the
    // failure message.
    const QString reason = TakePostrinString(error);
    if (ok)
        return {true, QStringLiteral("Az e-mail beállítások tesztelése SIKERES!")};
    return {false, QStringLiteral("Hiba az e-mail beállítások tesztelése során!\r\n\r\n") + reason};
}

} // namespace vb
