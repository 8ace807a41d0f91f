/*
 * Builds the frame of the plain dialogs: an unpadded outer layout with a padded content area above
 * a bottom bar holding "Ok" and "Mégsem". Ok goes through btn_OKClick, which accepts only when
 * Validate agrees and otherwise shows the reason, while Mégsem rejects directly. The Escape and
 * Enter behaviour is taken from the user options when the dialog is built. The simple variant adds
 * a client panel to the content area for the derived dialog's controls.
 */
#include "ui/basedialog.h"

#include "platform/core/uiservices.h"
#include "ui/uierrors.h"
#include "ui/useroptions.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vb {

Tfrm_CUSTOMDIALOG::Tfrm_CUSTOMDIALOG(QWidget *parent) : Tfrm_CUSTOM_BASE(parent)
{
    setPosition(FormPosition::ScreenCenter);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(10, 10, 10, 10);
    // Stretch 1 gives the content area all extra height, so the bottom bar keeps its own height.
    outer->addLayout(content_, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pn_BOTTOM"));
    bar->setStyleSheet(QStringLiteral("#pn_BOTTOM { background: #e4e8ee; border-top: 1px solid #b8c0cc; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("Ok"), bar);
    ok_->setObjectName(QStringLiteral("btn_OK"));
    cancel_ = new QPushButton(QStringLiteral("Mégsem"), bar);
    cancel_->setObjectName(QStringLiteral("btn_CANCEL"));
    for (QPushButton *b : {ok_, cancel_}) {
        // Neither button becomes the dialog's default, so Return in a field is left to the key
        // handling instead of pressing Ok.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        row->addWidget(b);
    }
    outer->addWidget(bar);

    // The click runs inside runGuarded, the same wrapper the option reading below uses.
    connect(ok_, &QPushButton::clicked, this, [this] { runGuarded([this] { btn_OKClick(); }); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // Both options are read in one runGuarded block, so the order of the two reads matters when
    // one of them fails.
    runGuarded([this] {
        setEscToClose(userSwitch(QStringLiteral("EDIT_ESCTOCLOSE")));
        setEnterToNextControl(userSwitch(QStringLiteral("EDIT_ENTERTONEXT")));
    });
}

bool Tfrm_CUSTOMDIALOG::Validate(QString &)
{
    // The base accepts any input; derived dialogs override this to keep Ok from closing.
    return true;
}

void Tfrm_CUSTOMDIALOG::btn_OKClick()
{
    QString errorText;
    if (Validate(errorText))
        accept();
    else
        uiServices().error(errorText, QStringLiteral("Hiba"));
}

void Tfrm_CUSTOMDIALOG::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    // Enter-to-next gets the key first; the base class sees it only when that left it unhandled.
    handleEnterToNext(key, shift, handled);
    if (!handled)
        Tfrm_CUSTOM_BASE::DoChildKey(key, shift, handled);
}

Tfrm_BASEDIALOG_SIMPLE::Tfrm_BASEDIALOG_SIMPLE(QWidget *parent) : Tfrm_CUSTOMDIALOG(parent)
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("pn_CLIENT"));
    contentLayout()->addWidget(client_);
}

} // namespace vb
