/*
 * Runs a company database creation job on a TCreateDBThread while a dialog shows its phase text
 * and progress. The thread starts once, posted after the first show. Its signals then drive the
 * window: OnValidateStart and OnCreateStart change the label, and OnCreateStart also enables
 * Megszakít. OnProgress moves the bar, and OnDone waits for the thread, allows closing again and
 * either accepts or reports the error and rejects. RunCreateDatabaseDialog drops a database the
 * thread created whenever the dialog was not accepted.
 */
#include "ui/frm_cegletrehozas.h"

#include "platform/core/uiservices.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vb {

Tfrm_CEGLETREHOZAS::Tfrm_CEGLETREHOZAS(CreateDatabaseJob job, QWidget *parent) : Tfrm_CUSTOMDIALOG(parent), job_(std::move(job))
{
    setWindowTitle(QStringLiteral("  Új cég létrehozása"));
    lb_WAIT = new QLabel(QStringLiteral("Az új cég létrehozása folyamatban, kérem várjon türelemmel..."), this);
    lb_WAIT->setObjectName(QStringLiteral("lb_WAIT"));
    pb_CEG = new QProgressBar(this);
    pb_CEG->setObjectName(QStringLiteral("pb_CEG"));
    pb_CEG->setRange(0, 100);
    contentLayout()->addWidget(lb_WAIT);
    contentLayout()->addWidget(pb_CEG);
    btn_OK()->hide();
    btn_CANCEL = Tfrm_CUSTOMDIALOG::btn_CANCEL();
    btn_CANCEL->setText(QStringLiteral("Megszakít"));
    // Removes the base dialog's own handling of its cancel button, so a click cannot close the
    // window while the thread runs; the click only asks the thread to cancel.
    disconnect(btn_CANCEL, nullptr, this, nullptr);
    connect(btn_CANCEL, &QPushButton::clicked, this, [this] {
        if (thread_)
            thread_->Cancel();
    });
    // Close requests are refused while closable_ is false, that is from start() until OnDone.
    setOnCloseQuery([this] { return closable_; });
}

Tfrm_CEGLETREHOZAS::~Tfrm_CEGLETREHOZAS()
{
    // Cancels and then waits, so the thread has finished before the dialog, its parent, is
    // destroyed.
    if (thread_) {
        thread_->Cancel();
        thread_->wait();
    }
}

bool Tfrm_CEGLETREHOZAS::CreatedDatabase() const { return thread_ && thread_->Result().Created; }

void Tfrm_CEGLETREHOZAS::showEvent(QShowEvent *event)
{
    Tfrm_CUSTOMDIALOG::showEvent(event);
    if (!started_) {
        started_ = true;
        // Posted, so the window is painted before the work starts.
        QTimer::singleShot(0, this, [this] { start(); });
    }
}

void Tfrm_CEGLETREHOZAS::start()
{
    // Megszakít stays disabled during validation; OnCreateStart enables it.
    btn_CANCEL->setEnabled(false);
    closable_ = false;
    pb_CEG->setValue(0);
    thread_ = new TCreateDBThread(job_, this);
    connect(thread_, &TCreateDBThread::OnValidateStart, this,
            [this] { lb_WAIT->setText(QStringLiteral("Az SQL script validálása folyamatban, kérem várjon türelemmel...")); });
    connect(thread_, &TCreateDBThread::OnCreateStart, this, [this] {
        lb_WAIT->setText(QStringLiteral("Az új adatbázis létrehozása folyamatban, kérem várjon türelemmel..."));
        btn_CANCEL->setEnabled(true);
    });
    connect(thread_, &TCreateDBThread::OnProgress, pb_CEG, &QProgressBar::setValue);
    connect(thread_, &TCreateDBThread::OnDone, this, [this](const QString &error) {
        // Waits for the thread to finish first, so CreatedDatabase reads a completed result after
        // the dialog closes.
        thread_->wait();
        closable_ = true;
        if (!error.isEmpty()) {
            uiServices().error(error, CreateErrorCaption);
            reject();
        } else {
            accept();
        }
    });
    thread_->start();
}

bool RunCreateDatabaseDialog(const CreateDatabaseJob &job, QWidget *parent)
{
    Tfrm_CEGLETREHOZAS dialog(job, parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // An error or a cancel after the database was created leaves it to be dropped here.
    if (!ok && dialog.CreatedDatabase())
        DropUnfinishedDatabase(job);
    return ok;
}

} // namespace vb
