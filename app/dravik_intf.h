#pragma once
// The boundary of libdravik.so, the client of the tax authority's online invoice system: the
// export GetDravik and the interface IDravik it gives. Declarations only, so the library can be
// built against this header alone.
//
// Conventions: the interface keeps its slot order (new methods only at the end); it is reference
// counted; texts are NUL-terminated 8-bit (UTF-8) strings, a text the library hands out is
// malloc'ed and becomes the caller's; nothing throws across the boundary, a failure returns false
// and leaves its text for GetLastError.

#include <cstdint>

namespace dravik {

struct TGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

using HResult = int32_t;
constexpr HResult S_Ok = 0;
constexpr HResult E_NoInterface = static_cast<HResult>(0x80004002u);
constexpr HResult E_Pointer = static_cast<HResult>(0x80004003u);
constexpr HResult E_Fail = static_cast<HResult>(0x80004005u);

class IUnknown {
public:
    virtual HResult QueryInterface(const TGuid &iid, void **object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// One invoice of a query; its fields are laid down with the online-invoice window that shows them.
struct TDravikInvoice;

class IDravik : public IUnknown {
public:
    // 1-5: the library's version text, the system to talk to (0 production, 1 the test system),
    // the identification of this program, the time limit of a call (milliseconds), forgetting the
    // last query's invoices.
    virtual void GetVersion(char **text) = 0;
    virtual void SetEnvironment(int32_t environment) = 0;
    virtual void SetSoftwareId(const char *softwareId) = 0;
    virtual void SetTimeout(int32_t milliseconds) = 0;
    virtual void ClearInvoices() = 0;
    // 6: the error of the last failed call.
    virtual void GetLastError(char **text) = 0;
    // 7-8: the invoices of the last query, numbered from 0.
    virtual uint16_t GetInvoiceCount() = 0;
    virtual bool GetInvoice(uint16_t index, TDravikInvoice *invoice) = 0;
    // 9-13: the technical user's credentials and the taxpayer (the password in the clear).
    virtual void SetUserName(const char *userName) = 0;
    virtual void SetPassword(const char *password) = 0;
    virtual void SetTaxNumber(const char *taxNumber) = 0;
    virtual void SetSignKey(const char *signKey) = 0;
    virtual void SetExchangeKey(const char *exchangeKey) = 0;
    // 14: true when the credentials work; the program passes an empty first argument and 2.
    virtual bool TestSettings(const char *reserved, int32_t level) = 0;
    // 15: the invoices of the interval (dates as "yyyy-MM-dd"); the first argument is empty.
    virtual bool QueryInvoices(const char *reserved, const char *dateFrom, const char *dateTo) = 0;

protected:
    ~IDravik() = default;
};

// {E7B25A10-3C9D-4F61-8A47-D2C05B19E836}
constexpr TGuid IID_IDravik = {0xE7B25A10, 0x3C9D, 0x4F61, {0x8A, 0x47, 0xD2, 0xC0, 0x5B, 0x19, 0xE8, 0x36}};

// *intf receives the library's interface with one reference for the caller.
using TGetDravik = HResult (*)(IDravik **intf);
constexpr const char *GetDravikName = "GetDravik";

} // namespace dravik
