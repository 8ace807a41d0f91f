#pragma once
// The company's e-mail settings (the SMTP columns of the company row) and the senders configured
// from them, for the payslip mailing, the reporter window, the leaver papers and the test button of
// the company data dialog.

#include "app/postrin_binding.h"

#include <QString>

#include <memory>

namespace vb {

namespace db {
class Transaction;
}

class TCustomEmailConfig {
public:
    // Reads nothing yet: use Create, which loads once the object (and its subclass) is whole.
    explicit TCustomEmailConfig(db::Transaction &companyTransaction);
    virtual ~TCustomEmailConfig();

    // A new object of T (TCustomEmailConfig or a subclass) with its settings loaded.
    template <class T = TCustomEmailConfig, class... Args>
    static std::unique_ptr<T> Create(db::Transaction &companyTransaction, Args &&...args)
    {
        auto config = std::make_unique<T>(companyTransaction, std::forward<Args>(args)...);
        config->Load();
        return config;
    }

    // Empties every text, zeroes the port and the security.
    virtual void Clear();
    // The company row's settings; the password is read back from its sealed form (one stored in
    // the clear by an earlier version is taken as it is).
    virtual void Load();

    // A sender set up with the company's server, login, sender and blind copy.
    PostrinSender CreateSender() const;
    // A host (trimmed) and a port are set.
    bool IsConfigured() const;

    QString Password;
    QString FromAddress;   // EMAIL_CIM
    QString UserName;
    int Port = 0;
    QString CompanyEmail;  // EMAIL
    QString Host;
    uint8_t Security = 0;  // 0 none, 1 STARTTLS, 2 SSL/TLS
    QString FromName;      // EMAIL_NEV
    QString Bcc;

protected:
    db::Transaction &transaction() const { return transaction_; }

private:
    db::Transaction &transaction_;
};

// The values of the company data dialog's e-mail tab, saved or not.
struct TEmailServerSettings {
    QString Host;
    int Port = 0;
    int Security = 0;
    QString UserName;
    QString Password;
};

struct TEmailSettingsTestResult {
    bool Ok = false;
    QString Message;  // the text the dialog shows
};

// The test button of the e-mail tab: connects and logs in with `settings` (2 s limits). Ok with
// "Az e-mail beállítások tesztelése SIKERES!", else the failure text with the library's reason.
// A library that does not load raises LibraryLoadError. The library stays loaded afterwards.
TEmailSettingsTestResult TestCompanyEmailSettings(const TEmailServerSettings &settings,
                                                  TPostrinLibrary &library = Postrin());

} // namespace vb
