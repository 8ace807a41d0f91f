/*
 * Seals and opens stored secrets with AES-256-GCM under a 32-byte key kept in a file, never beside
 * the value. SecretKeyFile picks the file. currentKey creates it on first use through
 * createKeyFile, reads it with readKeyFile and caches it per path. SealSecret and OpenSecret both
 * get the key through currentKey and feed the prefix in as authenticated data. One mutex guards
 * both the override path and the key cache, failures surface as ber_EXCEPTION, and clear text and
 * freshly generated key bytes are wiped once used.
 */
#include "app/secretstore.h"

#include "app/dm_main.h"
#include "platform/core/berexception.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <mutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

// Also fed to GCM as additional authenticated data in both directions, so its bytes are part of
// every tag; sizeof Prefix - 1 is its 5 characters without the terminator.
constexpr char Prefix[] = "enc1:";
// Set explicitly through EVP_CTRL_GCM_SET_IVLEN when sealing and opening; each seal draws a fresh
// random nonce.
constexpr int NonceSize = 12;
// Full 16-byte GCM tag, stored after the cipher text.
constexpr int TagSize = 16;

// Function-local static, so it exists before first use; it guards both overridePath and keyCache.
std::mutex &storeMutex()
{
    static std::mutex m;
    return m;
}

// Empty means no process override; read and written only under storeMutex.
QString &overridePath()
{
    static QString path;
    return path;
}

// Keys by file, so a test that switches files never gets another file's key.
QHash<QString, QByteArray> &keyCache()
{
    // Entries are never removed, so a key file replaced on disk keeps serving its old key for the
    // rest of the process.
    static QHash<QString, QByteArray> cache;
    return cache;
}

QString keyFileError(const QString &file, const QString &why)
{
    return QStringLiteral("A titkos adatok kulcsfájlja (%1) nem használható: %2").arg(file, why);
}

QByteArray readKeyFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ber_EXCEPTION(keyFileError(file, f.errorString()));
    // Reads one byte more than a key so that a longer file is caught as well as a shorter one: 5
    // bytes and 33 bytes both fail the size check.
    QByteArray key = f.read(SecretKeySize + 1);
    if (key.size() != SecretKeySize) {
        // Wipes the partial key before throwing.
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        throw ber_EXCEPTION(keyFileError(file, QStringLiteral("a fájl sérült (nem %1 bájtos).").arg(SecretKeySize)));
    }
    return key;
}

// Written under a temporary name and linked into place, so two clients starting at once agree
// on one key and nobody ever reads a half-written file.
void createKeyFile(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw ber_EXCEPTION(keyFileError(file, QStringLiteral("a mappa nem hozható létre.")));
    unsigned char key[SecretKeySize];
    if (RAND_bytes(key, SecretKeySize) != 1)
        throw ber_EXCEPTION(keyFileError(file, QStringLiteral("nem sikerült véletlen kulcsot előállítani.")));
    // The temporary name sits in the same folder as the target, which link needs because hard
    // links cannot cross file systems.
    QByteArray tmpName = QFile::encodeName(file + QStringLiteral(".XXXXXX"));
    const int fd = mkstemp(tmpName.data()); // mkstemp gives mode 0600
    if (fd < 0) {
        OPENSSL_cleanse(key, sizeof key);
        throw ber_EXCEPTION(keyFileError(file, QString::fromLocal8Bit(strerror(errno))));
    }
    fchmod(fd, S_IRUSR | S_IWUSR);
    // Written and flushed to disk before linking, so the real name never points at a file whose
    // bytes are not yet stored.
    const bool written = write(fd, key, SecretKeySize) == SecretKeySize && fsync(fd) == 0;
    OPENSSL_cleanse(key, sizeof key);
    close(fd);
    const QByteArray target = QFile::encodeName(file);
    // link fails with EEXIST instead of replacing an existing file, so when another client won the
    // race its key stays and is the one readKeyFile loads next; EEXIST therefore counts as
    // success.
    const bool linked = written && (link(tmpName.constData(), target.constData()) == 0 || errno == EEXIST);
    // Saved here because unlink below may overwrite errno.
    const int linkErrno = errno;
    // The temporary name is removed in every case; after a successful link the key file lives on
    // under its own name.
    unlink(tmpName.constData());
    if (!linked)
        throw ber_EXCEPTION(keyFileError(file, QString::fromLocal8Bit(strerror(written ? linkErrno : EIO))));
}

QByteArray currentKey()
{
    // Resolved before taking storeMutex, because SecretKeyFile locks the same non-recursive mutex
    // itself and would deadlock under it.
    const QString file = SecretKeyFile();
    std::lock_guard lock(storeMutex());
    auto found = keyCache().constFind(file);
    if (found != keyCache().constEnd())
        return *found;
    // Holding the mutex across create and read makes threads of one process create the file once;
    // other processes are sorted out by the link in createKeyFile.
    if (!QFileInfo::exists(file))
        createKeyFile(file);
    const QByteArray key = readKeyFile(file);
    keyCache().insert(file, key);
    return key;
}

// Owns one OpenSSL cipher context for a single seal or open; ctx is null if allocation failed,
// which both callers test before use.
struct CipherContext {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// One message for a wrong key and for damaged data alike, since a failed GCM tag check cannot tell
// them apart.
QString openError()
{
    return QStringLiteral("A titkosított adat nem fejthető vissza: a kulcsfájl nem az, amellyel titkosították, "
                          "vagy az adat megsérült. Adja meg újra az értéket!");
}

} // namespace

QString SecretKeyFile()
{
    {
        // The lock covers only the override; the ini is read outside it.
        std::lock_guard lock(storeMutex());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    const QString ini = Tdm_MAIN::IniFileName();
    if (!ini.isEmpty()) {
        const QString configured = QSettings(ini, QSettings::IniFormat).value("security/secretkeyfile").toString();
        if (!configured.isEmpty())
            return configured;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/VelmoraBER/secretstore.key");
}

void SetSecretKeyFile(const QString &path)
{
    std::lock_guard lock(storeMutex());
    overridePath() = path;
}

int SealedSecretLength(int clearBytes)
{
    // Prefix plus base64 of nonce, cipher text and tag, rounded up to whole 4-character groups;
    // GCM cipher text is as long as the clear text. Example: 9 bytes give 12+9+16=37, (37+2)/3=13
    // groups, 52 characters, 57 with the prefix.
    return int(sizeof Prefix - 1) + 4 * ((NonceSize + clearBytes + TagSize + 2) / 3);
}

bool IsSealedSecret(const QString &stored)
{
    // Case-sensitive, so "Enc1:" counts as a clear value.
    return stored.startsWith(QLatin1String(Prefix));
}

QString SealSecret(const QString &clear)
{
    // Returns before currentKey, so sealing an empty text never creates a key file.
    if (clear.isEmpty())
        return QString();
    const QByteArray key = currentKey();
    QByteArray plain = clear.toUtf8();
    // Layout nonce | cipher text | tag in one buffer; body points just past the nonce and the tag
    // is written at body + plain.size().
    QByteArray out(NonceSize + plain.size() + TagSize, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *body = nonce + NonceSize;
    if (RAND_bytes(nonce, NonceSize) != 1)
        throw ber_EXCEPTION(QStringLiteral("Nem sikerült véletlen számot előállítani a titkosításhoz."));
    CipherContext c;
    int len = 0;
    int total = 0;
    // The prefix is authenticated too, so a value cannot be passed off as another format.
    const bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nonce) == 1
        && EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(Prefix), int(sizeof Prefix - 1)) == 1
        && EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
        && (total = len, EVP_EncryptFinal_ex(c.ctx, body + total, &len) == 1)
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, body + plain.size()) == 1;
    // Wiped whether or not encryption succeeded.
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (!ok)
        throw ber_EXCEPTION(QStringLiteral("Nem sikerült titkosítani az adatot."));
    return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

QString OpenSecret(const QString &stored)
{
    // A value without the exact prefix is returned untouched, before any key is read.
    if (!IsSealedSecret(stored))
        return stored;
    const QByteArray text = stored.mid(int(sizeof Prefix - 1)).toLatin1();
    // AbortOnBase64DecodingErrors rejects characters outside base64, such as "***", instead of
    // skipping them.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes is nonce plus tag with no cipher text; anything shorter, the bare prefix included,
    // cannot be a sealed value.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        throw ber_EXCEPTION(openError());
    const QByteArray &raw = decoded.decoded;
    // Fetched only after the format checks, so malformed input never creates a key file; a
    // well-formed value with no key file present still creates a new key and then fails the tag
    // check.
    const QByteArray key = currentKey();
    const int bodySize = int(raw.size()) - NonceSize - TagSize;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const auto *body = nonce + NonceSize;
    // Copied because EVP_CTRL_GCM_SET_TAG takes a non-const pointer.
    QByteArray tag = raw.right(TagSize);
    QByteArray plain(bodySize, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    CipherContext c;
    int len = 0;
    int total = 0;
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), nonce) == 1
        && EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(Prefix), int(sizeof Prefix - 1)) == 1
        && EVP_DecryptUpdate(c.ctx, out, &len, body, bodySize) == 1
        && (total = len, EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1)
        && EVP_DecryptFinal_ex(c.ctx, out + total, &len) == 1;
    // DecryptFinal_ex fails when the tag does not match key, nonce, prefix and cipher text, so
    // nothing decrypted is returned unless all are intact; the partial output is wiped before
    // throwing.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        throw ber_EXCEPTION(openError());
    }
    QString clear = QString::fromUtf8(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return clear;
}

} // namespace vb
