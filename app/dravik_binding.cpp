/*
 * Loads the online-invoice library on first use and keeps one shared reference to its interface.
 * GetInterface takes the mutex, loads the library from path_ or the program folder, and calls the
 * GetDravik export only while nothing is cached. Each later call hands out a copy of the cached
 * reference, which takes its own AddRef. TestDravikSettings pushes credentials through that
 * interface.
 */
#include "app/dravik_binding.h"

#include <cstdlib>

namespace vb {

TDravik::TDravik(QString path) : path_(std::move(path)) {}

TDravik::~TDravik()
{
    // The cached reference is released before the library is unloaded, because Release runs code
    // inside the library.
    cached_.reset();
    library_.Unload();
}

DravikInterface TDravik::GetInterface()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!cached_) {
        const QString path = path_.isEmpty() ? ProgramLibraryPath(QStringLiteral("libdravik.so")) : path_;
        auto getDravik = reinterpret_cast<dravik::TGetDravik>(library_.Load(path, dravik::GetDravikName));
        dravik::IDravik *intf = nullptr;
        // A negative result or a null pointer counts as failure; cached_ stays empty, so the next
        // call tries again.
        if (getDravik(&intf) < 0 || !intf)
            throw LibraryLoadError(QStringLiteral("Az online számla könyvtár nem adott kapcsolatot."));
        cached_ = DravikInterface(intf);
    }
    return cached_;
}

bool TDravik::IsLoaded() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return library_.IsLoaded();
}

TDravik &GetDravikLibrary()
{
    static TDravik library;
    return library;
}

TDravikTestResult TestDravikSettings(const TDravikCredentials &credentials, TDravik &library)
{
    DravikInterface intf = library.GetInterface();
    // The UTF-8 temporary lives only until the end of this statement, so the pointer is valid only
    // during the call.
    intf->SetUserName(credentials.UserName.toUtf8().constData());
    intf->SetPassword(credentials.Password.toUtf8().constData());
    intf->SetTaxNumber(credentials.TaxNumber.toUtf8().constData());
    intf->SetSignKey(credentials.SignKey.toUtf8().constData());
    intf->SetExchangeKey(credentials.ExchangeKey.toUtf8().constData());
    if (intf->TestSettings("", 2))
        return {true, QStringLiteral("A NAV Online Számla adatok tesztelése sikeresen lefutott!")};
    char *error = nullptr;
    intf->GetLastError(&error);
    const QString reason = error ? QString::fromUtf8(error) : QString();
    // The library's error text is malloc'ed and becomes ours, so it is freed here; freeing a null
    // pointer does nothing.
    std::free(error);
    return {false, QStringLiteral("Hiba a NAV Online Számla adatok tesztelése során:\r\n\r\n") + reason};
}

} // namespace vb
