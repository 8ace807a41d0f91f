/*
 * Keeps a lock-guarded list of method handlers for an event and can drop handlers whose component
 * is destroyed. Each addition or removal passes through Changed, which keeps the notification
 * handler's per-component watch count in step and then calls OnChanged. TNotificationHandler
 * connects to a component's destroyed signal on its first watch, disconnects on its last unwatch,
 * and routes destruction back to its owner's ComponentDestroyed.
 */
#include "brenvik/qor/qor_events.h"

#include <algorithm>

namespace brenvik {

void TNotificationHandler::Watch(QObject *component)
{
    // The count lets several handlers share one component while only one connection exists.
    if (FWatchCount[component]++ == 0) {
        // Direct, so the handler is gone before the destroyed object's memory is reused,
        // whichever thread destroys it.
        connect(component, &QObject::destroyed, this, [this](QObject *gone) { FOwner->ComponentDestroyed(gone); },
                Qt::DirectConnection);
    }
}

void TNotificationHandler::Unwatch(QObject *component)
{
    auto it = FWatchCount.find(component);
    if (it == FWatchCount.end())
        return;
    // The connection is dropped only when the last handler of that component is unwatched.
    if (--it.value() == 0) {
        FWatchCount.erase(it);
        disconnect(component, &QObject::destroyed, this, nullptr);
    }
}

TEventBase::~TEventBase()
{
    std::lock_guard lock(FLock);
    // The notification handler is released first, so no destroyed signal reaches this event while
    // its handlers are cleared.
    FNotificationHandler.reset();
    FHandlers.clear();
}

void TEventBase::AddHandler(TMethodPointer handler)
{
    std::lock_guard lock(FLock);
    FHandlers.push_back(handler);
    // Duplicates are allowed; each copy is watched and counted separately.
    Changed(handler, TChange::Added);
}

void TEventBase::RemoveHandler(const TMethodPointer &handler)
{
    std::lock_guard lock(FLock);
    // When duplicates exist, only the first equal handler is removed.
    auto it = std::find(FHandlers.begin(), FHandlers.end(), handler);
    if (it == FHandlers.end())
        return;
    const TMethodPointer removed = *it;
    FHandlers.erase(it);
    Changed(removed, TChange::Removed);
}

bool TEventBase::ExistsHandler(const TMethodPointer &handler) const
{
    std::lock_guard lock(FLock);
    return std::find(FHandlers.begin(), FHandlers.end(), handler) != FHandlers.end();
}

void TEventBase::RemoveAll(const void *instance)
{
    std::lock_guard lock(FLock);
    // Walking backwards keeps the indices of entries not yet visited valid after each erase.
    for (auto i = FHandlers.size(); i-- > 0;) {
        if (FHandlers[i].Target == instance) {
            const TMethodPointer removed = FHandlers[i];
            FHandlers.erase(FHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            Changed(removed, TChange::Removed);
        }
    }
}

void TEventBase::ComponentDestroyed(QObject *component)
{
    std::lock_guard lock(FLock);
    // Reached through the destroyed connection; each removal unwatches the component, so its
    // connection goes with its last handler.
    for (auto i = FHandlers.size(); i-- > 0;) {
        if (FHandlers[i].Component == component) {
            const TMethodPointer removed = FHandlers[i];
            FHandlers.erase(FHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            Changed(removed, TChange::Removed);
        }
    }
}

void TEventBase::Clear()
{
    std::lock_guard lock(FLock);
    std::vector<TMethodPointer> removed;
    // Swapping first empties the list before any Changed call, so OnChanged already sees an empty
    // event.
    removed.swap(FHandlers);
    for (const TMethodPointer &h : removed)
        Changed(h, TChange::Removed);
}

bool TEventBase::IsEmpty() const
{
    // Takes the lock only through Count.
    return Count() == 0;
}

int TEventBase::Count() const
{
    std::lock_guard lock(FLock);
    return static_cast<int>(FHandlers.size());
}

bool TEventBase::UseFreeNotification() const
{
    std::lock_guard lock(FLock);
    return FUseFreeNotification;
}

void TEventBase::SetUseFreeNotification(bool value)
{
    std::lock_guard lock(FLock);
    if (value == FUseFreeNotification)
        return;
    FUseFreeNotification = value;
    // Resetting drops every existing watch; when enabling, watches are rebuilt from the current
    // handlers, one count per handler with a component.
    FNotificationHandler.reset();
    if (!value)
        return;
    for (const TMethodPointer &h : FHandlers) {
        if (h.Component) {
            if (!FNotificationHandler)
                FNotificationHandler = std::make_unique<TNotificationHandler>(this);
            FNotificationHandler->Watch(h.Component);
        }
    }
}

std::vector<TMethodPointer> TEventBase::Snapshot() const
{
    std::lock_guard lock(FLock);
    // Returns a copy, so callers can invoke the handlers without holding the lock.
    return FHandlers;
}

void TEventBase::Changed(const TMethodPointer &handler, TChange change)
{
    // Every caller in this file calls this with the lock held.
    if (FUseFreeNotification && handler.Component) {
        if (change == TChange::Added) {
            if (!FNotificationHandler)
                FNotificationHandler = std::make_unique<TNotificationHandler>(this);
            FNotificationHandler->Watch(handler.Component);
        } else if (FNotificationHandler) {
            FNotificationHandler->Unwatch(handler.Component);
        }
    }
    if (OnChanged)
        OnChanged(*this);
}

} // namespace brenvik
