#pragma once
// The login dialog, the new-password dialog of the first user and the about window.

#include "ui/userlogin.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace vb {

class Tdm_MAIN;

class Tfrm_LOGIN : public QDialog {
    Q_OBJECT
public:
    Tfrm_LOGIN(Tdm_MAIN &dm, const QString &title, QWidget *parent = nullptr);

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *btn_LOGIN;
    QPushButton *btn_EXIT;
    std::optional<LoginUser> user;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tryLogin();

    Tdm_MAIN &dm_;
    TLoginAttempts attempts_;
};

// Runs the login dialog; the matched user, nothing when cancelled (also after the fourth failure).
std::optional<LoginUser> ShowLoginDialog(Tdm_MAIN &dm, const QString &title);
// A password typed twice; a mismatch says so and asks again. Nothing when cancelled.
std::optional<QString> AskNewPasswordDialog(const QString &caption);
void ShowAboutWindow(QWidget *parent);

inline const QString PasswordMismatchText = QStringLiteral("A jelszó hibásan lett megadva, próbálja újra!");

} // namespace vb
