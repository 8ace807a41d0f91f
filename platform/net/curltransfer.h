#pragma once
// File transfers over HTTP(S) and SFTP through libcurl. Credentials travel as transfer options,
// never inside a URL, so no URL the program logs or shows carries a secret. HTTPS checks the
// server's certificate against the system's trust store; SFTP accepts only the server whose host
// key fingerprint the settings pin.

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vb::net {

struct TransferSettings {
    QString userName;
    QString password;
    // SFTP public-key login: the private key file (and its public half when not beside it).
    QString privateKeyFile;
    QString publicKeyFile;
    // SFTP: the SHA-256 fingerprint of the server's host key, base64 as ssh-keygen -l prints it
    // (with or without the "SHA256:" prefix). Empty refuses every SFTP server.
    QString hostKeySha256;
    long connectTimeoutSeconds = 30;
};

struct TransferResult {
    bool ok = false;
    bool cancelled = false;
    // HTTP status (0 for SFTP or when nothing was answered).
    long status = 0;
    // libcurl's result code; 0 for success.
    int code = 0;
    int64_t bytes = 0;
    // Content length the server announced, -1 when it did not.
    int64_t contentLength = -1;
    QString errorText;
};

// Bytes received so far and the size announced (0 when unknown); false cancels the transfer.
using TransferProgress = std::function<bool(int64_t received, int64_t total)>;

// One connection reused for consecutive transfers to the same server. Not shared between threads.
class TransferSession {
public:
    explicit TransferSession(TransferSettings settings);
    ~TransferSession();
    TransferSession(const TransferSession &) = delete;
    TransferSession &operator=(const TransferSession &) = delete;

    // Fetches the URL into `out`. Success needs a completed transfer, HTTP status 200 for HTTP(S),
    // and as many bytes as the server announced.
    TransferResult Get(const QString &url, QIODevice &out, const TransferProgress &progress = {});
    // Another thread's request to stop: the running transfer ends at its next progress report.
    void Cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The URL without a "user:password@" part before its host.
QString StripUrlCredentials(const QString &url);

} // namespace vb::net
