/*
 * Downloads a list of files one after another into local files. It reports to OnProgress at stage
 * 0 once, at stage 1 as each file starts and at stage 2 as bytes arrive. Each file is written
 * through a QSaveFile, so it replaces the local file only when complete. Cancelling or declining
 * an overwrite informs the user and returns false. Every other failure throws EvunInetException,
 * and CheckStatus turns HTTP statuses into messages.
 */
#include "app/vuninet.h"

#include "platform/core/uiservices.h"
#include "platform/net/curltransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vb {

namespace {

const QString UserCancelled = QStringLiteral("A felhasználó megszakította a folyamatot!");

QString decorated(const QString &errorText)
{
    // Empty gives empty; otherwise the text follows a blank line in quotes, ready to append to a
    // message.
    return errorText.isEmpty() ? QString() : QStringLiteral("\r\n\n\"") + errorText + QLatin1Char('"');
}

} // namespace

int TvunInet::AddFile(const QString &url, const QString &userName, bool askOverwrite, const QString &localFile,
                      const QString &password)
{
    TvunInetFile f;
    f.URL = url;
    f.UserName = userName;
    f.AskOverwrite = askOverwrite;
    f.LocalFile = localFile;
    f.Password = password;
    files_.append(f);
    // The index of the file just added.
    return int(files_.size()) - 1;
}

bool TvunInet::Download(const QString &url, const QString &userName, bool askOverwrite, const QString &localFile,
                        const QString &password)
{
    // Replaces any queued files with this one.
    files_.clear();
    AddFile(url, userName, askOverwrite, localFile, password);
    return Execute();
}

void TvunInet::CheckStatus(int status, const QString &url, const QString &errorText)
{
    const QString clean = net::StripUrlCredentials(url);
    switch (status) {
    // Statuses 0 and 200 are no error; the function returns and the caller's own throw follows.
    case 0:
    case 200:
        return;
    case 2:
        throw EvunInetException(UserCancelled, 2);
    case 401:
        throw EvunInetException(QStringLiteral("Nem sikerület bejelentkezni a frissítési oldalra!\r\nOldal: '%1'%2")
                                    .arg(clean.left(clean.lastIndexOf(QLatin1Char('/'))), decorated(errorText)),
                                status);
    case 404:
        throw EvunInetException(QStringLiteral("Nem található a(z) %1 fájl!%2").arg(clean, decorated(errorText)), status);
    default:
        throw EvunInetException(QStringLiteral("Hiba a művelet végrehajtása során!%1").arg(decorated(errorText)), status);
    }
}

bool TvunInet::Execute()
{
    lastError_.clear();
    // A preset TotalSize wins; otherwise the known sizes are summed, which gives 0 while none is
    // known.
    int64_t total = TotalSize;
    if (total == 0) {
        for (const TvunInetFile &f : std::as_const(files_))
            total += f.Size;
    }
    bool cancel = false;
    if (OnProgress)
        OnProgress(0, cancel, QString(), QString(), 0, 0, 0, total, 0, int(files_.size()));
    int64_t runBytes = 0;
    for (int i = 0; i < files_.size(); ++i) {
        TvunInetFile &f = files_[i];
        // The question comes only when the file exists and AskOverwrite is set.
        if (QFileInfo::exists(f.LocalFile) && f.AskOverwrite
            && !uiServices().question(QStringLiteral("A fájl %1 már létezik! Felülírja?").arg(f.LocalFile))) {
            uiServices().information(UserCancelled);
            return false;
        }
        QDir().mkpath(QFileInfo(f.LocalFile).absolutePath());
        QSaveFile out(f.LocalFile);
        if (!out.open(QIODevice::WriteOnly)) {
            lastError_ = out.errorString();
            throw EvunInetException(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(f.LocalFile, lastError_), 1);
        }
        if (OnProgress)
            OnProgress(1, cancel, f.LocalFile, net::StripUrlCredentials(f.URL), 0, f.Size, runBytes, total, i + 1,
                       int(files_.size()));
        net::TransferSettings settings;
        settings.userName = f.UserName;
        settings.password = f.Password;
        net::TransferSession session(settings);
        // A reported size overwrites f.Size, and returning false stops the transfer.
        const net::TransferResult r = session.Get(f.URL, out, [&](int64_t received, int64_t size) {
            if (size > 0)
                f.Size = size;
            if (OnProgress)
                OnProgress(2, cancel, f.LocalFile, net::StripUrlCredentials(f.URL), received, f.Size,
                           runBytes + received, total, i + 1, int(files_.size()));
            return !cancel;
        });
        if (r.cancelled) {
            // Discards the partial file and leaves any earlier file in place.
            out.cancelWriting();
            uiServices().information(UserCancelled);
            return false;
        }
        if (!r.ok) {
            out.cancelWriting();
            lastError_ = r.errorText;
            // Only a transfer that completed with a non-200 status goes through CheckStatus;
            // others throw with code 1 and the transfer's error text.
            if (r.code == 0 && r.status != 200)
                CheckStatus(int(r.status), f.URL, lastError_);
            throw EvunInetException(lastError_, 1);
        }
        if (!out.commit()) {
            lastError_ = out.errorString();
            throw EvunInetException(QStringLiteral("A(z) %1 fájl nem írható: %2").arg(f.LocalFile, lastError_), 1);
        }
        // The received byte count replaces the estimate and moves runBytes on for the progress of
        // the next files.
        f.Size = r.bytes;
        runBytes += r.bytes;
    }
    return true;
}

} // namespace vb
