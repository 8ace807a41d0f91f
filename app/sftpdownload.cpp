/*
 * Downloads a list of release files through one transfer session on a worker thread, checking each
 * against its expected size and SHA-256 before it takes its real name. run first makes sure every
 * file has a check and sums the sizes, then calls DownloadOne per file; DownloadOne returns an
 * error text, and the first one ends the run. Cancel may come from any thread: it raises an atomic
 * flag and, under sessionMutex_, cancels the session that run publishes while it lives.
 */
#include "app/sftpdownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vb {

TSFTPDownloadThread::TSFTPDownloadThread(TUpdateServerSettings settings, QObject *parent)
    : QThread(parent), settings_(std::move(settings))
{
}

TSFTPDownloadThread::~TSFTPDownloadThread()
{
    // Cancels and waits so the thread never runs on after its object is gone.
    Cancel();
    wait();
}

void TSFTPDownloadThread::AddFile(const QString &remotePath, const QString &localPath, const TUpdateFileCheck &check)
{
    // run reads this list without a lock, so files are added before start().
    files_.append({remotePath, localPath, check});
}

void TSFTPDownloadThread::Cancel()
{
    // The flag is set before locking, so a run that has not yet published its session still sees
    // the cancel.
    cancelled_ = true;
    std::lock_guard lock(sessionMutex_);
    if (session_)
        session_->Cancel();
}

QString TSFTPDownloadThread::DownloadOne(net::TransferSession &session, const Item &item)
{
    const QString partial = item.localPath + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(item.localPath).absolutePath());
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("A(z) %1 fájl nem hozható létre: %2").arg(partial, file.errorString());
    // Progress is cumulative over the run, since finished_ holds the expected sizes of the earlier
    // files; the callback's false result is how the transfer learns of a cancel.
    const net::TransferResult r = session.Get(settings_.UrlOf(item.remotePath), file, [this](int64_t received, int64_t) {
        emit OnProgress(finished_ + received);
        return !cancelled_.load();
    });
    file.close();
    const QString name = QFileInfo(item.localPath).fileName();
    QString error;
    if (!r.ok) {
        error = QStringLiteral("A(z) %1 fájl letöltése nem sikerült: %2").arg(item.remotePath, r.errorText);
    } else if (r.bytes != item.check.Size) {
        error = QStringLiteral("A(z) %1 fájl hiányosan érkezett meg (%2 bájt a várt %3 helyett).")
                    .arg(name).arg(r.bytes).arg(item.check.Size);
    } else {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            error = QStringLiteral("A(z) %1 fájl nem olvasható vissza: %2").arg(partial, file.errorString());
        else if (QString::fromLatin1(hash.result().toHex()) != item.check.Sha256)
            error = QStringLiteral("A(z) %1 fájl ellenőrző összege nem egyezik: a fájl sérült vagy módosított.").arg(name);
        file.close();
    }
    // std::rename replaces an existing file of that name, such as an older copy left by a previous
    // download.
    if (error.isEmpty() && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(item.localPath).constData()) != 0)
        error = QStringLiteral("A(z) %1 fájl nem nevezhető át.").arg(item.localPath);
    if (!error.isEmpty())
        QFile::remove(partial);
    return error;
}

void TSFTPDownloadThread::run()
{
    // Reset at each run so the thread object can be started again.
    finished_ = 0;
    total_ = 0;
    lastError_.clear();
    net::TransferSession session(settings_.Transfer());
    {
        std::lock_guard lock(sessionMutex_);
        // Published so Cancel can reach the session; cleared again before the session goes out of
        // scope.
        session_ = &session;
    }
    emit OnConnecting();
    QString error;
    try {
        // The sizes come from the release, which also gives what each file must be.
        for (const Item &item : std::as_const(files_)) {
            if (!item.check.IsSet()) {
                // A missing check stops the run before anything is downloaded.
                error = QStringLiteral("A(z) %1 fájlhoz a frissítés nem ad méretet és ellenőrző összeget.").arg(item.remotePath);
                break;
            }
            total_ += item.check.Size;
        }
        if (error.isEmpty() && !cancelled_)
            emit OnStart(int(files_.size()), total_);
        for (int i = 0; error.isEmpty() && i < files_.size() && !cancelled_; ++i) {
            emit OnFileStart(QFileInfo(files_[i].localPath).fileName(), i);
            error = DownloadOne(session, files_[i]);
            // Added even when the file failed; the loop ends then anyway.
            finished_ += files_[i].check.Size;
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    {
        std::lock_guard lock(sessionMutex_);
        session_ = nullptr;
    }
    // A cancelled run raises no event and sets no LastError, even when it also failed.
    if (cancelled_)
        return;
    if (!error.isEmpty()) {
        lastError_ = error;
        emit OnError(error);
        return;
    }
    emit OnFinished();
}

} // namespace vb
