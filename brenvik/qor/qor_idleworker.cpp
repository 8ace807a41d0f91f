/*
 * Keeps due-timed tasks in a vector sorted latest first and runs them from the back, and hooks a
 * worker into a Qt event loop. TqorIdleBroker listens for the dispatcher's aboutToBlock and arms a
 * single-shot timer for the earliest due time. The timer's timeout then calls RunDueTasks on the
 * worker.
 */
#include "brenvik/qor/qor_idleworker.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <algorithm>

namespace brenvik {

namespace {

// Due times compare to the millisecond.
qint64 Ms(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

} // namespace

// An empty clock falls back to the UTC system clock, so Now can always be called.
TqorIdleWorker::TqorIdleWorker(TClock clock)
    : FClock(clock ? std::move(clock) : TClock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

// A function-local static, built on the first call and destroyed at exit.
TqorIdleWorker &TqorIdleWorker::Default()
{
    static TqorIdleWorker worker;
    return worker;
}

void TqorIdleWorker::Execute(TAction action) { Execute(std::move(action), Now()); }

void TqorIdleWorker::Execute(TAction action, std::chrono::milliseconds delay)
{
    // A negative delay makes the task due in the past, so it runs at the next idle moment.
    Execute(std::move(action), Now().addMSecs(delay.count()));
}

void TqorIdleWorker::Execute(TAction action, quint32 delayMs) { Execute(std::move(action), std::chrono::milliseconds(delayMs)); }

void TqorIdleWorker::Execute(TAction action, const QDateTime &executeAfter)
{
    FTasks.push_back({std::move(action), executeAfter});
    // Sorting again after every insert keeps the earliest task at the back, where NextDue and
    // RunDueTasks look.
    Sort();
}

void TqorIdleWorker::SetWorkingTime(quint32 ms)
{
    if (ms >= MinimumWorkingTime)
        FWorkingTime = ms;
}

QDateTime TqorIdleWorker::NextDue() const
{
    return FTasks.empty() ? QDateTime() : FTasks.back().ExecuteAfter;
}

void TqorIdleWorker::Sort()
{
    // Sorts descending by millisecond. std::sort is not stable, so tasks due in the same
    // millisecond have no fixed order among themselves.
    std::sort(FTasks.begin(), FTasks.end(), [](const TTask &a, const TTask &b) { return Ms(a.ExecuteAfter) > Ms(b.ExecuteAfter); });
}

void TqorIdleWorker::RunDueTasks()
{
    QElapsedTimer watch;
    watch.start();
    // The budget is checked only before a task, so a started task is never cut short, and the
    // first one always starts because elapsed is near 0.
    while (watch.elapsed() < FWorkingTime && !FTasks.empty()) {
        const qint64 due = Ms(FTasks.back().ExecuteAfter);
        // Now is read again for each task, so tasks that fall due while others run are taken in
        // the same moment.
        if (due > Ms(Now()))
            break;
        // Tasks with equal due times sit together at the back. find_if from the front picks the
        // first of them, and erasing any element keeps the vector sorted.
        auto it = std::find_if(FTasks.begin(), FTasks.end(), [due](const TTask &t) { return Ms(t.ExecuteAfter) == due; });
        // The task is moved out and erased before the call. A throwing task is therefore already
        // gone, and an action that calls Execute, which sorts FTasks again, cannot invalidate it.
        TAction action = std::move(it->Action);
        FTasks.erase(it);
        action();
    }
}

TqorIdleBroker::TqorIdleBroker(TqorIdleWorker &worker, QObject *parent) : QObject(parent), FWorker(worker)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TqorIdleBroker::Run);
    // If the thread has no event dispatcher yet when the broker is built, Idle is never connected
    // and the timer is never armed.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TqorIdleBroker::Idle);
}

void TqorIdleBroker::Idle()
{
    if (FWorker.IsEmpty()) {
        FTimer.stop();
        return;
    }
    // An overdue task gives a negative gap, which is clamped to 0 so the timer fires on the next
    // pass of the loop.
    const qint64 wait = std::max<qint64>(0, FWorker.Now().msecsTo(FWorker.NextDue()));
    // The timer is only re-armed to fire earlier, so frequent idle moments do not keep pushing a
    // pending timeout back.
    if (!FTimer.isActive() || FTimer.remainingTime() > wait)
        FTimer.start(static_cast<int>(std::min<qint64>(wait, 24 * 3600 * 1000)));
}

void TqorIdleBroker::Run()
{
    // Catching here keeps task exceptions out of the event loop; tasks still queued run at later
    // idle moments.
    try {
        FWorker.RunDueTasks();
    } catch (...) {
        if (OnException)
            OnException(std::current_exception());
        else
            qWarning("brenvik: an idle task failed");
    }
}

} // namespace brenvik
