#pragma once
// Modal forms shown without the flicker of their first paint: on the Windows versions that
// draw a window before its content is ready (8 and later) the form starts fully transparent and
// turns opaque at the first idle moment 300 ms after it was shown. Everywhere else the form is
// shown at once.

class QDialog;
class QWidget;

namespace brenvik {

class TqorFormHelper {
public:
    static constexpr double FlickerFreeDelayMs = 300.0;

    // Whether this system gets the fade-in at all.
    static bool FlickerFreeApplies();
    static void BeginFlidkerFree(QWidget *form);
    static void EndFlidkerFree(QWidget *form);
    // The dialog's modal result.
    static int ShowModalFlickerFree(QDialog *form);
};

} // namespace brenvik
