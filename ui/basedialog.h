#pragma once
// The plain dialogs (prompts, option windows): "Ok" closes only when Validate agrees, otherwise
// the reason is shown under "Hiba" and the dialog stays open.

#include "ui/custombase.h"

class QPushButton;
class QVBoxLayout;

namespace vb {

class Tfrm_CUSTOMDIALOG : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    explicit Tfrm_CUSTOMDIALOG(QWidget *parent = nullptr);

    // Whether the dialog's input may be taken; false with the reason in `errorText`.
    virtual bool Validate(QString &errorText);

    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

    QPushButton *btn_OK() const { return ok_; }
    QPushButton *btn_CANCEL() const { return cancel_; }

protected:
    void btn_OKClick();
    QVBoxLayout *contentLayout() const { return content_; }

private:
    QVBoxLayout *content_;
    QPushButton *ok_;
    QPushButton *cancel_;
};

class Tfrm_BASEDIALOG_SIMPLE : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_BASEDIALOG_SIMPLE(QWidget *parent = nullptr);
    QWidget *ClientPanel() const { return client_; }

private:
    QWidget *client_;
};

} // namespace vb
