/*
 * Implements saving and leaving for the data-entry dialogs, and builds their shared form.
 * Tfrm_CUSTOM_BASEDBDIALOG keeps the ordered dataset list. Its Post asks the optional question,
 * lets a handler veto, posts each editing dataset, commits each through onCommit_ when AutoCommit
 * is on, and then accepts. Its Cancel leaves each edit and rolls each dataset back through
 * onRollback_, and CloseQuery sends every non-OK close through the cancel question and Cancel.
 * Tfrm_CUSTOMDBDIALOG adds the bottom bar, reads the user's edit options and installs handlers
 * that act once per transaction, tracked in finished_, which its Post and Cancel reset first.
 */
#include "ui/basedbdialog.h"

#include "platform/core/uiservices.h"
#include "ui/uierrors.h"
#include "ui/useroptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vb {

namespace {
// Title shared by the save question and the leave question.
const QString Caption = QStringLiteral("Megerősítés");
}

// --- Tfrm_CUSTOM_BASEDBDIALOG ---------------------------------------------------------------

Tfrm_CUSTOM_BASEDBDIALOG::Tfrm_CUSTOM_BASEDBDIALOG(QWidget *parent) : Tfrm_CUSTOM_BASE(parent) {}

void Tfrm_CUSTOM_BASEDBDIALOG::AddDataset(DialogDataset *dataset)
{
    // Duplicates are not filtered, so the same dataset added twice appears twice in the list and
    // reaches the handlers twice.
    datasets_ << dataset;
    if (onChangeDatasets_)
        onChangeDatasets_(this);
}

void Tfrm_CUSTOM_BASEDBDIALOG::Post()
{
    // With no datasets nothing happens and the dialog is not accepted either, so F10 or the save
    // button leaves it open.
    if (datasets_.isEmpty())
        return;
    // A No answer returns before the veto handler runs or anything is posted.
    if (questionOnPost_ && !uiServices().question(postQuestion_, Caption))
        return;
    bool accepted = true;
    // The handler may clear accepted to stop the save before anything is posted.
    if (onBeforeCommit_)
        onBeforeCommit_(this, accepted);
    if (!accepted)
        return;
    // Every post first: a refusal here leaves nothing of this save committed.
    for (DialogDataset *ds : datasets_)
        if (ds->isEditing())
            ds->post();
    // Commit runs per dataset in list order. For two datasets sharing one transaction, the form's
    // handler commits it on the first call and skips it on the second.
    if (autoCommit_ && onCommit_)
        for (DialogDataset *ds : datasets_)
            onCommit_(this, ds);
    // Reached only when no post or commit threw, so an OK close means the save went through.
    accept();
}

void Tfrm_CUSTOM_BASEDBDIALOG::Cancel()
{
    if (onBeforeRollback_)
        onBeforeRollback_(this);
    // Unlike Post, the rollback handler gets every dataset, edited or not, since an earlier failed
    // save may have left a posted but uncommitted change in its transaction.
    for (DialogDataset *ds : datasets_) {
        if (ds->isEditing())
            ds->cancel();
        if (autoCommit_ && onRollback_)
            onRollback_(this, ds);
    }
}

void Tfrm_CUSTOM_BASEDBDIALOG::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    // F10 saves from any child control and stops the key there.
    if (key == Qt::Key_F10) {
        handled = true;
        postFromUser();
        return;
    }
    Tfrm_CUSTOM_BASE::DoChildKey(key, shift, handled);
}

bool Tfrm_CUSTOM_BASEDBDIALOG::CloseQuery(int result)
{
    if (!Tfrm_CUSTOM_BASE::CloseQuery(result))
        return false;
    // An OK close follows a completed Post, so there is no question and no rollback.
    if (result == QDialog::Accepted)
        return true;
    // The question is asked even when the dialog has no datasets, and a No answer keeps the dialog
    // open.
    if (questionOnCancel_ && !uiServices().question(cancelQuestion_, Caption))
        return false;
    if (datasets_.isEmpty())
        return true;
    // A rollback that fails keeps the dialog open: its edits are still there to retry or save.
    return runGuarded([this] { Cancel(); });
}

void Tfrm_CUSTOM_BASEDBDIALOG::postFromUser()
{
    runGuarded([this] { Post(); });
}

// --- Tfrm_CUSTOMDBDIALOG --------------------------------------------------------------------

Tfrm_CUSTOMDBDIALOG::Tfrm_CUSTOMDBDIALOG(QWidget *parent) : Tfrm_CUSTOM_BASEDBDIALOG(parent)
{
    setPosition(FormPosition::ScreenCenter);
    // The form's commit and rollback handlers installed below act only while AutoCommit is on.
    setAutoCommit(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(content_, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pn_BOTTOM"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("#pn_BOTTOM { background: #e4e8ee; border-top: 1px solid #b8c0cc; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto *logo = new QLabel(QStringLiteral("VelmoraBÉR"), bar);
    logo->setObjectName(QStringLiteral("img_LOGO"));
    logo->setStyleSheet(QStringLiteral("color: #1f4e79; font-weight: bold; font-style: italic;"));
    row->addWidget(logo);
    row->addStretch(1);
    post_ = new QPushButton(QStringLiteral("Rögzít"), bar);
    post_->setObjectName(QStringLiteral("btn_POST"));
    cancel_ = new QPushButton(QStringLiteral("Mégsem"), bar);
    cancel_->setObjectName(QStringLiteral("btn_CANCEL"));
    for (QPushButton *b : {post_, cancel_}) {
        // With auto-default off, Enter in the dialog does not press the focused button.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        row->addWidget(b);
    }
    outer->addWidget(bar);

    // Goes through postFromUser, so a failed save is reported instead of escaping the click
    // handler.
    connect(post_, &QPushButton::clicked, this, [this] { postFromUser(); });
    // Leaving only rejects here; this handler neither asks nor rolls back by itself.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    setOnCommit([this](Tfrm_CUSTOM_BASEDBDIALOG *s, DialogDataset *ds) { frm_CUSTOM_BASEDIALOGCommit(s, ds); });
    setOnRollback([this](Tfrm_CUSTOM_BASEDBDIALOG *s, DialogDataset *ds) { frm_CUSTOM_BASEDIALOGRollback(s, ds); });

    frm_CUSTOM_BASEDIALOGCreate();
}

void Tfrm_CUSTOMDBDIALOG::frm_CUSTOM_BASEDIALOGCreate()
{
    setPostQuestion(QStringLiteral("Valóban rögzíteni akarja az adatokat?"));
    setCancelQuestion(QStringLiteral("Valóban ki akar lépni a rögzítésből?"));
    // An option the settings do not know is shown; the rest keep their stored values.
    runGuarded([this] {
        setQuestionOnCancel(userSwitch(QStringLiteral("EDIT_QUESTIONONCANCEL")));
        setQuestionOnPost(userSwitch(QStringLiteral("EDIT_QUESTIONONPOST")));
        setEscToClose(userSwitch(QStringLiteral("EDIT_ESCTOCLOSE")));
        setEnterToNextControl(userSwitch(QStringLiteral("EDIT_ENTERTONEXT")));
    });
}

void Tfrm_CUSTOMDBDIALOG::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    // Enter-to-next gets the key first, and only a key it leaves unhandled reaches F10 and the
    // base keys.
    handleEnterToNext(key, shift, handled);
    if (!handled)
        Tfrm_CUSTOM_BASEDBDIALOG::DoChildKey(key, shift, handled);
}

void Tfrm_CUSTOMDBDIALOG::Post()
{
    // Reset per save, because a transaction committed by an earlier save must be committed again
    // by this one.
    finished_.clear();
    Tfrm_CUSTOM_BASEDBDIALOG::Post();
}

void Tfrm_CUSTOMDBDIALOG::Cancel()
{
    // Reset per cancel, so a transaction touched by an earlier save or cancel is rolled back
    // again.
    finished_.clear();
    Tfrm_CUSTOM_BASEDBDIALOG::Cancel();
}

void Tfrm_CUSTOMDBDIALOG::frm_CUSTOM_BASEDIALOGCommit(Tfrm_CUSTOM_BASEDBDIALOG *, DialogDataset *dataset)
{
    DialogTransaction *t = dataset->transaction();
    // Datasets without a transaction are skipped. Example: datasets A and B share transaction T,
    // so A commits T and records it, and B finds T in finished_ and returns.
    if (!t || finished_.contains(t))
        return;
    t->commitRetaining();
    // Recorded only after commitRetaining returns; a throw propagates out of the commit loop in
    // Post with the transaction unrecorded.
    finished_.insert(t);
}

void Tfrm_CUSTOMDBDIALOG::frm_CUSTOM_BASEDIALOGRollback(Tfrm_CUSTOM_BASEDBDIALOG *, DialogDataset *dataset)
{
    DialogTransaction *t = dataset->transaction();
    if (!t || finished_.contains(t))
        return;
    t->rollbackRetaining();
    finished_.insert(t);
}

// --- Tfrm_BASEDBDIALOG_SIMPLE / _TABBED -----------------------------------------------------

Tfrm_BASEDBDIALOG_SIMPLE::Tfrm_BASEDBDIALOG_SIMPLE(QWidget *parent) : Tfrm_CUSTOMDBDIALOG(parent)
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("pn_CLIENT"));
    contentLayout()->addWidget(client_);
}

Tfrm_BASEDBDIALOG_TABBED::Tfrm_BASEDBDIALOG_TABBED(QWidget *parent) : Tfrm_CUSTOMDBDIALOG(parent)
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pc_DBDIALOG"));
    defaults_ = new QWidget(pages_);
    defaults_->setObjectName(QStringLiteral("ts_DEFAULTS"));
    pages_->addTab(defaults_, QStringLiteral("Alapadatok"));
    contentLayout()->addWidget(pages_);
}

void Tfrm_BASEDBDIALOG_TABBED::showEvent(QShowEvent *event)
{
    Tfrm_CUSTOMDBDIALOG::showEvent(event);
    // Only the first show picks the tab; later shows keep the one the user left.
    if (opened_)
        return;
    opened_ = true;
    const int defaults = pages_->indexOf(defaults_);
    // The defaults tab wins when visible. Otherwise the first visible tab is chosen: with tab 0
    // hidden and tabs 1 and 2 visible, index 1. With no visible tab, the current index stays as it
    // was.
    if (defaults >= 0 && pages_->isTabVisible(defaults)) {
        pages_->setCurrentIndex(defaults);
        return;
    }
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->isTabVisible(i)) {
            pages_->setCurrentIndex(i);
            return;
        }
}

} // namespace vb
