/*
 * The constructor starts a worker thread running run(), which waits on the condition variable for
 * one interval. When the interval passes it queues fire() onto the object's thread through
 * invokeMethod. All shared fields are guarded by m_. Every setEnabled() call bumps generation_,
 * which restarts the worker's wait and lets a tick queued earlier see that it is stale and drop
 * itself. The destructor sets terminated_ and joins the thread.
 */
#include "ui/threadedtimer.h"

#include <QMetaObject>

namespace vb {

// The thread starts in the body, after the mutex and fields it uses are initialized.
TThreadedTimer::TThreadedTimer(QObject *parent) : QObject(parent) { thread_ = std::thread([this] { run(); }); }

TThreadedTimer::~TThreadedTimer()
{
    {
        // terminated_ is set under the lock so the worker's wait predicates see it; notify_all
        // wakes either of its waits.
        std::lock_guard lock(m_);
        terminated_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TThreadedTimer::setInterval(int ms)
{
    const bool was = enabled_;
    // Disabling bumps the generation, which abandons a wait already running with the old interval.
    // Restoring the enabled state then starts a fresh wait with the new one.
    setEnabled(false);
    {
        std::lock_guard lock(m_);
        interval_ = ms;
    }
    setEnabled(was);
}

void TThreadedTimer::setEnabled(bool on)
{
    {
        std::lock_guard lock(m_);
        // For example, setInterval(0) on a running timer without AllowZero turns it off, and this
        // early return keeps it off.
        if (on && interval_ <= 0 && !allowZero_)
            return;
        enabled_ = on;
        // Bumped on every call, even when enabling a timer that is already on; that is what
        // restarts the full interval.
        ++generation_;
    }
    wake_.notify_all();
}

// Waits one interval at a time; a wake-up (enable, disable, new interval) starts the wait over.
void TThreadedTimer::run()
{
    // The worker holds m_ except while it waits, because waiting releases the lock.
    std::unique_lock lock(m_);
    while (!terminated_) {
        if (!enabled_) {
            wake_.wait(lock, [this] { return terminated_ || enabled_; });
            continue;
        }
        // The generation is taken before the wait so any setEnabled() during the wait can be
        // noticed.
        const unsigned generation = generation_;
        // A negative interval counts as 0; with AllowZero and 0 the wait ends at once and ticks
        // are queued back to back.
        const auto interval = std::chrono::milliseconds(std::max(interval_, 0));
        // The wait returns false only when the full interval passed with nothing changed, so only
        // then is a tick queued.
        if (wake_.wait_for(lock, interval, [&] { return terminated_ || generation_ != generation; }))
            continue;
        // Queued, so the lambda runs later on the object's thread. It checks again under the lock,
        // which drops a tick that was queued before a disable or restart.
        QMetaObject::invokeMethod(this, [this, generation] {
            bool current;
            {
                std::lock_guard l(m_);
                current = enabled_ && generation == generation_;
            }
            // fire() runs after the lock is released, so OnTimer can call setEnabled() without
            // deadlocking on the mutex, which is not recursive.
            if (current)
                fire();
        }, Qt::QueuedConnection);
    }
}

void TThreadedTimer::fire()
{
    // An empty OnTimer is skipped.
    if (OnTimer)
        OnTimer();
}

} // namespace vb
