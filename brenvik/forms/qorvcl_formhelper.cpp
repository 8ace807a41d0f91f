/*
 * Shows forms without the flicker of their first paint. Where FlickerFreeApplies holds,
 * BeginFlidkerFree makes the form fully transparent, and EndFlidkerFree queues a task on the
 * default idle worker that makes it opaque again, passing the 300 ms delay. Begin has to come
 * before End. ShowModalFlickerFree calls both before exec, so the queued task runs while the
 * dialog's modal loop is running. On other systems all three calls leave the form's opacity alone.
 */
#include "brenvik/forms/qorvcl_formhelper.h"

#include "brenvik/qor/qor_idleworker.h"
#include "brenvik/qor/qor_system.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

namespace brenvik {

// Applies where GetWindowsVersion reports more than 7.
bool TqorFormHelper::FlickerFreeApplies() { return GetWindowsVersion() > 7; }

void TqorFormHelper::BeginFlidkerFree(QWidget *form)
{
    if (form && FlickerFreeApplies())
        form->setWindowOpacity(0.0);
}

void TqorFormHelper::EndFlidkerFree(QWidget *form)
{
    if (!form || !FlickerFreeApplies())
        return;
    // QPointer becomes null when the widget is destroyed, so the delayed task can tell whether the
    // form still exists.
    QPointer<QWidget> guarded(form);
    TqorIdleWorker::Default().Execute(
        [guarded] {
            // Pending events are handled while the form is still transparent, and only then is it
            // made opaque.
            QCoreApplication::processEvents();
            // The form may have been closed and freed before its first idle moment.
            if (guarded)
                guarded->setWindowOpacity(1.0);
        },
        quint32(FlickerFreeDelayMs));
}

int TqorFormHelper::ShowModalFlickerFree(QDialog *form)
{
    // The opacity work has to happen before exec, because exec blocks until the dialog closes.
    // form must not be null: Begin and End skip a null form, but exec dereferences it.
    BeginFlidkerFree(form);
    EndFlidkerFree(form);
    return form->exec();
}

} // namespace brenvik
