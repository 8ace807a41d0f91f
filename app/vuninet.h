#pragma once
// HTTP(S) downloads with progress reports. Each file is written under a temporary name beside
// its target and takes its name only when it arrived whole (status 200, the announced length),
// so a failed or cancelled download leaves no half file and keeps an older one.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace vb {

// Codes: the HTTP status, 1 for a transfer failure, 2 for a cancel.
class EvunInetException : public std::runtime_error {
public:
    EvunInetException(const QString &text, int code) : std::runtime_error(text.toStdString()), text_(text), code_(code) {}
    const QString &text() const { return text_; }
    int code() const { return code_; }

private:
    QString text_;
    int code_;
};

struct TvunInetFile {
    QString URL;
    QString LocalFile;
    bool AskOverwrite = false;
    QString UserName;
    QString Password;
    int64_t Size = 0;
};

class TvunInet {
public:
    // stage: 0 start, 1 a file begins, 2 data received. Setting cancel stops the run.
    using ProgressEvent = std::function<void(int stage, bool &cancel, const QString &localFile, const QString &url,
                                             int64_t fileBytes, int64_t fileSize, int64_t runBytes, int64_t total,
                                             int fileNumber, int fileCount)>;
    ProgressEvent OnProgress;
    // 0: the sum of the files' sizes as far as they are known.
    int64_t TotalSize = 0;

    int AddFile(const QString &url, const QString &userName, bool askOverwrite, const QString &localFile,
                const QString &password);
    bool Download(const QString &url, const QString &userName, bool askOverwrite, const QString &localFile,
                  const QString &password);
    // True when every listed download completed; false when the user stopped it (he was told);
    // EvunInetException for a failure.
    bool Execute();
    const QString &LastError() const { return lastError_; }
    const QList<TvunInetFile> &Files() const { return files_; }

    // Passes 0 and 200; raises EvunInetException with the status as code for the others.
    static void CheckStatus(int status, const QString &url, const QString &errorText);

private:
    QList<TvunInetFile> files_;
    QString lastError_;
};

} // namespace vb
