#pragma once
// The modifier keys held now, and moving the focus on as the Tab key would.

#include <QFlags>
#include <Qt>

class QWidget;

namespace brenvik {

enum class TShiftStateItem : unsigned { ssShift = 1u << 0, ssAlt = 1u << 1, ssCtrl = 1u << 2 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
TShiftState GetShiftState();
// The next (previous) control in the window's tab order takes the focus.
void SelectNextControl(QWidget *window);
void SelectPreviousControl(QWidget *window);

} // namespace brenvik
