/*
 * Implements the byte-at-a-time keyword matcher and the tables declared in the header. The
 * repository table owns one reference per object through holders and tracks its largest key. The
 * shared-resource table indexes each object by identifier and, when the number is valid, by
 * number, while its counted list keeps the objects alive. Lookups that miss return false and set
 * the out value to null.
 */
#include "lockwen/pdf/pdfcollections.h"

namespace lockwen::pdf {

void TPDFTokenDescription::Reset() {
  FIndexToCompare = 0;
  // An empty sequence leaves the awaited byte at 0; Compare rejects empty sequences before it
  // looks at that byte.
  FCurrentComparingSymbol = FSequence.empty() ? 0 : static_cast<unsigned char>(FSequence[0]);
}

bool TPDFTokenDescription::Compare(unsigned char symbol) {
  if (FSequence.empty()) return false;
  if (symbol == FCurrentComparingSymbol) {
    // Completing the sequence does not advance the index, so another byte equal to the last one
    // reports a match again until Reset.
    if (FIndexToCompare + 1 >= SequenceLength()) return true;
    ++FIndexToCompare;
    FCurrentComparingSymbol = static_cast<unsigned char>(FSequence[FIndexToCompare]);
    return false;
  }
  // The breaking byte is dropped, not tested as a new start: for endobj in eendobj, the second e
  // fails against n and the state resets, then n fails against e and no match follows.
  if (FIndexToCompare > 0) Reset();
  return false;
}

// ---- object table ----

void TPDFBaseReferences::Add(int32_t key, TPDFReferencedObject* value) {
  TPDFPtr<TPDFReferencedObject> held(value);  // an offered object nobody else holds is freed on refusal
  if (FItems.count(key)) RaiseFormatError("Duplicate object number " + std::to_string(key));
  FItems.emplace(key, std::move(held));
  // FMaxKey only grows; Remove and Clear leave it as it is.
  if (key > FMaxKey) FMaxKey = key;
}

bool TPDFBaseReferences::TryGetValue(int32_t key, TPDFReferencedObject*& value) const {
  auto it = FItems.find(key);
  // A miss also sets the out value to null, which GetItem relies on.
  value = it == FItems.end() ? nullptr : it->second.get();
  return it != FItems.end();
}

TPDFReferencedObject* TPDFBaseReferences::GetItem(int32_t key) const {
  TPDFReferencedObject* value;
  TryGetValue(key, value);
  return value;
}

void TPDFBaseReferences::Remove(int32_t key) {
  if (!FItems.erase(key)) RaiseFormatError("Missing object number " + std::to_string(key));
}

std::vector<int32_t> TPDFBaseReferences::Keys() const {
  std::vector<int32_t> keys;
  keys.reserve(FItems.size());
  for (const auto& [k, v] : FItems) keys.push_back(k);
  return keys;
}

// ---- shared resources ----

void TPDFUniqueReferences::Add(const std::string& id, int32_t number, TPDFBase* object) {
  std::lock_guard<std::mutex> lock(FLock);
  // When an identifier is offered again, the later object is neither indexed nor referenced.
  if (FDictionary.count(id)) return;
  FDictionary.emplace(id, object);
  // Assignment, not emplace, so a later identifier that reuses a number takes that number over.
  if (IsValidNumber(number)) FNumbers[number] = object;
  // This is the reference that keeps the object alive; both maps hold plain pointers.
  FReferences.Add(object);
}

bool TPDFUniqueReferences::ContainsKey(const std::string& id, int32_t number) const {
  // True when either the identifier or the number is known, so an unknown identifier with a used
  // number still counts.
  return FDictionary.count(id) != 0 || FNumbers.count(number) != 0;
}

bool TPDFUniqueReferences::ContainsValue(const TPDFBase* object) const {
  for (const auto& [id, o] : FDictionary)
    if (o == object) return true;
  return false;
}

bool TPDFUniqueReferences::TryGetValue(int32_t number, TPDFBase*& object) const {
  auto it = FNumbers.find(number);
  object = it == FNumbers.end() ? nullptr : it->second;
  return it != FNumbers.end();
}

TPDFBase* TPDFUniqueReferences::GetValue(const std::string& id) const {
  auto it = FDictionary.find(id);
  return it == FDictionary.end() ? nullptr : it->second;
}

void TPDFUniqueReferences::Remove(const std::string& id) {
  auto it = FDictionary.find(id);
  if (it == FDictionary.end()) return;
  TPDFBase* object = it->second;
  FDictionary.erase(it);
  for (auto n = FNumbers.begin(); n != FNumbers.end();) {
    if (n->second == object) {
      n = FNumbers.erase(n);
    } else {
      ++n;
    }
  }
  // The list goes last: it may hold the object's only reference.
  FReferences.Remove(object);
}

void TPDFUniqueReferences::Clear() {
  FDictionary.clear();
  FNumbers.clear();
  // The maps are emptied before the list releases, for the same reason as in Remove.
  FReferences.Clear();
}

// ---- integer maps ----

bool TPDFSmallIntegerDictionary::TryGetValue(int16_t key, int16_t& value) const {
  auto it = FItems.find(key);
  if (it == FItems.end()) return false;
  value = it->second;
  return true;
}

void TPDFSmallIntegerDictionary::Assign(const TPDFSmallIntegerDictionary& source) {
  // Without this check, the clear below would empty the source before copying it.
  if (&source == this) return;
  FItems.clear();
  FItems.insert(source.FItems.begin(), source.FItems.end());
  FItems.rehash(0);
}

bool TPDFSortedIntegerStringDictionary::TryGetValue(int32_t key, std::string& value) const {
  auto it = FItems.find(key);
  if (it == FItems.end()) return false;
  value = it->second;
  return true;
}

std::vector<int32_t> TPDFSortedIntegerStringDictionary::Keys() const {
  std::vector<int32_t> keys;
  keys.reserve(FItems.size());
  for (const auto& [k, v] : FItems) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace lockwen::pdf
