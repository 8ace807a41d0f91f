#pragma once
// A hash dictionary that also remembers the order in which its keys were added, for callers
// that walk it by position. Keys compare exactly.

#include "brenvik/qor/qor_core.h"

#include <QHash>
#include <QList>

#include <utility>

namespace brenvik {

class EListDuplicates : public EListError {
public:
    EListDuplicates() : EListError(QStringLiteral("Duplicates not allowed")) {}
};

template <typename K, typename V> class TqorOrderDictionary {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool ContainsKey(const K &key) const { return FItems.contains(key); }
    bool TryGetValue(const K &key, V &value) const
    {
        auto it = FItems.constFind(key);
        if (it == FItems.cend())
            return false;
        value = it.value();
        return true;
    }
    // The value of a present key; EListError for a missing one.
    const V &operator[](const K &key) const
    {
        auto it = FItems.constFind(key);
        if (it == FItems.cend())
            throw EListError(QStringLiteral("Item not found"));
        return it.value();
    }

    // Raises "Duplicates not allowed" for a present key, changing nothing.
    void Add(const K &key, const V &value)
    {
        if (FItems.contains(key))
            throw EListDuplicates();
        FItems.insert(key, value);
        FOrderList.append(key);
    }
    void Remove(const K &key)
    {
        if (FItems.remove(key))
            FOrderList.removeOne(key);
    }
    // A present key moves to the end unless disableReorder; an absent key is appended.
    void AddOrSetValue(const K &key, const V &value, bool disableReorder = false)
    {
        if (FItems.contains(key)) {
            if (!disableReorder) {
                FOrderList.removeOne(key);
                FOrderList.append(key);
            }
        } else {
            FOrderList.append(key);
        }
        FItems.insert(key, value);
    }
    // Takes the entry out; EListError for a missing key.
    std::pair<K, V> ExtractPair(const K &key)
    {
        auto it = FItems.find(key);
        if (it == FItems.end())
            throw EListError(QStringLiteral("Item not found"));
        std::pair<K, V> pair(it.key(), it.value());
        FItems.erase(it);
        FOrderList.removeOne(key);
        return pair;
    }
    void Clear()
    {
        FItems.clear();
        FOrderList.clear();
    }
    // Positions 0 .. Count() - 1; others raise "Argument out of range".
    K GetOrderKey(int index) const
    {
        CheckIndex(index);
        return FOrderList.at(index);
    }
    V GetOrderItem(int index) const { return FItems.value(GetOrderKey(index)); }

private:
    void CheckIndex(int index) const
    {
        if (index < 0 || index >= FOrderList.size())
            throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }

    QHash<K, V> FItems;
    QList<K> FOrderList;
};

} // namespace brenvik
