/*
 * Loads and stores the remote-support settings in the registry and starts the configured tool.
 * Execute refuses an empty program path, fetches the program with Download when the file is
 * missing and a download address is set, then hands over to Run. Download saves the file through
 * TvunInet with a progress bar. It then checks the bytes against a neighbouring ".sig" file and
 * the Check settings and deletes anything refused. Run ends running copies by file name and starts
 * the program through ExecuteVerified.
 */
#include "app/teamviewerqs.h"

#include "app/exec.h"
#include "app/vuninet.h"
#include "app/webupdate.h"
#include "platform/core/uiservices.h"
#include "platform/settings/registry.h"

#include <QFile>
#include <QFileInfo>

namespace vb {

TRemoteSupportSettings TRemoteSupportSettings::Read(const TRegistry &registry, const QString &keyPath)
{
    TRemoteSupportSettings s;
    s.ProgramPath = registry.ReadString(keyPath, QStringLiteral("Program"));
    s.DownloadUrl = registry.ReadString(keyPath, QStringLiteral("DownloadUrl"));
    // Read and Write use the same value names, and the user name and password pass through the
    // paired unscramble and scramble calls.
    s.UserName = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("User")));
    s.Password = UnscrambleHexString(registry.ReadString(keyPath, QStringLiteral("Password")));
    s.Check.publicKeyPem = registry.ReadString(keyPath, QStringLiteral("PublicKey"));
    s.Check.sha256Hex = registry.ReadString(keyPath, QStringLiteral("Sha256"));
    return s;
}

void TRemoteSupportSettings::Write(TRegistry &registry, const QString &keyPath) const
{
    registry.WriteString(keyPath, QStringLiteral("Program"), ProgramPath);
    registry.WriteString(keyPath, QStringLiteral("DownloadUrl"), DownloadUrl);
    registry.WriteString(keyPath, QStringLiteral("User"), ScrambleToHex(UserName));
    registry.WriteString(keyPath, QStringLiteral("Password"), ScrambleToHex(Password));
    registry.WriteString(keyPath, QStringLiteral("PublicKey"), Check.publicKeyPem);
    registry.WriteString(keyPath, QStringLiteral("Sha256"), Check.sha256Hex);
}

bool TTeamViewerQS::Execute()
{
    // A path of only spaces counts as unset.
    if (settings_.ProgramPath.trimmed().isEmpty()) {
        uiServices().warning(QStringLiteral("Nincs beállítva távsegítség program. A beállításokban adható meg, "
                                            "melyik programot indítsa el a Távsegítség."));
        return false;
    }
    if (!QFileInfo::exists(settings_.ProgramPath)) {
        if (settings_.DownloadUrl.trimmed().isEmpty()) {
            uiServices().warning(QStringLiteral("A távsegítség program nem található: %1\r\n"
                                                "Letöltési hely sincs beállítva.").arg(settings_.ProgramPath));
            return false;
        }
        // Download reports its own failures, so a false here needs no further message.
        if (!Download())
            return false;
    }
    return Run();
}

bool TTeamViewerQS::Download()
{
    // Messages show only the URL stripped of credentials; the download itself uses the full
    // setting.
    const QString url = net::StripUrlCredentials(settings_.DownloadUrl);
    auto failed = [&](const QString &error) {
        uiServices().error(
            QStringLiteral("Nem lehet letölteni a távsegítség programot!\r\nHely: %1\r\nHiba:\r\n%2").arg(url, error));
        return false;
    };
    std::unique_ptr<Progress> progress = uiServices().beginProgress(QStringLiteral("Távsegítség program letöltése"), 0);
    progress->setText(QStringLiteral("Kérem várjon türelemmel..."));
    TvunInet inet;
    // Stage 0 comes before any size may be known. Once stage 2 reports a file size while the total
    // is still 0, the maximum is set from that size: a 3,145,728-byte file gives 3072. The
    // position follows runBytes in kilobytes.
    inet.OnProgress = [&](int stage, bool &cancel, const QString &, const QString &, int64_t, int64_t fileSize,
                          int64_t runBytes, int64_t total, int, int) {
        // The bar counts kilobytes: an int holds any file size that way.
        if (stage == 0 || (stage == 2 && fileSize > 0 && total == 0))
            progress->setMaximum(int(std::max(total, fileSize) / 1024));
        if (stage == 2)
            progress->setPosition(int(runBytes / 1024));
        // Setting cancel makes TvunInet stop the transfer, inform the user and return false.
        if (progress->cancelled())
            cancel = true;
    };
    try {
        // A false return, from a cancel or a declined overwrite, comes after TvunInet has already
        // informed the user.
        if (!inet.Download(settings_.DownloadUrl, settings_.UserName, false, settings_.ProgramPath, settings_.Password))
            return false;
    } catch (const EvunInetException &e) {
        return failed(e.text());
    }
    QFile file(settings_.ProgramPath);
    QByteArray signature;
    // A missing or unreadable ".sig" file leaves signature empty, and CheckCode decides what that
    // means.
    if (QFile sig(settings_.ProgramPath + QStringLiteral(".sig")); sig.open(QIODevice::ReadOnly))
        signature = sig.readAll();
    // An empty result from CheckCode means the file is accepted; a file that cannot be reopened is
    // refused with its open error.
    const QString refused =
        file.open(QIODevice::ReadOnly) ? net::CheckCode(file.readAll(), signature, settings_.Check) : file.errorString();
    file.close();
    if (!refused.isEmpty()) {
        // Removed so that the next Execute finds the program missing and fetches it again.
        QFile::remove(settings_.ProgramPath);
        return failed(refused);
    }
    // Owner-only read, write and execute.
    QFile::setPermissions(settings_.ProgramPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

bool TTeamViewerQS::Run()
{
    // When KillProcessByName reports false, nothing is started and the user is asked to end the
    // running tool.
    if (!KillProcessByName(QFileInfo(settings_.ProgramPath).fileName())) {
        uiServices().warning(QStringLiteral("Már fut egy távsegítség program, kérem állítsa le!"));
        return false;
    }
    int exitCode = 0;
    // ExecuteVerified checks the program again as it starts it; a non-empty text is its refusal or
    // error.
    const QString error = ExecuteVerified(exitCode, settings_.ProgramPath, QString(), settings_.Check, false);
    if (!error.isEmpty()) {
        uiServices().error(QStringLiteral("Nem lehet futtatni a távsegítség program!\r\nHiba\r\n%1").arg(error));
        return false;
    }
    return true;
}

} // namespace vb
