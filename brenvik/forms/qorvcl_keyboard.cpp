/*
 * Turns Qt's modifier flags into a TShiftState set and reads the modifiers held at the moment. It
 * also moves the keyboard focus along a window's focus chain, as Tab and Shift+Tab do. Only Shift,
 * Alt and Control are mapped; any other modifier is dropped.
 */
#include "brenvik/forms/qorvcl_keyboard.h"

#include <QApplication>
#include <QWidget>

namespace brenvik {

// For example, Shift+Ctrl gives ssShift | ssCtrl, which is bits 0 and 2, value 5.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier)
        s |= TShiftStateItem::ssShift;
    if (modifiers & Qt::AltModifier)
        s |= TShiftStateItem::ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= TShiftStateItem::ssCtrl;
    return s;
}

// queryKeyboardModifiers asks the platform for the current state, so the result does not depend on
// the last key event.
TShiftState GetShiftState() { return ShiftStateOf(QGuiApplication::queryKeyboardModifiers()); }

namespace {

void Move(QWidget *window, bool next)
{
    // The walk starts from the window's focus widget; when there is no window or nothing has
    // focus, nothing happens.
    QWidget *from = window ? window->focusWidget() : nullptr;
    if (!from)
        return;
    // Walk the focus chain to the next control that takes the keyboard focus.
    QWidget *w = from;
    // The walk stops at a visible, enabled, Tab-focusable widget in the same window. It also stops
    // when the chain ends or comes back to the start, in which case the focus does not move.
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w && w != from && !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == from->window()));
    if (w && w != from)
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace

void SelectNextControl(QWidget *window) { Move(window, true); }

void SelectPreviousControl(QWidget *window) { Move(window, false); }

} // namespace brenvik
