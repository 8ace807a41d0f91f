// The small collections under the object model: keyword matchers fed one byte at a time, lists and
// maps that hold a reference to each object put in, the object table of a repository, the table of
// shared resources, and two integer maps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

// Finds a byte sequence in a stream fed one byte at a time. A byte that breaks a partial match is not
// tried again as the start of a new one, so a caller that must find the keyword after a partial match
// starts over with a fresh description.
class TPDFTokenDescription {
 public:
  explicit TPDFTokenDescription(std::string_view sequence) : FSequence(sequence) { Reset(); }
  // A new description with the same sequence, ready to match, so that one shared description can serve
  // several scans.
  static TPDFTokenDescription BeginCompare(const TPDFTokenDescription& token) {
    return TPDFTokenDescription(token.FSequence);
  }

  const TBytes& Sequence() const { return FSequence; }
  int32_t SequenceLength() const { return static_cast<int32_t>(FSequence.size()); }
  // True when this byte completes the sequence; the state then stays on the last byte until Reset.
  bool Compare(unsigned char symbol);
  void Reset();
  bool IsStartWithComment() const { return !FSequence.empty() && FSequence[0] == '%'; }

 private:
  TBytes FSequence;
  int32_t FIndexToCompare = 0;
  unsigned char FCurrentComparingSymbol = 0;
};

// A list that takes a reference to each object put in and releases it when the object is removed,
// the list cleared or destroyed. Extract hands the reference over to the caller instead.
template <class T>
class TPDFCountedList {
 public:
  TPDFCountedList() = default;
  TPDFCountedList(const TPDFCountedList&) = delete;
  TPDFCountedList& operator=(const TPDFCountedList&) = delete;
  ~TPDFCountedList() { Clear(); }

  size_t Count() const { return FItems.size(); }
  T* operator[](size_t index) const { return FItems.at(index); }
  const std::vector<T*>& Items() const { return FItems; }
  void Add(T* object) {
    if (object) object->Reference();
    FItems.push_back(object);
  }
  int64_t IndexOf(const T* object) const {
    auto it = std::find(FItems.begin(), FItems.end(), object);
    return it == FItems.end() ? -1 : static_cast<int64_t>(it - FItems.begin());
  }
  bool Contains(const T* object) const { return IndexOf(object) >= 0; }
  // Removes the first occurrence; false when the object is not in the list.
  bool Remove(T* object) {
    const int64_t i = IndexOf(object);
    if (i < 0) return false;
    Delete(static_cast<size_t>(i));
    return true;
  }
  void Delete(size_t index) {
    T* object = FItems.at(index);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
    if (object) object->Release();
  }
  // Takes the object out without releasing it: the caller now holds the list's reference.
  TPDFPtr<T> Extract(T* object) {
    const int64_t i = IndexOf(object);
    if (i < 0) return {};
    FItems.erase(FItems.begin() + i);
    TPDFPtr<T> held(object);  // one reference more ...
    if (object) object->Release();  // ... and the list's one given up, never the last
    return held;
  }
  void Clear() {
    std::vector<T*> items;
    items.swap(FItems);
    for (T* object : items)
      if (object) object->Release();
  }

 private:
  std::vector<T*> FItems;
};
using TPDFReferencedObjects = TPDFCountedList<TPDFReferencedObject>;
using TPDFBaseList = TPDFCountedList<TPDFBase>;

// A map whose values are referenced objects, held by the map as a TPDFCountedList holds its items.
template <class K, class V>
class TPDFCustomReferencedObjectDictionary {
 public:
  TPDFCustomReferencedObjectDictionary() = default;
  TPDFCustomReferencedObjectDictionary(const TPDFCustomReferencedObjectDictionary&) = delete;
  TPDFCustomReferencedObjectDictionary& operator=(const TPDFCustomReferencedObjectDictionary&) = delete;

  size_t Count() const { return FItems.size(); }
  bool ContainsKey(const K& key) const { return FItems.count(key) != 0; }
  // Adds or replaces; a replaced value is released.
  void AddOrSetValue(const K& key, V* value) { FItems[key] = TPDFPtr<V>(value); }
  V* GetItem(const K& key) const {
    auto it = FItems.find(key);
    return it == FItems.end() ? nullptr : it->second.get();
  }
  bool TryGetValue(const K& key, V*& value) const {
    value = GetItem(key);
    return ContainsKey(key);
  }
  void Remove(const K& key) { FItems.erase(key); }
  void Clear() { FItems.clear(); }
  // The value under the key, taken out with its reference.
  TPDFPtr<V> Extract(const K& key) {
    auto it = FItems.find(key);
    if (it == FItems.end()) return {};
    TPDFPtr<V> value = std::move(it->second);
    FItems.erase(it);
    return value;
  }
  // Every key whose value is this object, taken out; the references go to the returned holders.
  std::vector<TPDFPtr<V>> ExtractValue(const V* value) {
    std::vector<TPDFPtr<V>> out;
    for (auto it = FItems.begin(); it != FItems.end();) {
      if (it->second.get() == value) {
        out.push_back(std::move(it->second));
        it = FItems.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
  // Removes the first key found with that value, releasing it.
  bool DeleteValue(const V* value) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
      if (it->second.get() == value) {
        FItems.erase(it);
        return true;
      }
    return false;
  }
  std::vector<K> Keys() const {
    std::vector<K> keys;
    for (const auto& [k, v] : FItems) keys.push_back(k);
    return keys;
  }

 private:
  std::map<K, TPDFPtr<V>> FItems;
};

// The object table of a repository: one reference per value, and the largest key ever added (removing
// a key does not lower it).
class TPDFBaseReferences {
 public:
  // An existing key is an error (EPDFException): callers test first.
  void Add(int32_t key, TPDFReferencedObject* value);
  bool ContainsKey(int32_t key) const { return FItems.count(key) != 0; }
  bool TryGetValue(int32_t key, TPDFReferencedObject*& value) const;
  TPDFReferencedObject* GetItem(int32_t key) const;
  // The key must exist (EPDFException otherwise).
  void Remove(int32_t key);
  void Clear() { FItems.clear(); }
  void TrimExcess() { FItems.rehash(0); }
  size_t Count() const { return FItems.size(); }
  std::vector<int32_t> Keys() const;
  int32_t MaxKey() const { return FMaxKey; }

 private:
  std::unordered_map<int32_t, TPDFPtr<TPDFReferencedObject>> FItems;
  int32_t FMaxKey = -1;
};

// The shared resources of a repository by identifier and by object number. Add may run on several
// threads at once; the other operations run while no Add is in progress. The list holds the objects
// alive, the two maps only point at them.
class TPDFUniqueReferences {
 public:
  // Nothing when the identifier is already present, whatever the number.
  void Add(const std::string& id, int32_t number, TPDFBase* object);
  bool ContainsKey(const std::string& id, int32_t number) const;
  bool ContainsValue(const TPDFBase* object) const;
  bool TryGetValue(int32_t number, TPDFBase*& object) const;
  TPDFBase* GetValue(const std::string& id) const;
  void Remove(const std::string& id);
  void Clear();
  size_t Count() const { return FReferences.Count(); }
  const TPDFBaseList& References() const { return FReferences; }

 private:
  std::mutex FLock;
  std::unordered_map<std::string, TPDFBase*> FDictionary;
  std::unordered_map<int32_t, TPDFBase*> FNumbers;
  TPDFBaseList FReferences;
};

class TPDFSmallIntegerDictionary {
 public:
  void Add(int16_t key, int16_t value) { FItems[key] = value; }
  bool TryGetValue(int16_t key, int16_t& value) const;
  bool ContainsKey(int16_t key) const { return FItems.count(key) != 0; }
  size_t Count() const { return FItems.size(); }
  void Clear() { FItems.clear(); }
  // Clears, copies every pair of the source and trims the storage.
  void Assign(const TPDFSmallIntegerDictionary& source);

 private:
  std::unordered_map<int16_t, int16_t> FItems;
};

class TPDFSortedIntegerStringDictionary {
 public:
  void AddOrSetValue(int32_t key, std::string value) { FItems[key] = std::move(value); }
  bool TryGetValue(int32_t key, std::string& value) const;
  void Remove(int32_t key) { FItems.erase(key); }
  size_t Count() const { return FItems.size(); }
  // The keys in ascending order: a sorted snapshot, so the map may change while it is walked.
  std::vector<int32_t> Keys() const;

 private:
  std::unordered_map<int32_t, std::string> FItems;
};

}  // namespace lockwen::pdf
