/*
 * Downloads a URL into a QIODevice with libcurl and reports the outcome as a TransferResult. A
 * TransferSession keeps one easy handle, so consecutive Get calls can reuse a connection. Each
 * call resets the options and sets them afresh from the settings. It shares a CallbackState with
 * the write and progress callbacks for the length of curl_easy_perform. Cancel sets an atomic flag
 * that onProgress reads on the transferring thread.
 */
#include "platform/net/curltransfer.h"

#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace vb::net {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CallbackState {
    QIODevice *out = nullptr;
    const TransferProgress *progress = nullptr;
    std::atomic<bool> *cancel = nullptr;
    int64_t written = 0;
    bool writeFailed = false;
    bool cancelled = false;
};

// Returning 0 instead of size*count makes libcurl stop with a write error. writeFailed lets Get
// replace that error with the device's own reason.
size_t onWrite(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<CallbackState *>(user);
    const qint64 n = qint64(size * count);
    if (s->out->write(data, n) != n) {
        s->writeFailed = true;
        return 0;
    }
    s->written += n;
    return size_t(n);
}

// libcurl calls this during the transfer, and a non-zero return aborts it. The progress callback
// is optional, so an empty std::function is skipped. total is 0 until the size is known.
int onProgress(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto *s = static_cast<CallbackState *>(user);
    if (s->cancel->load() || (*s->progress && !(*s->progress)(int64_t(now), int64_t(total)))) {
        s->cancelled = true;
        return 1;
    }
    return 0;
}

QByteArray utf8(const QString &s) { return s.toUtf8(); }

} // namespace

struct TransferSession::Impl {
    TransferSettings settings;
    CURL *curl = nullptr;
    std::atomic<bool> cancel{false};
};

TransferSession::TransferSession(TransferSettings settings) : d(std::make_unique<Impl>())
{
    globalInit();
    d->settings = std::move(settings);
    d->curl = curl_easy_init();
}

TransferSession::~TransferSession()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

void TransferSession::Cancel() { d->cancel = true; }

TransferResult TransferSession::Get(const QString &url, QIODevice &out, const TransferProgress &progress)
{
    TransferResult r;
    if (!d->curl) {
        r.errorText = QStringLiteral("A letöltő nem indítható.");
        return r;
    }
    const QString clean = StripUrlCredentials(url);
    const bool sftp = clean.startsWith(QLatin1String("sftp://"), Qt::CaseInsensitive);
    if (sftp && d->settings.hostKeySha256.trimmed().isEmpty()) {
        r.errorText = QStringLiteral("A letöltési szerver kulcsa nincs beállítva.");
        return r;
    }

    CURL *c = d->curl;
    // Clears the options left by the previous Get while the handle keeps its open connections.
    curl_easy_reset(c);
    // errorBuffer lives on this stack frame, which is why it is removed from the handle right
    // after curl_easy_perform.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CallbackState state;
    state.out = &out;
    state.progress = &progress;
    state.cancel = &d->cancel;

    const QByteArray urlBytes = clean.toUtf8();
    const QByteArray user = utf8(d->settings.userName), password = utf8(d->settings.password);
    // Fingerprint as ssh-keygen prints it: "SHA256:abc=" loses its prefix and its trailing '='
    // padding and becomes "abc".
    QByteArray hostKey = utf8(d->settings.hostKeySha256.trimmed());
    if (hostKey.startsWith("SHA256:"))
        hostKey = hostKey.mid(7);
    while (hostKey.endsWith('='))
        hostKey.chop(1);
    const QByteArray privateKey = utf8(d->settings.privateKeyFile), publicKey = utf8(d->settings.publicKeyFile);

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,sftp");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // A redirect never leaves TLS, and credentials are not handed to another host.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, d->settings.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        if (!password.isEmpty())
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_slist *headers = nullptr;
    if (sftp) {
        curl_easy_setopt(c, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, hostKey.constData());
        if (!privateKey.isEmpty()) {
            // With a private key, only public-key login is offered; without one, password and
            // keyboard-interactive login are.
            curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(c, CURLOPT_SSH_PRIVATE_KEYFILE, privateKey.constData());
            if (!publicKey.isEmpty())
                curl_easy_setopt(c, CURLOPT_SSH_PUBLIC_KEYFILE, publicKey.constData());
        } else {
            curl_easy_setopt(c, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        }
    } else {
        // Always the server's current file, never a cached copy.
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = curl_easy_perform(c);
    // The header list is freed only after the transfer, because libcurl reads it while performing.
    curl_slist_free_all(headers);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    r.code = int(code);
    r.bytes = state.written;
    // The flag is read again because Cancel may arrive after the last progress report.
    r.cancelled = state.cancelled || d->cancel.load();
    if (!sftp)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_off_t length = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    r.contentLength = int64_t(length);

    // The checks run in order and the first match decides. A cancel outranks the libcurl error it
    // caused. A short body is caught only when the server announced a length. Example: 1000 bytes
    // announced and 900 written give the incomplete-download message.
    if (r.cancelled) {
        r.errorText = QStringLiteral("A felhasználó megszakította a folyamatot!");
    } else if (code != CURLE_OK) {
        r.errorText = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        if (state.writeFailed)
            r.errorText = QStringLiteral("A fájl nem írható: %1").arg(out.errorString());
    } else if (!sftp && r.status != 200) {
        r.errorText = QStringLiteral("HTTP %1").arg(r.status);
    } else if (r.contentLength >= 0 && r.bytes != r.contentLength) {
        r.errorText = QStringLiteral("Hiányos letöltés: %1 bájt érkezett a bejelentett %2 helyett.")
                          .arg(r.bytes).arg(r.contentLength);
    } else {
        r.ok = true;
    }
    return r;
}

QString StripUrlCredentials(const QString &url)
{
    static const QRegularExpression credentials(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)?[^/@?#]*@"));
    const QRegularExpressionMatch m = credentials.match(url);
    if (!m.hasMatch())
        return url;
    return m.captured(1) + url.mid(m.capturedEnd());
}

} // namespace vb::net
