#pragma once
// Program users' passwords and the login check. A password is stored only as a salted slow hash
// ("pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64), never in a form that
// gives it back. Rows of earlier versions hold the password passed through the reversible
// scrambler; such a value still logs in once and is replaced by the hashed form on that login.

#include <QString>

#include <optional>

namespace vb {

namespace db {
class Transaction;
}

// A fresh salt and hash of the password.
QString HashPassword(const QString &password);
// Whether the typed password matches the stored form. `legacy` tells that the stored value was
// the scrambled form of an earlier version. An empty stored value never matches.
bool VerifyPassword(const QString &stored, const QString &typed, bool *legacy = nullptr);
bool IsHashedPassword(const QString &stored);
// The program's byte scrambler (ScrambleString) over the Windows-1250 text, as earlier versions
// stored passwords; only to recognise their stored values.
QString LegacyScrambleString(const QString &text);

struct LoginUser {
    int userId = 0;
    QString name;
};

// Looks up the USERS row whose LOGINNAME equals the typed name exactly (case counts) and checks
// the password; a legacy stored value is re-hashed and committed on success.
std::optional<LoginUser> CheckLogin(db::Transaction &systemTransaction, const QString &loginName, const QString &password);

// The failed-attempt rule of the login dialog: the first three failures keep the dialog open,
// the fourth closes it as cancelled.
class TLoginAttempts {
public:
    // Counts a failure; true when the dialog must close.
    bool Failed() { return ++failures_ > 3; }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

inline const QString LoginFailedText = QStringLiteral("Hibás bejelentkezés!");

} // namespace vb
