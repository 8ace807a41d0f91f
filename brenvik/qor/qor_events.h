#pragma once
// Multicast events: any number of handlers attached to one event, all called by one Invoke.
// Attaching and detaching are thread-safe; a handler whose target is a QObject is detached by
// itself when that object is destroyed (while free notification is on).
//
// A handler is either a method of an object (equal when object and method are equal) or a
// shared procedure object (equal when it is the same object; it stays alive while attached).

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace brenvik {

struct TMethodPointer {
    const void *Target = nullptr;   // the object, or the procedure object
    QByteArray Code;                // which method of it; empty for a procedure
    QObject *Component = nullptr;   // Target as a QObject, when it is one
    std::shared_ptr<void> Call;     // the typed callable, owned by the event's type

    bool operator==(const TMethodPointer &o) const { return Target == o.Target && Code == o.Code; }
};

class TEventBase;

// Receives the destruction of watched targets for one event.
class TNotificationHandler : public QObject {
    Q_OBJECT
public:
    explicit TNotificationHandler(TEventBase *owner) : FOwner(owner) {}
    void Watch(QObject *component);
    void Unwatch(QObject *component);

private:
    TEventBase *FOwner;
    QHash<QObject *, int> FWatchCount;
};

class TEventBase {
public:
    TEventBase() = default;
    TEventBase(const TEventBase &) = delete;
    TEventBase &operator=(const TEventBase &) = delete;
    virtual ~TEventBase();

    void RemoveAll(const void *instance);
    void Clear();
    bool IsEmpty() const;
    int Count() const;
    bool CanInvoke() const { return Count() > 0 && Enabled(); }
    bool Enabled() const { return !FDisabled.load(); }
    void SetEnabled(bool value) { FDisabled.store(!value); }
    bool UseFreeNotification() const;
    void SetUseFreeNotification(bool value);
    // Called with the event after every attach and detach, inside the event's lock.
    std::function<void(TEventBase &)> OnChanged;

protected:
    void AddHandler(TMethodPointer handler);
    void RemoveHandler(const TMethodPointer &handler);
    bool ExistsHandler(const TMethodPointer &handler) const;
    std::vector<TMethodPointer> Snapshot() const;

private:
    friend class TNotificationHandler;
    enum class TChange { Added, Removed };
    void Changed(const TMethodPointer &handler, TChange change);
    void ComponentDestroyed(QObject *component);

    mutable std::recursive_mutex FLock;
    std::vector<TMethodPointer> FHandlers;
    std::atomic<bool> FDisabled{false};
    bool FUseFreeNotification = true;
    std::unique_ptr<TNotificationHandler> FNotificationHandler;
};

template <typename... Args> class TEvent : public TEventBase {
public:
    using TProcedure = std::function<void(Args...)>;

    template <typename T> void Add(T *target, void (T::*method)(Args...)) { if (target && method) AddHandler(Make(target, method)); }
    template <typename T> void Remove(T *target, void (T::*method)(Args...)) { RemoveHandler(Make(target, method)); }
    template <typename T> bool Exists(T *target, void (T::*method)(Args...)) const { return ExistsHandler(Make(target, method)); }

    void Add(const std::shared_ptr<TProcedure> &procedure) { if (procedure && *procedure) AddHandler(Make(procedure)); }
    void Remove(const std::shared_ptr<TProcedure> &procedure) { RemoveHandler(Make(procedure)); }
    bool Exists(const std::shared_ptr<TProcedure> &procedure) const { return ExistsHandler(Make(procedure)); }

    // Every handler attached when the call starts, in the order of attachment; changes made by
    // a handler take effect from the next call.
    void Invoke(Args... args) const
    {
        if (!CanInvoke())
            return;
        for (const TMethodPointer &h : Snapshot())
            (*std::static_pointer_cast<TProcedure>(h.Call))(args...);
    }

private:
    template <typename T> static TMethodPointer Make(T *target, void (T::*method)(Args...))
    {
        TMethodPointer h;
        h.Target = target;
        h.Code = QByteArray(typeid(T).name());
        h.Code.append(reinterpret_cast<const char *>(&method), sizeof(method));
        if constexpr (std::is_base_of_v<QObject, T>)
            h.Component = target;
        h.Call = std::make_shared<TProcedure>([target, method](Args... a) { (target->*method)(a...); });
        return h;
    }
    static TMethodPointer Make(const std::shared_ptr<TProcedure> &procedure)
    {
        TMethodPointer h;
        h.Target = procedure.get();
        h.Call = procedure;
        return h;
    }
};

} // namespace brenvik
