/*
 * Hashes and checks program users' passwords with OpenSSL's PBKDF2-HMAC-SHA256, and checks logins
 * against USERS. HashPassword draws a 16-byte random salt and joins the method, the iteration
 * count, the Base64 salt and the Base64 hash with '$'. VerifyPassword splits that form again,
 * reruns PBKDF2 with the stored salt and count, and compares the results in constant time; a value
 * without the prefix goes to the legacy scrambler comparison instead. CheckLogin reads the row,
 * verifies it, and on a legacy match writes a fresh hash.
 */
#include "ui/userlogin.h"

#include "app/webupdate.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/text/codepage.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace vb {

namespace {

const QString Method = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 120000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    QByteArray out(HashBytes, '\0');
    // OpenSSL returns 1 on success; anything else throws, so no all-zero hash is ever returned.
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), HashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// A CodePageError from the encoding counts as no match, so a password with characters outside
// Windows-1250 fails the check instead of throwing out of the login.
bool legacyMatches(const QString &stored, const QString &typed)
{
    try {
        return encodeText(stored, CodePage::Windows1250) == ScrambleString(encodeText(typed, CodePage::Windows1250));
    } catch (const CodePageError &) {
        return false;
    }
}

} // namespace

QString HashPassword(const QString &password)
{
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    return QStringList{Method, QString::number(Iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(pbkdf2(password, salt, Iterations).toBase64())}
        .join(u'$');
}

bool IsHashedPassword(const QString &stored)
{
    return stored.startsWith(Method + u'$');
}

QString LegacyScrambleString(const QString &text)
{
    return decodeText(ScrambleString(encodeText(text, CodePage::Windows1250)), CodePage::Windows1250);
}

bool VerifyPassword(const QString &stored, const QString &typed, bool *legacy)
{
    if (legacy)
        *legacy = false;
    if (stored.isEmpty())
        return false;
    if (IsHashedPassword(stored)) {
        const QStringList parts = stored.split(u'$');
        bool ok = false;
        // Exactly four parts are required, which also keeps parts[2] and parts[3] in range. A
        // count that is not a positive integer refuses the value; for example,
        // "pbkdf2-sha256$x$y$z" fails at toInt().
        const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
        if (!ok || iterations <= 0)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
        const QByteArray got = pbkdf2(typed, salt, iterations);
        // The size check comes first so CRYPTO_memcmp never reads past a shorter stored hash; that
        // call's time does not depend on where the bytes differ.
        return want.size() == got.size() && CRYPTO_memcmp(want.constData(), got.constData(), size_t(got.size())) == 0;
    }
    // Reached only for a value without the hashed prefix.
    if (!legacyMatches(stored, typed))
        return false;
    if (legacy)
        *legacy = true;
    return true;
}

std::optional<LoginUser> CheckLogin(db::Transaction &tr, const QString &loginName, const QString &password)
{
    // A name of blanks is refused before any query runs.
    if (loginName.trimmed().isEmpty())
        return std::nullopt;
    db::Statement q(tr, QStringLiteral("select USERID, NEV, LOGINPSWD from USERS where LOGINNAME = :LOGINNAME"));
    q.setParam("LOGINNAME", loginName);
    q.open();
    if (!q.fetch())
        return std::nullopt;
    // All three values are taken before close(), because the update below uses the same
    // transaction.
    LoginUser user{int(q.value(0).toLongLong()), q.value(1).toString()};
    const QString stored = q.value(2).toString();
    q.close();
    bool legacy = false;
    if (!VerifyPassword(stored, password, &legacy))
        return std::nullopt;
    // commitRetaining() commits the new hash at once, so the next login with this name takes the
    // PBKDF2 path.
    if (legacy) {
        db::Statement upd(tr, QStringLiteral("update USERS set LOGINPSWD = :LOGINPSWD where USERID = :USERID"));
        upd.setParam("LOGINPSWD", HashPassword(password));
        upd.setParam("USERID", user.userId);
        upd.execute();
        tr.commitRetaining();
    }
    return user;
}

} // namespace vb
