#include "app/companytests.h"

#include "app/customemailconfig.h"
#include "app/dravik_binding.h"

namespace vb {

namespace {

// The libraries give the whole text the dialog shows; the dialog adds its own caption line, so
// only the reason after it travels back.
QString ReasonAfter(const QString &message, const QString &caption)
{
    return message.startsWith(caption) ? message.mid(caption.size()) : message;
}

} // namespace

CompanyEmailTest &CompanyEmailTestHook()
{
    static CompanyEmailTest hook = [](const TCompanyEmailTest &s, QString &errorText) {
        TEmailServerSettings settings;
        settings.Host = s.Host;
        settings.Port = s.Port;
        settings.Security = s.Security;
        if (s.Authentication) {
            settings.UserName = s.UserName;
            settings.Password = s.Password;
        }
        const TEmailSettingsTestResult result = TestCompanyEmailSettings(settings);
        if (!result.Ok)
            errorText = ReasonAfter(result.Message, EmailTestFailureText);
        return result.Ok;
    };
    return hook;
}

CompanyNoiTest &CompanyNoiTestHook()
{
    static CompanyNoiTest hook = [](const TCompanyNoiTest &s, QString &errorText) {
        const TDravikTestResult result =
            TestDravikSettings({s.UserName, s.Password, s.TaxNumber, s.SignKey, s.ExchangeKey});
        if (!result.Ok)
            errorText = ReasonAfter(result.Message, NoiTestFailureText);
        return result.Ok;
    };
    return hook;
}

} // namespace vb
