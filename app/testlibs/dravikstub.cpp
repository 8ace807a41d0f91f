// A stand-in of the online-invoice library for the binding's tests: it accepts one set of
// credentials and counts how often the program asked for its interface.
#include "app/dravik_intf.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Returns a malloc'd copy including the terminator, or null when allocation fails.
char *Copy(const std::string &text)
{
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

class TStubDravik final : public dravik::IDravik {
public:
    // Offers no other interface and sets the out pointer to null before refusing.
    dravik::HResult QueryInterface(const dravik::TGuid &, void **object) override
    {
        if (object)
            *object = nullptr;
        return dravik::E_NoInterface;
    }
    uint32_t AddRef() override { return ++refs_; }
    // Nothing is deleted; the counter only moves up and down around the single static object.
    uint32_t Release() override { return --refs_; }  // the one object lives as long as the library

    // Reports the reference count, so after two GetDravik calls the text is "stub 2".
    void GetVersion(char **text) override { *text = Copy("stub " + std::to_string(refs_.load())); }
    void SetEnvironment(int32_t) override {}
    void SetSoftwareId(const char *) override {}
    void SetTimeout(int32_t) override {}
    void ClearInvoices() override {}
    void GetLastError(char **text) override { *text = Copy(error_); }
    uint16_t GetInvoiceCount() override { return 0; }
    bool GetInvoice(uint16_t, dravik::TDravikInvoice *) override { return false; }
    void SetUserName(const char *v) override { user_ = v; }
    void SetPassword(const char *v) override { password_ = v; }
    void SetTaxNumber(const char *v) override { taxNumber_ = v; }
    void SetSignKey(const char *v) override { signKey_ = v; }
    void SetExchangeKey(const char *v) override { exchangeKey_ = v; }
    // Accepts only an empty reserved text and level 2, then one fixed set of five values. On a
    // mismatch the error names the user and tax number that were set, such as "INVALID_USER: x/1".
    bool TestSettings(const char *reserved, int32_t level) override
    {
        if (std::string(reserved) != "" || level != 2) {
            error_ = "rossz hívás";
            return false;
        }
        const bool ok = user_ == "techuser" && password_ == "jelszó" && taxNumber_ == "12345678-2-42" &&
                        signKey_ == "alairo" && exchangeKey_ == "csere";
        error_ = ok ? "" : "INVALID_USER: " + user_ + "/" + taxNumber_;
        return ok;
    }
    bool QueryInvoices(const char *, const char *, const char *) override { return false; }

private:
    std::atomic<uint32_t> refs_{0};
    std::string user_, password_, taxNumber_, signKey_, exchangeKey_, error_;
};

TStubDravik stub;
std::atomic<int> calls{0};

} // namespace

// A null out pointer returns E_Pointer without counting; each success adds one to calls and one to
// the reference count.
extern "C" __attribute__((visibility("default"))) dravik::HResult GetDravik(dravik::IDravik **intf)
{
    if (!intf)
        return dravik::E_Pointer;
    ++calls;
    stub.AddRef();
    *intf = &stub;
    return dravik::S_Ok;
}

// Lets the test read how many times the interface was handed out.
extern "C" __attribute__((visibility("default"))) int DravikStubCalls()
{
    return calls;
}
