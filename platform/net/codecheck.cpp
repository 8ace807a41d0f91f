/*
 * Decides whether a program's bytes may be run. With a key configured, a detached signature is
 * checked with OpenSSL against the PEM public key. With a digest configured, the bytes' SHA-256
 * must match it. Each check runs only when configured and both must pass, and with neither
 * configured every program is refused.
 */
#include "platform/net/codecheck.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace vb::net {

QString Sha256Hex(const QByteArray &bytes)
{
    // toHex gives 64 lowercase digits, the form CheckCode compares against after lowering the
    // configured value.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString VerifySignature(const QByteArray &data, const QByteArray &signature, const QString &publicKeyPem)
{
    const QByteArray pem = publicKeyPem.toLatin1();
    // The unique_ptr deleters free the BIO, the key and the context on every return path. The key
    // is parsed before the signature is examined, so a broken key is reported even when the
    // signature is also missing.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key)
        return QStringLiteral("Az ellenőrző nyilvános kulcs hibás.");
    if (signature.isEmpty())
        return QStringLiteral("A program aláírása hiányzik.");

    // Ed25519 signs the message itself; the other kinds sign its SHA-256.
    const bool edwards = EVP_PKEY_id(key.get()) == EVP_PKEY_ED25519 || EVP_PKEY_id(key.get()) == EVP_PKEY_ED448;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, edwards ? nullptr : EVP_sha256(), nullptr, key.get()) != 1)
        return QStringLiteral("Az aláírás nem ellenőrizhető.");
    const int rc = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                    size_t(signature.size()),
                                    reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    // Only 1 means verified; 0 (a mismatch) and negative results (a malformed signature) both
    // count as invalid.
    return rc == 1 ? QString() : QStringLiteral("A program aláírása érvénytelen.");
}

QString CheckCode(const QByteArray &bytes, const QByteArray &signature, const CodeCheckSettings &settings)
{
    if (settings.IsEmpty())
        return QStringLiteral("A program ellenőrzése nincs beállítva (nincs aláíró kulcs vagy ellenőrző összeg).");
    if (!settings.publicKeyPem.trimmed().isEmpty()) {
        QByteArray raw = signature;
        const QByteArray text = signature.trimmed();
        // A signature saved as base64 text is taken too.
        const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        // Treated as base64 only when strict decoding succeeds and the trimmed text is non-empty
        // with a length divisible by 4. Example: 88 characters of base64 decode to a 64-byte
        // Ed25519 signature.
        if (decoded && !text.isEmpty() && text.size() % 4 == 0)
            raw = *decoded;
        QString error = VerifySignature(bytes, raw, settings.publicKeyPem);
        // A raw binary signature can happen to decode as base64, so when the decoded form fails
        // the untouched bytes are tried as well.
        if (!error.isEmpty() && raw != signature)
            error = VerifySignature(bytes, signature, settings.publicKeyPem);
        if (!error.isEmpty())
            return error;
    }
    const QString wanted = settings.sha256Hex.trimmed().toLower();
    if (!wanted.isEmpty() && Sha256Hex(bytes) != wanted)
        return QStringLiteral("A program ellenőrző összege nem egyezik.");
    return QString();
}

} // namespace vb::net
