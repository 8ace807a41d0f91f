#pragma once
// Registrations by key, typically of factories, made at start-up and looked up later.
// Keys compare exactly (letter case counts). The positional access follows the hash's own
// order: neither the order of registration nor sorted, and it may change on any addition.

#include <QHash>
#include <QString>

namespace brenvik {

template <typename K, typename V> class TqorRegister {
public:
    virtual ~TqorRegister() = default;

    // Adds the registration, or replaces the item of a key already registered.
    void Register(const K &key, const V &item) { FRegisteredClasses.insert(key, item); }
    void UnRegister(const K &key) { FRegisteredClasses.remove(key); }
    void Clear() { FRegisteredClasses.clear(); }
    bool IsEmpty() const { return FRegisteredClasses.isEmpty(); }
    bool Exists(const K &key) const { return FRegisteredClasses.contains(key); }
    int Count() const { return static_cast<int>(FRegisteredClasses.size()); }
    // The empty value of V when the key is not registered; never raises.
    V GetItem(const K &key) const { return FRegisteredClasses.value(key, V()); }
    // Positions 0 .. Count() - 1; another position answers the empty key or item.
    K GetKey(int index) const { return FRegisteredClasses.keys().value(index); }
    V GetItemI(int index) const { return FRegisteredClasses.values().value(index, V()); }

private:
    QHash<K, V> FRegisteredClasses;
};

template <typename V> using TqorNameRegister = TqorRegister<QString, V>;

} // namespace brenvik
