#pragma once
// The two test buttons of the company data dialog reach the e-mail and the online-invoice
// libraries through these hooks; by default they load the libraries from the program folder,
// and a test may put a stand-in in their place.

#include "app/dm_ceg.h"

#include <QString>
#include <functional>

namespace vb {

// True when the test succeeded; otherwise `errorText` holds the library's (or server's) text.
using CompanyEmailTest = std::function<bool(const TCompanyEmailTest &settings, QString &errorText)>;
using CompanyNoiTest = std::function<bool(const TCompanyNoiTest &settings, QString &errorText)>;

CompanyEmailTest &CompanyEmailTestHook();
CompanyNoiTest &CompanyNoiTestHook();

inline const QString EmailTestSuccessText = QStringLiteral("Az e-mail beállítások tesztelése SIKERES!");
inline const QString EmailTestFailureText = QStringLiteral("Hiba az e-mail beállítások tesztelése során!\r\n\r\n");
inline const QString NoiTestSuccessText = QStringLiteral("A NAV Online Számla adatok tesztelése sikeresen lefutott!");
inline const QString NoiTestFailureText = QStringLiteral("Hiba a NAV Online Számla adatok tesztelése során:\r\n\r\n");

} // namespace vb
