/*
 * Two progress windows plus helpers that, while one is shown, disable every other visible and
 * enabled top-level window and later re-enable exactly those. Tfrm_PROGRESSBAR refuses to close
 * until CloseProgress allows it. Its cancel button only raises Cancel, which
 * ProgressWindow::cancelled replaces with the user's confirmed answer. ProgressWindow shows that
 * form in its constructor and closes and deletes it in its destructor. Tfrm_SIMPLEPROGRESSBAR is
 * driven through ISimpleProgressbar: Show disables the other windows, Hide gives them back, and
 * while it is locked a user's close is refused.
 */
#include "ui/progressbar.h"

#include "ui/gradbtn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vb {

namespace {
// Moves the frame's centre onto the centre of the primary screen's available area; without a
// primary screen the window stays where it is.
void centre(QWidget *w)
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        w->move(r.topLeft());
    }
}
} // namespace

// Only visible, enabled windows are disabled and recorded. A window that someone else has already
// disabled is therefore never re-enabled by enableWindows.
QList<QPointer<QWidget>> disableOtherWindows(QWidget *except)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            out << w;
        }
    return out;
}

// Windows deleted in the meantime are null through their QPointer and are skipped. Clearing the
// list makes repeated calls harmless, which matters because the close, CloseProgress and
// destructor paths can all reach it.
void enableWindows(QList<QPointer<QWidget>> &windows)
{
    for (const QPointer<QWidget> &w : windows)
        if (w)
            w->setEnabled(true);
    windows.clear();
}

// --- Tfrm_PROGRESSBAR ----------------------------------------------------------------------

Tfrm_PROGRESSBAR::Tfrm_PROGRESSBAR(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frm_PROGRESSBAR"));
    setWindowTitle(QStringLiteral("Folyamatjelző"));
    setFixedSize(360, 128);
    auto *box = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setFixedHeight(34);
    pbProgressBar1 = new QProgressBar(this);
    pbProgressBar1->setObjectName(QStringLiteral("pbProgressBar1"));
    pbProgressBar1->setRange(0, 100);
    pbProgressBar1->setValue(0);
    pbProgressBar1->setTextVisible(true);
    GradBtn1 = new TGradBtn(QStringLiteral("Megszakít"), this);
    GradBtn1->setObjectName(QStringLiteral("GradBtn1"));
    GradBtn1->setFixedSize(75, 25);
    box->addWidget(Label1);
    box->addWidget(pbProgressBar1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(GradBtn1);
    row->addStretch(1);
    box->addLayout(row);
    // The click only raises the flag; the loop sees it the next time it calls cancelled.
    connect(GradBtn1, &QAbstractButton::clicked, this, [this] { Cancel = true; });
}

// Re-enables the other windows even if the form is destroyed without being closed.
Tfrm_PROGRESSBAR::~Tfrm_PROGRESSBAR()
{
    enableOthers();
}

bool Tfrm_PROGRESSBAR::ConfirmCancel()
{
    return uiServices().question(CancelQuestionText, QStringLiteral("Megerősítés"));
}

// mayClose_ is set before close so that closeEvent accepts. Calling enableOthers again afterwards
// finds an empty list if the close already gave the windows back.
void Tfrm_PROGRESSBAR::CloseProgress()
{
    mayClose_ = true;
    close();
    enableOthers();
}

// Every show makes the close box refuse again. The list is only taken when empty: a second take
// would find the other windows already disabled, record nothing, and overwrite the list that
// should be given back.
void Tfrm_PROGRESSBAR::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    mayClose_ = false;
    if (disabled_.isEmpty())
        disabled_ = disableOtherWindows(this);
}

void Tfrm_PROGRESSBAR::closeEvent(QCloseEvent *event)
{
    if (!mayClose_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    enableOthers();
}

void Tfrm_PROGRESSBAR::enableOthers()
{
    enableWindows(disabled_);
}

// --- ProgressWindow ------------------------------------------------------------------------

ProgressWindow::ProgressWindow(const QString &caption, int steps) : form_(new Tfrm_PROGRESSBAR)
{
    form_->setWindowTitle(caption);
    centre(form_);
    form_->show();
    // Events are processed so the window is drawn before the caller's loop starts blocking the
    // event loop.
    QApplication::processEvents();
    setMaximum(steps);
    setPosition(0);
}

// If the form was deleted elsewhere, the QPointer is null and nothing is done. This destructor
// also runs during unwinding, which is how a failing loop gets the windows back.
ProgressWindow::~ProgressWindow()
{
    if (form_) {
        form_->CloseProgress();
        delete form_.data();
    }
}

void ProgressWindow::setCaption(const QString &caption) { form_->setWindowTitle(caption); }

void ProgressWindow::setText(const QString &text) { form_->Label1->setText(text); }

void ProgressWindow::setMaximum(int steps) { form_->pbProgressBar1->setMaximum(steps); }

void ProgressWindow::setPosition(int position) { form_->pbProgressBar1->setValue(position); }

void ProgressWindow::step()
{
    // Advances by exactly one step, then processes events so a pending "Megszakít" click reaches
    // the form.
    form_->pbProgressBar1->setValue(form_->pbProgressBar1->value() + 1);
    QApplication::processEvents();
}

// Pending clicks are delivered first. When Cancel is raised the user is asked: No resets it to
// false so the loop goes on and a later click asks again, while Yes keeps it true.
bool ProgressWindow::cancelled()
{
    QApplication::processEvents();
    if (form_->Cancel)
        form_->Cancel = form_->ConfirmCancel();
    return form_->Cancel;
}

// --- Tfrm_SIMPLEPROGRESSBAR ----------------------------------------------------------------

Tfrm_SIMPLEPROGRESSBAR::Tfrm_SIMPLEPROGRESSBAR(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frm_SIMPLEPROGRESSBAR"));
    auto *box = new QVBoxLayout(this);
    lb_WAIT = new QLabel(QStringLiteral("Művelet folyamatban, kérem várjon türelemmel..."), this);
    lb_WAIT->setObjectName(QStringLiteral("lb_WAIT"));
    lb_WAIT->setWordWrap(true);
    pb_PROGRESS = new QProgressBar(this);
    pb_PROGRESS->setObjectName(QStringLiteral("pb_PROGRESS"));
    pb_PROGRESS->setRange(0, 100);
    pb_PROGRESS->setValue(0);
    btn_CANCEL = new TGradBtn(QStringLiteral("Megszakít"), this);
    btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
    btn_CANCEL->setFixedSize(75, 25);
    box->addWidget(lb_WAIT);
    box->addWidget(pb_PROGRESS);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btn_CANCEL);
    row->addStretch(1);
    box->addLayout(row);
    connect(btn_CANCEL, &QAbstractButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_(btn_CANCEL);
    });
    // The form starts without the cancel button, at the 100-pixel height.
    SetShowCancel(false);
}

Tfrm_SIMPLEPROGRESSBAR::~Tfrm_SIMPLEPROGRESSBAR()
{
    enableWindows(disabled_);
}

QString Tfrm_SIMPLEPROGRESSBAR::GetCaption() const { return windowTitle(); }

void Tfrm_SIMPLEPROGRESSBAR::SetCaption(const QString &caption) { setWindowTitle(caption); }

bool Tfrm_SIMPLEPROGRESSBAR::GetShowCancel() const { return !btn_CANCEL->isHidden(); }

void Tfrm_SIMPLEPROGRESSBAR::SetShowCancel(bool show)
{
    btn_CANCEL->setVisible(show);
    // With the button the window is 128 pixels high, without it 100.
    setFixedSize(360, show ? 128 : 100);
}

void Tfrm_SIMPLEPROGRESSBAR::SetLocked(bool locked)
{
    locked_ = locked;
    // A locked window greys out its cancel button, and its closeEvent refuses the user's close.
    btn_CANCEL->setEnabled(!locked);
}

// The value is clamped to 0..100, so 140 shows as 100 and -5 as 0.
void Tfrm_SIMPLEPROGRESSBAR::SetPosition(int percent) { pb_PROGRESS->setValue(qBound(0, percent, 100)); }

void Tfrm_SIMPLEPROGRESSBAR::SetText(const QString &text)
{
    lb_WAIT->setText(text);
    // Events are processed so the new text is painted during the caller's work.
    QApplication::processEvents();
}

// As in showEvent, the windows are only taken when the list is empty, so a second Show keeps the
// first list.
void Tfrm_SIMPLEPROGRESSBAR::Show()
{
    if (disabled_.isEmpty())
        disabled_ = disableOtherWindows(this);
    centre(this);
    show();
}

// hiding_ lets closeEvent pass even while the window is locked; it is reset once close returns.
void Tfrm_SIMPLEPROGRESSBAR::Hide()
{
    enableWindows(disabled_);
    hiding_ = true;
    close();
    hiding_ = false;
}

void Tfrm_SIMPLEPROGRESSBAR::closeEvent(QCloseEvent *event)
{
    // The user cannot close a locked window; the code always can, through Hide.
    if (!hiding_ && locked_) {
        event->ignore();
        return;
    }
    enableWindows(disabled_);
    QWidget::closeEvent(event);
}

} // namespace vb
