#pragma once
// The program's binding of libdravik.so, the online-invoice client: one TDravik per process
// (GetDravikLibrary), which loads the library from the program's folder on the first
// GetInterface, keeps the one interface it gives and frees both when the program ends.

#include "app/dravik_intf.h"
#include "app/runtimelibrary.h"

#include <QString>

#include <mutex>

namespace vb {

// One reference to the library's interface.
class DravikInterface {
public:
    DravikInterface() = default;
    explicit DravikInterface(dravik::IDravik *intf) : intf_(intf) {}  // takes over one reference
    ~DravikInterface() { reset(); }
    DravikInterface(const DravikInterface &other) : intf_(other.intf_)
    {
        if (intf_)
            intf_->AddRef();
    }
    DravikInterface &operator=(const DravikInterface &other)
    {
        DravikInterface copy(other);
        std::swap(intf_, copy.intf_);
        return *this;
    }
    dravik::IDravik *operator->() const { return intf_; }
    dravik::IDravik *get() const { return intf_; }
    explicit operator bool() const { return intf_ != nullptr; }
    void reset()
    {
        if (intf_)
            intf_->Release();
        intf_ = nullptr;
    }

private:
    dravik::IDravik *intf_ = nullptr;
};

class TDravik {
public:
    // The library of `path`, or "libdravik.so" of the program's folder when empty.
    explicit TDravik(QString path = {});
    // Releases the cached interface, then frees the library.
    ~TDravik();
    TDravik(const TDravik &) = delete;
    TDravik &operator=(const TDravik &) = delete;

    // A new reference to the one interface; the first call loads the library and asks GetDravik.
    // Throws LibraryLoadError (the system's text, or "A DLL-ben nem található a "GetDravik"
    // funkció!"); the next call tries again.
    DravikInterface GetInterface();
    bool IsLoaded() const;

private:
    QString path_;
    mutable std::mutex lock_;
    TRuntimeLibrary library_;
    DravikInterface cached_;
};

TDravik &GetDravikLibrary();

// The online-invoice credentials of the company data dialog, as being edited.
struct TDravikCredentials {
    QString UserName;
    QString Password;  // in the clear
    QString TaxNumber;
    QString SignKey;
    QString ExchangeKey;
};

struct TDravikTestResult {
    bool Ok = false;
    QString Message;  // the text the dialog shows
};

// The "Adatok tesztelése" button: hands the credentials to the library and runs its settings test.
TDravikTestResult TestDravikSettings(const TDravikCredentials &credentials, TDravik &library = GetDravikLibrary());

} // namespace vb
