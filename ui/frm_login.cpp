/*
 * Holds the login dialog, which checks the typed name and password through the main transaction
 * and counts failures in attempts_. It also holds two standalone stack dialogs: a twice-typed
 * password prompt and the about window. An event filter on both edits decides what Enter does, in
 * place of any default button.
 */
#include "ui/frm_login.h"

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "platform/core/uiservices.h"
#include "ui/uierrors.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vb {

Tfrm_LOGIN::Tfrm_LOGIN(Tdm_MAIN &dm, const QString &title, QWidget *parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("frm_LOGIN"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {Edit1, Edit2})
        e->setStyleSheet(QStringLiteral("background: #fff8dc"));
    form->addRow(QStringLiteral("Felhasználó :"), Edit1);
    form->addRow(QStringLiteral("Jelszó :"), Edit2);
    btn_LOGIN = new QPushButton(QStringLiteral("&Bejelentkezés"), this);
    btn_LOGIN->setObjectName(QStringLiteral("btn_LOGIN"));
    btn_EXIT = new QPushButton(QStringLiteral("&Kilépés"), this);
    btn_EXIT->setObjectName(QStringLiteral("btn_EXIT"));
    // Auto-default is off on both buttons, so Enter never presses a button on its own; eventFilter
    // handles Enter.
    btn_LOGIN->setAutoDefault(false);
    btn_EXIT->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_LOGIN);
    buttons->addWidget(btn_EXIT);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btn_LOGIN, &QPushButton::clicked, this, [this] { runGuarded([this] { tryLogin(); }); });
    connect(btn_EXIT, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

// Enter or Return in the password field presses login. In the user field, or with Shift anywhere,
// it moves focus forward, or backward with Shift. The key is always consumed, so the dialog never
// sees it.
bool Tfrm_LOGIN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const bool shift = k->modifiers() & Qt::ShiftModifier;
            if (watched == Edit2 && !shift)
                btn_LOGIN->click();
            else
                focusNextPrevChild(!shift);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_LOGIN::tryLogin()
{
    // A filled result accepts the dialog, and ShowLoginDialog then returns it from the user
    // member.
    user = CheckLogin(*dm_.tr_MAIN, Edit1->text(), Edit2->text());
    if (user) {
        accept();
        return;
    }
    // Failed is asked before the fields are cleared and the message shown. So even the failure
    // that closes the dialog still shows the error first.
    const bool close = attempts_.Failed();
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    uiServices().error(LoginFailedText);
    if (close)
        reject();
}

std::optional<LoginUser> ShowLoginDialog(Tdm_MAIN &dm, const QString &title)
{
    Tfrm_LOGIN dlg(dm, title);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.user;
}

std::optional<QString> AskNewPasswordDialog(const QString &caption)
{
    QDialog dlg;
    dlg.setObjectName(QStringLiteral("frm_USERPWDMOD"));
    dlg.setWindowTitle(caption);
    auto *form = new QFormLayout;
    auto *first = new QLineEdit(&dlg);
    first->setObjectName(QStringLiteral("ed_PASSWORD"));
    auto *second = new QLineEdit(&dlg);
    second->setObjectName(QStringLiteral("ed_PASSWORD2"));
    for (QLineEdit *e : {first, second})
        e->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Jelszó :"), first);
    form->addRow(QStringLiteral("Jelszó az ellenőrzéshez :"), second);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Rögzít"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégsem"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wired to accepted instead of straight to accept, so a refused entry keeps the dialog open
    // with both fields cleared. For example, "abc" and "abd" are refused, and so are two empty
    // fields.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&] {
        if (first->text() != second->text() || first->text().isEmpty()) {
            first->clear();
            second->clear();
            first->setFocus();
            uiServices().error(PasswordMismatchText);
            return;
        }
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The edits are children of dlg, which is still alive here, so the text can be read after exec
    // returns.
    return first->text();
}

void ShowAboutWindow(QWidget *parent)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frm_ABOUT"));
    dlg.setWindowTitle(QStringLiteral("A programról"));
    auto *layout = new QVBoxLayout(&dlg);
    // The version caption is read from the config each time the window opens.
    auto *name = new QLabel(QStringLiteral("<b>VelmoraBÉR</b> version : %1").arg(AppConfig().GetVersionCaption()), &dlg);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("Munkaügyi-, bérszámfejtő és TB programrendszer"), &dlg));
    layout->addWidget(new QLabel(QStringLiteral("Velmora Szoftver Kft."), &dlg));
    auto *ok = new QPushButton(QStringLiteral("&Ok"), &dlg);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    layout->addWidget(ok);
    dlg.exec();
}

} // namespace vb
