#pragma once
// The root of every window of the program: the keyboard rules a window shares (Esc, Enter and
// the keys a derived window claims before the focused control sees them) and the one way windows
// are shown (ShowForm: reuse, modal or MDI child).

#include <QDialog>
#include <QPointer>

#include <functional>

class QMdiArea;

namespace vb {

enum class FormPosition { Designed, DefaultPosOnly, ScreenCenter };

// The MDI frame's area, set by the main window; without one there is no MDI frame and MDI
// children are shown as ordinary windows.
void setMdiArea(QMdiArea *area);
QMdiArea *mdiArea();

class Tfrm_CUSTOM_BASE : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_CUSTOM_BASE(QWidget *parent = nullptr);
    ~Tfrm_CUSTOM_BASE() override;

    bool EnterToNextControl() const { return enterToNextControl_; }
    void setEnterToNextControl(bool on) { enterToNextControl_ = on; }
    bool EscToClose() const { return escToClose_; }
    void setEscToClose(bool on) { escToClose_ = on; }
    bool FreeOnClose() const { return freeOnClose_; }
    void setFreeOnClose(bool on) { freeOnClose_ = on; }

    FormPosition Position() const { return position_; }
    void setPosition(FormPosition p) { position_ = p; }

    // The form's own close check; false keeps the window open.
    void setOnCloseQuery(std::function<bool()> check) { onCloseQuery_ = std::move(check); }

    // A key pressed in any control of the window, offered to the window before the control.
    // `shift` holds the modifiers down at that moment; set `handled` to consume the key.
    virtual void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled);

    // Shows a window of class T: with `reuse` an existing one (of T or derived from it; the last
    // one found wins) is taken, otherwise `create` makes a new one, which gets `componentName` as
    // its object name and `position`. Modal windows return after they closed, with their result;
    // the others return at once (0).
    template <typename T, typename Create>
    static int ShowForm(QPointer<T> &reference, FormPosition position, bool reuse, bool modal, bool mdiChild,
                        const QString &componentName, Create create)
    {
        reference = nullptr;
        if (reuse)
            reference = lastInstance<T>();
        const bool found = reference;
        if (!found) {
            reference = create();
            if (!componentName.isEmpty())
                reference->setObjectName(componentName);
            if (position != reference->Position())
                reference->setPosition(position);
        }
        return showPrepared(reference.data(), modal, mdiChild);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Whether the window may close with this result; the base asks the form's own check.
    virtual bool CloseQuery(int result);

    // Enter moves the focus on (Shift+Enter back) when the window has EnterToNextControl on, Ctrl
    // is not held and the focused control is not a button. The two dialog bases use it.
    void handleEnterToNext(int key, Qt::KeyboardModifiers shift, bool &handled);

private:
    template <typename T>
    static T *lastInstance()
    {
        T *last = nullptr;
        for (QWidget *w : candidates())
            if (auto *t = qobject_cast<T *>(w))
                last = t;
        return last;
    }
    static QList<QWidget *> candidates();
    static int showPrepared(Tfrm_CUSTOM_BASE *form, bool modal, bool mdiChild);

    bool enterToNextControl_ = false;
    bool escToClose_ = false;
    bool freeOnClose_ = false;
    bool positioned_ = false;
    FormPosition position_ = FormPosition::Designed;
    std::function<bool()> onCloseQuery_;
    // The key event last offered, so its trip up the parent chain is not offered again.
    QEvent *lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};

} // namespace vb
