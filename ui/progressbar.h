#pragma once
// The progress windows of long loops on the main thread. While one is shown the rest of the
// program is disabled, so the user cannot start other work; closing it gives the windows back.
// ProgressWindow is the form loops use through UiServices: a scope that closes the window and
// re-enables the program on every way out, also when the loop fails.

#include "platform/core/uiservices.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;

namespace vb {

class TGradBtn;

class Tfrm_PROGRESSBAR : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_PROGRESSBAR(QWidget *parent = nullptr);
    ~Tfrm_PROGRESSBAR() override;

    QLabel *Label1;
    QProgressBar *pbProgressBar1;
    TGradBtn *GradBtn1;

    // Set by "Megszakít"; the loop reads it and stores ConfirmCancel's answer back.
    bool Cancel = false;

    // True when the user answers Yes to "Megszakítja?".
    bool ConfirmCancel();
    // Allows the window to close, closes it and gives back the windows it disabled.
    void CloseProgress();

    // The windows disabled while this one is shown.
    const QList<QPointer<QWidget>> &disabledWindows() const { return disabled_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void enableOthers();

    bool mayClose_ = true;
    QList<QPointer<QWidget>> disabled_;
};

// The loop protocol over Tfrm_PROGRESSBAR as one scope: shown by the constructor, closed and
// freed by the destructor whatever way the loop leaves.
class ProgressWindow : public Progress {
public:
    ProgressWindow(const QString &caption, int steps);
    ~ProgressWindow() override;

    void setCaption(const QString &caption) override;
    void setText(const QString &text) override;
    void setMaximum(int steps) override;
    void setPosition(int position) override;
    void step() override;
    bool cancelled() override;

    Tfrm_PROGRESSBAR *form() const { return form_; }

private:
    QPointer<Tfrm_PROGRESSBAR> form_;
};

// The progress window of the database update, driven through ISimpleProgressbar.
class ISimpleProgressbar {
public:
    virtual QString GetCaption() const = 0;
    virtual void SetCaption(const QString &caption) = 0;
    virtual bool GetShowCancel() const = 0;
    virtual void SetShowCancel(bool show) = 0;
    virtual std::function<void(QObject *sender)> GetOnCancel() const = 0;
    virtual void SetOnCancel(std::function<void(QObject *sender)> handler) = 0;
    virtual bool GetLocked() const = 0;
    virtual void SetLocked(bool locked) = 0;
    virtual void SetPosition(int percent) = 0;
    virtual void SetText(const QString &text) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~ISimpleProgressbar() = default;
};

class Tfrm_SIMPLEPROGRESSBAR : public QWidget, public ISimpleProgressbar {
    Q_OBJECT
public:
    explicit Tfrm_SIMPLEPROGRESSBAR(QWidget *parent = nullptr);
    ~Tfrm_SIMPLEPROGRESSBAR() override;

    QString GetCaption() const override;
    void SetCaption(const QString &caption) override;
    bool GetShowCancel() const override;
    void SetShowCancel(bool show) override;
    std::function<void(QObject *)> GetOnCancel() const override { return onCancel_; }
    void SetOnCancel(std::function<void(QObject *)> handler) override { onCancel_ = std::move(handler); }
    bool GetLocked() const override { return locked_; }
    void SetLocked(bool locked) override;
    void SetPosition(int percent) override;
    void SetText(const QString &text) override;
    void Show() override;
    void Hide() override;

    QLabel *lb_WAIT;
    QProgressBar *pb_PROGRESS;
    TGradBtn *btn_CANCEL;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool locked_ = false;
    bool hiding_ = false;
    std::function<void(QObject *)> onCancel_;
    QList<QPointer<QWidget>> disabled_;
};

// Disables every visible top-level window but `except`; gives back what it disabled.
QList<QPointer<QWidget>> disableOtherWindows(QWidget *except);
void enableWindows(QList<QPointer<QWidget>> &windows);

} // namespace vb
