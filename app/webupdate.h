#pragma once
// The check for a newer release of the program on the maker's download server. The server holds
// a manifest ("/velmoraberupdate_2_0.json") of the releases, oldest first; the check offers the
// newest release that serves the user's year and that can be installed over the running
// version, jumping back to an intermediate release when the newest one needs it.
//
// Each file of a release may carry its size and SHA-256 under the release's "fileChecks"
// object, keyed by the remote path; the download accepts no file without them. Older programs
// ignore that member, so the manifest stays readable for them.

#include "platform/core/berexception.h"
#include "platform/net/codecheck.h"
#include "platform/net/curltransfer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

namespace vb {

class TRegistry;
class TJSONArray;

struct TUpdateAuth {
    bool ForYear = false;
    bool ForFollowingYear = false;
};

struct TUpdateFileCheck {
    int64_t Size = -1;
    QString Sha256;
    bool IsSet() const { return Size >= 0 && !Sha256.isEmpty(); }
};

struct TUpdateInfoRecord {
    uint16_t Year = 0;
    QString Version;
    QString RequiredVersion;
    TUpdateAuth Auth;
    QStringList Files;
    QHash<QString, TUpdateFileCheck> FileChecks;
};

// Parts of a dotted version as 16-bit numbers; ber_EXCEPTION for a part that is no such number.
QVector<uint16_t> SplitVersion(const QString &version);
// 1 when B is newer than A, -1 when older, 0 when equal; of two versions equal as far as the
// shorter goes, the longer is the newer.
int CompareVersions(const QString &a, const QString &b);

// The program's reversible byte scrambler (stored settings, the login passwords of earlier
// versions): it keeps a value from being read at a glance, it is no protection.
QByteArray ScrambleString(const QByteArray &text);
QByteArray UnscrambleString(const QByteArray &text);
QByteArray HexToBytes(const QString &text);
QString BytesToHex(const QByteArray &bytes);
QString UnscrambleHexString(const QString &text);
QString ScrambleToHex(const QString &text);

// Where the updates come from. Host, port, user name and password are stored scrambled (hex);
// the host key to pin, the key file and the updater's check are plain settings.
struct TUpdateServerSettings {
    QString Host;
    int Port = 22;
    QString UserName;
    QString Password;
    QString PrivateKeyFile;
    QString HostKeySha256;
    // Folder on the server that the manifest and the release paths lie in; empty: the root.
    QString RemoteFolder;
    net::CodeCheckSettings UpdaterCheck;

    static inline const QString RegistryKey = QStringLiteral("Software\\Velmora\\VelmoraBER\\Update");
    static TUpdateServerSettings Read(const TRegistry &registry, const QString &keyPath = RegistryKey);
    void Write(TRegistry &registry, const QString &keyPath = RegistryKey) const;

    net::TransferSettings Transfer() const;
    // The file's sftp URL; it never carries the credentials. ber_EXCEPTION for a host that is no
    // plain host name or address.
    QString UrlOf(const QString &remotePath) const;
};

inline const QString UpdateManifestPath = QStringLiteral("/velmoraberupdate_2_0.json");

// The download folder's file name of a remote path: the part after its last "/". A name that
// would leave the folder or is empty is refused with ber_EXCEPTION.
QString DownloadFileName(const QString &remotePath);

class TWebUpdate {
public:
    // Delivers the manifest's bytes; throws when it cannot.
    using ManifestSource = std::function<QByteArray()>;

    TWebUpdate(QString runningVersion, ManifestSource source);
    static ManifestSource SftpManifest(const TUpdateServerSettings &settings);
    // The running program's version (the application version).
    static QString ProgramVersion();

    // True when a release should be offered; `info` is then that release. A manifest that
    // cannot be fetched or read throws.
    bool FindUpdate(uint16_t year, bool followingYearAllowed, TUpdateInfoRecord &info);
    const QString &RunningVersion() const { return running_; }

private:
    bool LoadManifest();
    TUpdateInfoRecord ReadRelease(int index) const;
    int FindVersion(const QString &version) const;

    QString running_;
    ManifestSource source_;
    std::shared_ptr<TJSONArray> releases_;
};

bool IsUpdateCheckRunning();

// A background check: waits the delay, looks for an update and, when one is found, calls the
// callback on the thread that created the check. Any error counts as no update. It frees itself
// when done.
class TWebUpdateThread : public QThread {
    Q_OBJECT
public:
    using Callback = std::function<void(TWebUpdateThread *, const TUpdateInfoRecord &)>;
    using Finder = std::function<bool(uint16_t year, bool followingYearAllowed, TUpdateInfoRecord &info)>;

    TWebUpdateThread(int delayMs, Callback callback, uint16_t year, bool followingYearAllowed, Finder finder);
    static Finder FinderFor(const TUpdateServerSettings &settings);

protected:
    void run() override;

private:
    int delayMs_;
    Callback callback_;
    uint16_t year_;
    bool followingYearAllowed_;
    Finder finder_;
};

} // namespace vb
