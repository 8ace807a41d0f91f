/*
 * The two-page update dialog: an offer page with the found version, and a progress page for the
 * download. The download button makes the download folder, switches to the progress page and
 * starts a download thread that holds every added file with its check. The thread's signals drive
 * the labels and the bar. A finish asks whether to install and closes with Accepted or Rejected;
 * an error or an abort closes with Rejected. While thread_ is set, done() and closeEvent refuse to
 * close the window, so every ending first releases the thread through ForgetThread.
 */
#include "app/frm_webupdate.h"

#include "app/sftpdownload.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace vb {

namespace {

// A title label: the default font, bold and 4 points larger.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    label->setFont(f);
    return label;
}

// A wrapping label for the longer explanatory texts.
QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

Tfrm_WEBUPDATE::Tfrm_WEBUPDATE(TUpdateServerSettings settings, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), settings_(std::move(settings))
{
    setObjectName(QStringLiteral("frm_WEBUPDATE"));
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pc_MAIN"));

    auto *offer = new QWidget;
    auto *offerLayout = new QVBoxLayout(offer);
    offerLayout->addWidget(heading(QStringLiteral("VelmoraBÉR frissítés")));
    lbl_VERSION = note(QString());
    lbl_VERSION->setObjectName(QStringLiteral("lbl_VERSION"));
    offerLayout->addWidget(lbl_VERSION);
    offerLayout->addWidget(note(QStringLiteral(
        "Javasoljuk, hogy a stabil és megbízható működés érdekében mindeképpen töltse le és telepítse a frissítést! "
        "A frissítések letöltésével naprakészen tarthatja a programját, amely így a jogszabályoknak megfelelően fog működni.")));
    auto *offerButtons = new QHBoxLayout;
    btn_CANCEL = new QPushButton(QStringLiteral("Nem kérem"));
    btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
    btn_DOWNLOAD = new QPushButton(QStringLiteral("Letöltöm a frissítést"));
    btn_DOWNLOAD->setObjectName(QStringLiteral("btn_DOWNLOAD"));
    btn_DOWNLOAD->setDefault(true);
    offerButtons->addStretch();
    offerButtons->addWidget(btn_CANCEL);
    offerButtons->addWidget(btn_DOWNLOAD);
    offerLayout->addLayout(offerButtons);

    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addWidget(heading(QStringLiteral("Frissítés letöltése")));
    progressLayout->addWidget(note(QStringLiteral(
        "A VelmoraBÉR frissítés letöltése folyamatban van, kérem várjon türelemmel a letöltés befejezéséig!")));
    pb_DOWNLOAD = new QProgressBar;
    pb_DOWNLOAD->setObjectName(QStringLiteral("pb_DOWNLOAD"));
    pb_DOWNLOAD->setTextVisible(false);
    progressLayout->addWidget(pb_DOWNLOAD);
    auto *line = new QHBoxLayout;
    lbl_STATUS = new QLabel;
    lbl_STATUS->setObjectName(QStringLiteral("lbl_STATUS"));
    lbl_COUNT = new QLabel;
    lbl_COUNT->setObjectName(QStringLiteral("lbl_COUNT"));
    lbl_PERCENT = new QLabel(QStringLiteral("0 %"));
    lbl_PERCENT->setObjectName(QStringLiteral("lbl_PERCENT"));
    line->addWidget(lbl_STATUS, 1);
    line->addWidget(lbl_COUNT);
    line->addWidget(lbl_PERCENT);
    progressLayout->addLayout(line);
    btn_ABORT = new QPushButton(QStringLiteral("Letöltés megszakítása"));
    btn_ABORT->setObjectName(QStringLiteral("btn_ABORT"));
    progressLayout->addWidget(btn_ABORT, 0, Qt::AlignRight);

    pages_->addWidget(offer);
    pages_->addWidget(progress);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

    connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_DOWNLOAD, &QPushButton::clicked, this, &Tfrm_WEBUPDATE::OnDownloadClicked);
    connect(btn_ABORT, &QPushButton::clicked, this, &Tfrm_WEBUPDATE::OnAbortClicked);
}

Tfrm_WEBUPDATE::~Tfrm_WEBUPDATE() = default;

void Tfrm_WEBUPDATE::SetFoundVersion(const QString &version)
{
    lbl_VERSION->setText(QStringLiteral("Megjelent a VelmoraBÉR legújabb verziója: %1").arg(version));
}

// Later checks for a path that is already present replace the earlier ones, because QHash::insert
// overwrites the key.
void Tfrm_WEBUPDATE::AddFiles(const QStringList &remotePaths, const QHash<QString, TUpdateFileCheck> &checks)
{
    files_ += remotePaths;
    for (auto it = checks.begin(); it != checks.end(); ++it)
        checks_.insert(it.key(), it.value());
}

void Tfrm_WEBUPDATE::done(int result)
{
    // The window stays while a download runs; the abort button ends it first.
    if (thread_)
        return;
    QDialog::done(result);
}

void Tfrm_WEBUPDATE::closeEvent(QCloseEvent *event)
{
    // Ignoring the close event keeps the window open during a download, just as done() does.
    if (thread_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Tfrm_WEBUPDATE::OnDownloadClicked()
{
    if (!QDir().mkpath(downloadFolder_)) {
        uiServices().error(QStringLiteral("A letöltést nem lehet megkezdeni, mert nem sikerült létrehozni a letöltési "
                                          "könyvtárat (%1)\r\n\r\nLehetséges, hogy a Windows felhasználó nem rendelkezik "
                                          "megfelelő jogosultsággal!").arg(downloadFolder_));
        reject();
        return;
    }
    pb_DOWNLOAD->setValue(0);
    // Page 1 is the progress page, the second one added to the stack.
    pages_->setCurrentIndex(1);
    StartDownload();
}

void Tfrm_WEBUPDATE::StartDownload()
{
    // A child of the window: should the window go while the thread still closes its connection,
    // the thread is stopped and waited for with it.
    auto *thread = new TSFTPDownloadThread(settings_, this);
    try {
        // AddFile can raise ber_EXCEPTION, for example for a remote name that leaves the folder.
        // Its message is then shown in the error below.
        for (const QString &remote : std::as_const(files_))
            thread->AddFile(remote, QDir(downloadFolder_).filePath(DownloadFileName(remote)), checks_.value(remote));
    } catch (const ber_EXCEPTION &e) {
        // The thread has not started yet, so it is deleted at once and thread_ stays null.
        delete thread;
        uiServices().error(QStringLiteral("A Programfrissítés letöltése nem sikerült!\r\n\r\n%1").arg(e.message()),
                           QStringLiteral("Hiba a letöltés során"));
        reject();
        return;
    }
    thread_ = thread;
    connect(thread, &TSFTPDownloadThread::OnConnecting, this,
            [this] { lbl_STATUS->setText(QStringLiteral("Kapcsolódás a letöltési szerverhez")); });
    connect(thread, &TSFTPDownloadThread::OnStart, this, [this](int count, qint64 total) {
        barUnit_ = 1;
        // The unit grows by factors of 1024 until the total in units fits in an int. For example,
        // 5 GiB (5368709120) needs a unit of 1024, which gives a range of 5242880.
        while (total / barUnit_ > INT_MAX)
            barUnit_ *= 1024;
        pb_DOWNLOAD->setRange(0, int(total / barUnit_));
        pb_DOWNLOAD->setValue(0);
        // The file count is stored on the label so that the per-file text can repeat it.
        lbl_COUNT->setProperty("fileCount", count);
        lbl_COUNT->setText(QStringLiteral("%1 / %2").arg(count).arg(0));
    });
    connect(thread, &TSFTPDownloadThread::OnFileStart, this, [this](const QString &name, int number) {
        lbl_STATUS->setText(QStringLiteral("Letöltés: %1").arg(name));
        // The stored count comes first, then the one-based position of the file. The third of 5
        // files (number 2) shows "5 / 3".
        lbl_COUNT->setText(QStringLiteral("%1 / %2").arg(lbl_COUNT->property("fileCount").toInt()).arg(number + 1));
    });
    connect(thread, &TSFTPDownloadThread::OnProgress, this, &Tfrm_WEBUPDATE::SetPosition);
    connect(thread, &TSFTPDownloadThread::OnFinished, this, [this] {
        lbl_STATUS->setText(QStringLiteral("Letöltés befejezve"));
        // The thread is released first, so the done() call queued below is no longer refused.
        ForgetThread();
        // The question and the closing run from the event loop after this slot has returned.
        QMetaObject::invokeMethod(this, [this] {
            const bool install = uiServices().question(
                QStringLiteral("A letöltést sikersen befejeződött!\r\n\r\nFIGYELEM! A Telepítés megkezdése elött léptesse ki "
                               "a többi felhasználót a programból!\r\n\r\nTelepíti a frissítést?"),
                QStringLiteral("Telepítés"));
            done(install ? QDialog::Accepted : QDialog::Rejected);
        }, Qt::QueuedConnection);
    });
    connect(thread, &TSFTPDownloadThread::OnError, this, [this](const QString &text) {
        // The thread is released before reject(), which would otherwise be refused while thread_
        // is set.
        ForgetThread();
        uiServices().error(QStringLiteral("A Programfrissítés letöltése nem sikerült!\r\n\r\n%1").arg(text),
                           QStringLiteral("Hiba a letöltés során"));
        reject();
    });
    thread->start();
}

void Tfrm_WEBUPDATE::SetPosition(qint64 bytes)
{
    // The bar value is capped at the maximum in case more bytes arrive than the announced total.
    pb_DOWNLOAD->setValue(int(std::min<qint64>(bytes / barUnit_, pb_DOWNLOAD->maximum())));
    // The span is at least 1, so a zero range (an empty total) does not divide by zero.
    const double span = std::max(pb_DOWNLOAD->maximum() - pb_DOWNLOAD->minimum(), 1);
    // The percentage comes from the bar value and is capped at 100. 2621440 of 5242880 units gives
    // 50.
    const long percent = std::min(100L, std::lround((pb_DOWNLOAD->value() - pb_DOWNLOAD->minimum()) / span * 100));
    lbl_PERCENT->setText(QStringLiteral("%1 %").arg(percent));
}

void Tfrm_WEBUPDATE::OnAbortClicked()
{
    if (!thread_)
        return;
    // The thread is asked to cancel and then released at once; the warning and reject() follow
    // from the event loop.
    thread_->Cancel();
    ForgetThread();
    QMetaObject::invokeMethod(this, [this] {
        uiServices().warning(QStringLiteral("A letöltést a felhasználó megszakította!"), QStringLiteral("Figyelem"));
        reject();
    }, Qt::QueuedConnection);
}

void Tfrm_WEBUPDATE::ForgetThread()
{
    if (!thread_)
        return;
    TSFTPDownloadThread *thread = thread_;
    thread_ = nullptr;
    // Disconnecting stops any later signals from the thread reaching the dialog, so a finish or an
    // error after the abort changes nothing here.
    thread->disconnect(this);
    // It may still be closing its connection; it is freed once it has ended.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A thread that has already finished will not emit finished again, so it is scheduled for
    // deletion directly.
    if (thread->isFinished())
        thread->deleteLater();
}

} // namespace vb
