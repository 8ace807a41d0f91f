#include "app/webupdate.h"

#include "app/djson.h"
#include "platform/core/berexception.h"
#include "platform/settings/registry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <atomic>

namespace vb {

namespace {

// The scrambler's one constant, for every scrambled value of the program: the login passwords
// that earlier versions stored were scrambled with it, so it cannot change.
constexpr unsigned char ScrambleKey = 0xA5;

unsigned char swapHalves(unsigned char b) { return static_cast<unsigned char>((b << 4) | (b >> 4)); }

std::atomic<bool> checkRunning{false};

QString stringOf(const IJSONObject &object, const QString &name)
{
    const IJSONValue v = object->Get(name);
    return v ? v->AsString() : QString();
}

} // namespace

QVector<uint16_t> SplitVersion(const QString &version)
{
    QVector<uint16_t> parts;
    if (version.trimmed().isEmpty())
        return parts;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok);
        if (!ok || value > 0xFFFF)
            throw ber_EXCEPTION(QStringLiteral("Hibás verziószám: %1").arg(version));
        parts.append(uint16_t(value));
    }
    return parts;
}

int CompareVersions(const QString &a, const QString &b)
{
    const QVector<uint16_t> x = SplitVersion(a), y = SplitVersion(b);
    const qsizetype common = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? 1 : -1;
    }
    if (x.size() == y.size())
        return 0;
    return y.size() > x.size() ? 1 : -1;
}

QByteArray ScrambleString(const QByteArray &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(swapHalves(static_cast<unsigned char>(text[i])) ^ ScrambleKey);
    return out;
}

QByteArray UnscrambleString(const QByteArray &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(swapHalves(static_cast<unsigned char>(text[i]) ^ ScrambleKey));
    return out;
}

QByteArray HexToBytes(const QString &text)
{
    QByteArray out;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        bool ok = false;
        const uint b = text.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            throw ber_EXCEPTION(QStringLiteral("Hibás hexadecimális szöveg."));
        out.append(char(b));
    }
    return out;
}

QString BytesToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString UnscrambleHexString(const QString &text) { return QString::fromUtf8(UnscrambleString(HexToBytes(text))); }

QString ScrambleToHex(const QString &text) { return BytesToHex(ScrambleString(text.toUtf8())); }

TUpdateServerSettings TUpdateServerSettings::Read(const TRegistry &registry, const QString &keyPath)
{
    TUpdateServerSettings s;
    s.Host = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("Host")));
    const QString port = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("Port")));
    s.Port = port.isEmpty() ? 22 : port.toInt();
    s.UserName = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("User")));
    s.Password = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("Password")));
    s.PrivateKeyFile = registry.ReadString(keyPath, QStringLiteral("PrivateKeyFile"));
    s.HostKeySha256 = registry.ReadString(keyPath, QStringLiteral("HostKeySha256"));
    s.RemoteFolder = registry.ReadString(keyPath, QStringLiteral("RemoteFolder"));
    s.UpdaterCheck.publicKeyPem = registry.ReadString(keyPath, QStringLiteral("UpdaterPublicKey"));
    s.UpdaterCheck.sha256Hex = registry.ReadString(keyPath, QStringLiteral("UpdaterSha256"));
    return s;
}

void TUpdateServerSettings::Write(TRegistry &registry, const QString &keyPath) const
{
    registry.WriteString(keyPath, QStringLiteral("Host"), ScrambleToHex(Host));
    registry.WriteString(keyPath, QStringLiteral("Port"), ScrambleToHex(QString::number(Port)));
    registry.WriteString(keyPath, QStringLiteral("User"), ScrambleToHex(UserName));
    registry.WriteString(keyPath, QStringLiteral("Password"), ScrambleToHex(Password));
    registry.WriteString(keyPath, QStringLiteral("PrivateKeyFile"), PrivateKeyFile);
    registry.WriteString(keyPath, QStringLiteral("HostKeySha256"), HostKeySha256);
    registry.WriteString(keyPath, QStringLiteral("RemoteFolder"), RemoteFolder);
    registry.WriteString(keyPath, QStringLiteral("UpdaterPublicKey"), UpdaterCheck.publicKeyPem);
    registry.WriteString(keyPath, QStringLiteral("UpdaterSha256"), UpdaterCheck.sha256Hex);
}

net::TransferSettings TUpdateServerSettings::Transfer() const
{
    net::TransferSettings t;
    t.userName = UserName;
    t.password = Password;
    t.privateKeyFile = PrivateKeyFile;
    t.hostKeySha256 = HostKeySha256;
    return t;
}

QString TUpdateServerSettings::UrlOf(const QString &remotePath) const
{
    static const QRegularExpression plainHost(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+)$"));
    if (!plainHost.match(Host).hasMatch())
        throw ber_EXCEPTION(QStringLiteral("A letöltési szerver címe hibás vagy nincs beállítva."));
    if (Port <= 0 || Port > 65535)
        throw ber_EXCEPTION(QStringLiteral("A letöltési szerver portja hibás."));
    QString folder = RemoteFolder;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.isEmpty() && !folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    const QString path = folder + (remotePath.startsWith(QLatin1Char('/')) ? remotePath : QLatin1Char('/') + remotePath);
    return QStringLiteral("sftp://%1:%2%3")
        .arg(Host)
        .arg(Port)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
}

QString DownloadFileName(const QString &remotePath)
{
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw ber_EXCEPTION(QStringLiteral("Érvénytelen fájlnév a frissítésben: %1").arg(remotePath));
    return name;
}

TWebUpdate::TWebUpdate(QString runningVersion, ManifestSource source)
    : running_(std::move(runningVersion)), source_(std::move(source))
{
}

TWebUpdate::ManifestSource TWebUpdate::SftpManifest(const TUpdateServerSettings &settings)
{
    return [settings]() {
        net::TransferSession session(settings.Transfer());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const net::TransferResult r = session.Get(settings.UrlOf(UpdateManifestPath), buffer);
        if (!r.ok)
            throw ber_EXCEPTION(QStringLiteral("A frissítési leírás nem tölthető le: %1").arg(r.errorText));
        return bytes;
    };
}

QString TWebUpdate::ProgramVersion() { return QCoreApplication::applicationVersion(); }

bool TWebUpdate::LoadManifest()
{
    releases_.reset();
    const IJSONValue root = TJSONReader::ParseText(source_());
    const IJSONObject top = root ? root->AsObject() : nullptr;
    const IJSONValue section = top ? top->Get(QStringLiteral("velmoraBer")) : nullptr;
    const IJSONObject program = section ? section->AsObject() : nullptr;
    const IJSONValue versions = program ? program->Get(QStringLiteral("updateVersions")) : nullptr;
    releases_ = versions ? versions->AsArray() : nullptr;
    return releases_ != nullptr;
}

TUpdateInfoRecord TWebUpdate::ReadRelease(int index) const
{
    const IJSONValue item = releases_->Get(index);
    const IJSONObject release = item ? item->AsObject() : nullptr;
    if (!release)
        throw ber_EXCEPTION(QStringLiteral("Hibás frissítési leírás: a(z) %1. kiadás nem objektum.").arg(index + 1));
    TUpdateInfoRecord info;
    if (const IJSONValue year = release->Get(QStringLiteral("year")))
        info.Year = uint16_t(qRound(year->AsNumber()));
    info.Version = stringOf(release, QStringLiteral("version"));
    info.RequiredVersion = stringOf(release, QStringLiteral("requiredVersion"));
    if (const IJSONValue auth = release->Get(QStringLiteral("auth")); auth && auth->AsArray()) {
        const IJSONArray entries = auth->AsArray();
        for (int i = 0; i < entries->Count(); ++i) {
            if (entries->Get(i)->AsString() == QLatin1String("szja"))
                info.Auth.ForFollowingYear = true;
            else
                info.Auth.ForYear = true;
        }
    }
    if (const IJSONValue files = release->Get(QStringLiteral("files")); files && files->AsArray()) {
        const IJSONArray list = files->AsArray();
        for (int i = 0; i < list->Count(); ++i)
            info.Files.append(list->Get(i)->AsString());
    }
    if (const IJSONValue checks = release->Get(QStringLiteral("fileChecks")); checks && checks->AsObject()) {
        const IJSONObject map = checks->AsObject();
        for (int i = 0; i < map->Count(); ++i) {
            const IJSONObject entry = map->GetValueAt(i)->AsObject();
            if (!entry)
                continue;
            TUpdateFileCheck check;
            if (const IJSONValue size = entry->Get(QStringLiteral("size")); size && size->ValueType() == jvtNumber)
                check.Size = int64_t(size->AsNumber());
            check.Sha256 = stringOf(entry, QStringLiteral("sha256")).trimmed().toLower();
            info.FileChecks.insert(map->NameAt(i), check);
        }
    }
    return info;
}

int TWebUpdate::FindVersion(const QString &version) const
{
    for (int i = releases_->Count() - 1; i >= 0; --i) {
        const IJSONObject release = releases_->Get(i)->AsObject();
        if (release && stringOf(release, QStringLiteral("version")) == version)
            return i;
    }
    return -1;
}

bool TWebUpdate::FindUpdate(uint16_t year, bool followingYearAllowed, TUpdateInfoRecord &info)
{
    if (!LoadManifest())
        return false;
    int n = releases_->Count() - 1;
    if (n < 0)
        return false;
    info = ReadRelease(n);
    if (CompareVersions(running_, info.Version) <= 0)
        return false;
    // A jump back to a required release could lead round in a circle: each release is read once.
    QSet<int> visited{n};
    while (n >= 0) {
        const bool applies = (info.Year == year && info.Auth.ForYear)
                             || (info.Year == year + 1 && followingYearAllowed && info.Auth.ForFollowingYear);
        if (applies) {
            if (CompareVersions(running_, info.RequiredVersion) <= 0)
                break;
            n = FindVersion(info.RequiredVersion) + 1;
        }
        --n;
        if (n >= 0) {
            if (visited.contains(n))
                return false;
            visited.insert(n);
            info = ReadRelease(n);
            if (CompareVersions(running_, info.Version) == 0)
                return false;
        }
    }
    return n >= 0;
}

bool IsUpdateCheckRunning() { return checkRunning.load(); }

TWebUpdateThread::TWebUpdateThread(int delayMs, Callback callback, uint16_t year, bool followingYearAllowed,
                                   Finder finder)
    : delayMs_(delayMs), callback_(std::move(callback)), year_(year), followingYearAllowed_(followingYearAllowed),
      finder_(std::move(finder))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    checkRunning = true;
    start();
}

TWebUpdateThread::Finder TWebUpdateThread::FinderFor(const TUpdateServerSettings &settings)
{
    return [settings](uint16_t year, bool following, TUpdateInfoRecord &info) {
        TWebUpdate check(TWebUpdate::ProgramVersion(), TWebUpdate::SftpManifest(settings));
        return check.FindUpdate(year, following, info);
    };
}

void TWebUpdateThread::run()
{
    checkRunning = true;
    msleep(ulong(delayMs_));
    TUpdateInfoRecord info;
    bool found = false;
    try {
        found = finder_ && finder_(year_, followingYearAllowed_, info);
    } catch (...) {
        // The background check never troubles the user: no answer is no update.
        found = false;
    }
    if (found && callback_) {
        // The thread object lives on the creating thread, so the call is queued there.
        QMetaObject::invokeMethod(this, [this, info] { callback_(this, info); }, Qt::QueuedConnection);
    }
    checkRunning = false;
}

} // namespace vb
