/*
 * Base dialog for the program's forms, sharing keyboard rules and placement. An application-wide
 * event filter sends key presses aimed at this dialog or any widget inside it to DoChildKey once
 * per press, before the focused widget sees them; keyPressEvent then limits what Esc and Enter do
 * by default. showPrepared shows a form in the registered MDI area, as a modal dialog, or as a
 * plain window, and done lets CloseQuery veto closing.
 */
#include "ui/custombase.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

namespace vb {

namespace {
QPointer<QMdiArea> &area()
{
    // A guarded pointer, so a destroyed MDI area reads back as null and candidates falls back to
    // top-level widgets.
    static QPointer<QMdiArea> a;
    return a;
}

// The editor a focused inner line edit belongs to (a spin box, a date field, an editable combo).
QWidget *editorOf(QWidget *focused)
{
    QWidget *parent = focused ? focused->parentWidget() : nullptr;
    if (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent))
        return parent;
    return focused;
}

bool isButton(QWidget *w)
{
    // Besides real buttons, any widget whose class name contains "BUTTON" in any case counts, so
    // such custom classes are left out of Enter-to-next.
    return qobject_cast<QAbstractButton *>(w)
        || QString::fromLatin1(w->metaObject()->className()).toUpper().contains(QLatin1String("BUTTON"));
}
} // namespace

void setMdiArea(QMdiArea *a) { area() = a; }
QMdiArea *mdiArea() { return area(); }

Tfrm_CUSTOM_BASE::Tfrm_CUSTOM_BASE(QWidget *parent) : QDialog(parent)
{
    // Installed on the whole application, so it sees every widget's key presses; eventFilter
    // narrows them to this dialog's own.
    qApp->installEventFilter(this);
}

Tfrm_CUSTOM_BASE::~Tfrm_CUSTOM_BASE() = default;

void Tfrm_CUSTOM_BASE::DoChildKey(int key, Qt::KeyboardModifiers, bool &handled)
{
    // Only Esc with EscToClose on is handled; any other key leaves handled untouched for overrides
    // to use.
    if (key != Qt::Key_Escape || !escToClose_)
        return;
    handled = true;
    // A modal dialog is rejected so that exec returns; any other is closed.
    if (isModal())
        reject();
    else
        close();
}

void Tfrm_CUSTOM_BASE::handleEnterToNext(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    // A key already handled, or Ctrl with Enter, is left to the focused widget.
    if (handled || (key != Qt::Key_Return && key != Qt::Key_Enter) || !enterToNextControl_
        || shift.testFlag(Qt::ControlModifier))
        return;
    QWidget *focused = editorOf(focusWidget());
    if (!focused || isButton(focused))
        return;
    // Shift+Enter moves focus back, plain Enter forward.
    focusNextPrevChild(!shift.testFlag(Qt::ShiftModifier));
    handled = true;
}

bool Tfrm_CUSTOM_BASE::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != this && !isAncestorOf(w))
        return false;
    // An unhandled key press travels up the parent chain and the filter sees the same event again
    // at each ancestor; while it climbs from the last receiver it is passed through, so DoChildKey
    // runs once per press.
    if (event == lastKey_ && lastKeyReceiver_ && w->isAncestorOf(lastKeyReceiver_)) {
        lastKeyReceiver_ = w;
        return false;
    }
    lastKey_ = event;
    lastKeyReceiver_ = w;
    auto *key = static_cast<QKeyEvent *>(event);
    bool handled = false;
    DoChildKey(key->key(), key->modifiers(), handled);
    return handled;
}

void Tfrm_CUSTOM_BASE::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc closes only through EscToClose, never by the dialog's own default.
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the focused button and nothing else: a window has no implicit default.
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()); b && b->isEnabled()) {
            b->click();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Tfrm_CUSTOM_BASE::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement happens at the first show only, so a form hidden and shown again stays where it
    // was moved.
    if (positioned_)
        return;
    positioned_ = true;
    if (position_ == FormPosition::ScreenCenter && isWindow()) {
        // A window not yet on a screen falls back to the primary screen.
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
}

void Tfrm_CUSTOM_BASE::done(int result)
{
    // A veto keeps the dialog open and exec waiting; accept and reject both end here.
    if (!CloseQuery(result))
        return;
    QDialog::done(result);
}

bool Tfrm_CUSTOM_BASE::CloseQuery(int)
{
    // With no handler set, closing is always allowed.
    return !onCloseQuery_ || onCloseQuery_();
}

QList<QWidget *> Tfrm_CUSTOM_BASE::candidates()
{
    QList<QWidget *> out;
    if (QMdiArea *a = mdiArea()) {
        // Inside the MDI frame the candidates are the forms within sub-windows, in creation order;
        // otherwise every top-level widget.
        for (QMdiSubWindow *s : a->subWindowList(QMdiArea::CreationOrder))
            if (s->widget())
                out << s->widget();
        return out;
    }
    return QApplication::topLevelWidgets();
}

int Tfrm_CUSTOM_BASE::showPrepared(Tfrm_CUSTOM_BASE *form, bool modal, bool mdiChild)
{
    if (mdiChild) {
        if (QMdiArea *a = mdiArea()) {
            QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
            // A form already inside a sub-window is reused rather than wrapped again.
            if (!sub)
                sub = a->addSubWindow(form);
            form->show();
            sub->show();
            a->setActiveSubWindow(sub);
            sub->raise();
            // An MDI child returns 0 at once; nothing waits for its result. Without an MDI area it
            // falls through and is shown as a plain window.
            return 0;
        }
    }
    if (!mdiChild && modal) {
        // A reused window may be open already, even inside the MDI frame; a window that is
        // visible does not become modal by exec(), so it leaves the frame and is shown anew.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
            sub->setWidget(nullptr);
            // The form is made a top-level dialog before the sub-window closes, so closing the
            // sub-window does not take the form with it.
            form->setParent(nullptr, Qt::Dialog);
            sub->close();
        } else if (form->isVisible()) {
            form->hide();
        }
        return form->exec();
    }
    form->show();
    form->raise();
    return 0;
}

} // namespace vb
