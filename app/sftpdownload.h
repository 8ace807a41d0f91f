#pragma once
// Downloads the files of a release from the download server on a thread of its own. The events
// are signals; receivers on the creating thread get them queued. A file counts as arrived only
// when the transfer completed and its size and SHA-256 equal what the release lists for it: it
// is written under a temporary name and takes its real name only then, so a short or altered
// download never lies in the folder under the name the updater looks for.

#include "app/webupdate.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace vb {

class TSFTPDownloadThread : public QThread {
    Q_OBJECT
public:
    explicit TSFTPDownloadThread(TUpdateServerSettings settings, QObject *parent = nullptr);
    ~TSFTPDownloadThread() override;

    void AddFile(const QString &remotePath, const QString &localPath, const TUpdateFileCheck &check);
    // From any thread: the run stops at its next progress report and raises no further event.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }
    QString LastError() const { return lastError_; }

signals:
    void OnConnecting();
    void OnStart(int fileCount, qint64 totalBytes);
    void OnFileStart(const QString &fileName, int number);
    void OnProgress(qint64 bytesSoFar);
    void OnFinished();
    void OnError(const QString &text);

protected:
    void run() override;

private:
    struct Item {
        QString remotePath;
        QString localPath;
        TUpdateFileCheck check;
    };
    // Empty when the file arrived whole; otherwise why not.
    QString DownloadOne(net::TransferSession &session, const Item &item);

    TUpdateServerSettings settings_;
    QList<Item> files_;
    std::atomic<bool> cancelled_{false};
    std::mutex sessionMutex_;
    net::TransferSession *session_ = nullptr;
    qint64 total_ = 0;
    qint64 finished_ = 0;
    QString lastError_;
};

} // namespace vb
