#pragma once
// The update dialog: offers the release that the check found, downloads its files into the
// download folder and asks whether to install. Modal result Accepted: downloaded and checked,
// install now.

#include "app/webupdate.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace vb {

class TSFTPDownloadThread;

class Tfrm_WEBUPDATE : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_WEBUPDATE(TUpdateServerSettings settings, QWidget *parent = nullptr);
    ~Tfrm_WEBUPDATE() override;

    void SetFoundVersion(const QString &version);
    // Appended to the files already set; the checks say what each file must be.
    void AddFiles(const QStringList &remotePaths, const QHash<QString, TUpdateFileCheck> &checks = {});
    void SetDownloadFolder(const QString &folder) { downloadFolder_ = folder; }
    void StartDownload();
    bool Downloading() const { return thread_ != nullptr; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnDownloadClicked();
    void OnAbortClicked();
    void SetPosition(qint64 bytes);
    void ForgetThread();

    TUpdateServerSettings settings_;
    QString downloadFolder_;
    QStringList files_;
    QHash<QString, TUpdateFileCheck> checks_;
    TSFTPDownloadThread *thread_ = nullptr;
    // The bar counts in units of this many bytes, so that any total fits its range.
    qint64 barUnit_ = 1;

    QStackedWidget *pages_;
    QLabel *lbl_VERSION;
    QPushButton *btn_CANCEL;
    QPushButton *btn_DOWNLOAD;
    QProgressBar *pb_DOWNLOAD;
    QLabel *lbl_PERCENT;
    QLabel *lbl_STATUS;
    QLabel *lbl_COUNT;
    QPushButton *btn_ABORT;
};

} // namespace vb
