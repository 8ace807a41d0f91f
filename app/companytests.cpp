#include "app/companytests.h"

namespace vb {

CompanyEmailTest &CompanyEmailTestHook()
{
    static CompanyEmailTest hook = [](const TCompanyEmailTest &, QString &errorText) {
        errorText = QStringLiteral("Az e-mail küldő könyvtár ebben a programváltozatban nem érhető el.");
        return false;
    };
    return hook;
}

CompanyNoiTest &CompanyNoiTestHook()
{
    static CompanyNoiTest hook = [](const TCompanyNoiTest &, QString &errorText) {
        errorText = QStringLiteral("A NAV Online Számla könyvtár ebben a programváltozatban nem érhető el.");
        return false;
    };
    return hook;
}

} // namespace vb
