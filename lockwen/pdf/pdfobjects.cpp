/*
 * Implements the raw PDF value layer: number formatting, reference-counted release, serialisation
 * of each value kind through TPDFWriter, structural comparison, array and dictionary editing with
 * typed getters, stream data decryption, resource naming, repository lookup and value conversions.
 * Every value writes itself as PDF tokens into the writer's buffer, which either grows in memory
 * or is flushed in chunks to a sink. BeginWriteObject records the object number that Encrypt uses,
 * so strings and bytes written between BeginWriteObject and EndWriteObject are encrypted for that
 * object. Dictionaries keep their entries in insertion order in a vector, and Write follows that
 * order.
 */
#include "lockwen/pdf/pdfobjects.h"

#include <cmath>
#include <cstdio>

namespace lockwen::pdf {

// Any value within 1.0 of the NoNumber sentinel counts as absent, so a number read back after a
// double round trip is still recognised as the sentinel.
bool IsValidNumber(double value) { return std::fabs(value - NoNumber) > 1.0; }

// Non-finite values and magnitudes of 1e15 or more come back unchanged, because scaling them by
// 1e6 would exceed the exact range of a double; otherwise 1.2345674 becomes 1234567.4, rounds to
// 1234567 and returns 1.234567.
double RoundReal(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return value;
  return std::nearbyint(value * 1e6) / 1e6;  // the default rounding mode rounds halves to even
}

// Writes six decimals and then trims: 1.5 gives "1.500000" and then "1.5"; 2.0 gives "2";
// -0.0000001 gives "-0.000000", then "-0", then "0". Non-finite values write 0 because PDF has no
// token for them.
std::string FormatReal(double value) {
  if (!std::isfinite(value)) return "0";
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s(text);
  // Trimming is limited to text with a fractional part, so "100.000000" becomes "100." and then
  // "100", and the zeros of the integer part stay.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// A caller that sees a count of 1 is the sole owner and deletes without decrementing. Otherwise
// fetch_sub returns the previous count, and only the holder that moves it from 1 to 0 deletes. The
// acq_rel ordering makes the other holders' writes visible before the delete.
void TPDFReferencedObject::Release() {
  if (FReferenceCount.load(std::memory_order_acquire) > 1) {
    if (FReferenceCount.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  }
  delete this;
}

// ---- writing ----

void TPDFNull::Write(TPDFWriter& w) const { w.WriteBytes("null"); }
void TPDFBoolean::Write(TPDFWriter& w) const { w.WriteBytes(FValue ? "true" : "false"); }
void TPDFInteger::Write(TPDFWriter& w) const { w.WriteInteger(FValue); }
void TPDFDouble::Write(TPDFWriter& w) const { w.WriteDouble(FValue); }
void TPDFName::Write(TPDFWriter& w) const { w.WriteName(FValue); }
// The comment text is written right after '%' with no line end added; a caller must end the line
// if more tokens follow.
void TPDFComment::Write(TPDFWriter& w) const {
  w.WriteByte('%');
  w.WriteBytes(FValue);
}

namespace {
// Accepts printable ASCII plus exactly the control characters that WriteStringValue escapes by
// name; any other byte forces hexadecimal output.
bool Printable(const TBytes& bytes) {
  for (unsigned char b : bytes)
    if ((b < 0x20 || b > 0x7E) && b != '\n' && b != '\r' && b != '\t' && b != '\b' && b != '\f') return false;
  return true;
}
}  // namespace

// Encrypted output is arbitrary binary, so it is always written in hex. It is keyed by the
// writer's current object number, which makes this depend on BeginWriteObject having run.
void TPDFString::Write(TPDFWriter& w) const {
  if (w.EncryptionInfo()) {
    w.WriteHexadecimalString(w.Encrypt(FValue));
  } else if (Printable(FValue)) {
    w.WriteStringValue(FValue);
  } else {
    w.WriteHexadecimalString(FValue);
  }
}

// A raw value bypasses encryption and is written as stored; every other value is encrypted like a
// string.
void TPDFBytes::Write(TPDFWriter& w) const { w.WriteHexadecimalString(FRaw ? FData : w.Encrypt(FData)); }

void TPDFReference::Write(TPDFWriter& w) const {
  w.WriteInteger(Number());
  w.WriteSpace();
  w.WriteInteger(Generation());
  w.WriteBytes(" R");
}

// Elements are separated by single spaces, with no leading or trailing space inside the brackets.
void TPDFArray::Write(TPDFWriter& w) const {
  w.WriteOpenBracket();
  for (size_t i = 0; i < FElementList.size(); ++i) {
    if (i) w.WriteSpace();
    FElementList[i]->Write(w);
  }
  w.WriteCloseBracket();
}

void TPDFDictionary::Write(TPDFWriter& w) const {
  w.WriteOpenDictionary();
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (i) w.WriteSpace();
    w.WriteName(FEntries[i].first);
    w.WriteSpace();
    FEntries[i].second->Write(w);
  }
  w.WriteCloseDictionary();
}

// Length is not computed here; the dictionary is written with whatever Length it already holds.
// The line feed after the data keeps "endstream" on a line of its own.
void TPDFStream::Write(TPDFWriter& w) const {
  FDictionary->Write(w);
  w.WriteLineFeed();
  w.WriteBytes("stream");
  w.WriteLineFeed();
  w.WriteBytes(Data());
  w.WriteLineFeed();
  w.WriteBytes("endstream");
}

// FFlushed totals the bytes handed to the sink, so the byte count of the output survives the
// clearing of FData.
void TPDFWriter::Flush() {
  if (!FSink || FData.empty()) return;
  FSink(FData);
  FFlushed += static_cast<int64_t>(FData.size());
  FData.clear();
}

// Flushes first so that earlier buffered tokens precede the value, then passes the value straight
// to the sink without copying it into the buffer. The sink is called unconditionally, so a sink is
// required here.
void TPDFWriter::WriteDirect(const TBytes& value) {
  Flush();
  FSink(value);
  FFlushed += static_cast<int64_t>(value.size());
}

// With no sink, everything accumulates in memory. With a sink, the value is appended in slices of
// at most DirectWriteSize and the buffer is flushed whenever it reaches that size. WriteInteger
// and the other token writers append without this check, so the buffer can exceed the limit until
// the next WriteBytes.
void TPDFWriter::WriteBytes(std::string_view value) {
  if (!FSink) {
    FData += value;
    return;
  }
  while (!value.empty()) {
    const size_t part = std::min(value.size(), DirectWriteSize);
    FData += value.substr(0, part);
    value.remove_prefix(part);
    if (FData.size() >= DirectWriteSize) Flush();
  }
}

// The generation is always written as 0. The recorded number keys Encrypt until EndWriteObject
// resets it to NoNumber.
void TPDFWriter::BeginWriteObject(int32_t number) {
  WriteInteger(number);
  WriteBytes(" 0 obj");
  WriteLineFeed();
  FCurrentObjectNumber = number;
}

void TPDFWriter::EndWriteObject() {
  WriteLineFeed();
  WriteBytes("endobj");
  WriteLineFeed();
  FCurrentObjectNumber = NoNumber;
}

void TPDFWriter::WriteInteger(int64_t value) { FData += std::to_string(value); }
void TPDFWriter::WriteDouble(double value) { FData += FormatReal(value); }

// Bytes outside 0x21–0x7E and delimiters, '#' included, become #XX in uppercase hex: "A B" is
// written as /A#20B and "a#b" as /a#23b.
void TPDFWriter::WriteName(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  FData += '/';
  for (unsigned char c : value) {
    const bool delimiter = c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
                           c == '}' || c == '/' || c == '%' || c == '#';
    if (c < 0x21 || c > 0x7E || delimiter) {
      FData += '#';
      FData += hex[c >> 4];
      FData += hex[c & 15];
    } else {
      FData += static_cast<char>(c);
    }
  }
}

// Parentheses and backslash are escaped so the string stays balanced; the five named control
// characters get their letter escapes, and all other bytes go out unchanged.
void TPDFWriter::WriteStringValue(const TBytes& value) {
  FData += '(';
  for (char c : value) {
    switch (c) {
      case '(': FData += "\\("; break;
      case ')': FData += "\\)"; break;
      case '\\': FData += "\\\\"; break;
      case '\n': FData += "\\n"; break;
      case '\r': FData += "\\r"; break;
      case '\t': FData += "\\t"; break;
      case '\b': FData += "\\b"; break;
      case '\f': FData += "\\f"; break;
      default: FData += c;
    }
  }
  FData += ')';
}

// Two uppercase digits per byte: bytes 0x0A and 0xFF give <0AFF>.
void TPDFWriter::WriteHexadecimalString(const TBytes& value) {
  static const char hex[] = "0123456789ABCDEF";
  FData += '<';
  for (unsigned char c : value) {
    FData += hex[c >> 4];
    FData += hex[c & 15];
  }
  FData += '>';
}

// Outside BeginWriteObject/EndWriteObject the object number passed on is NoNumber.
TBytes TPDFWriter::Encrypt(const TBytes& bytes) const {
  return FEncryptionInfo ? FEncryptionInfo->Encrypt(bytes, FCurrentObjectNumber) : bytes;
}

// ---- values ----

bool TPDFBoolean::SameValue(const TPDFBase& o) const {
  return o.ObjectType() == otBoolean && static_cast<const TPDFBoolean&>(o).FValue == FValue;
}
bool TPDFInteger::SameValue(const TPDFBase& o) const {
  return o.ObjectType() == otInteger && static_cast<const TPDFInteger&>(o).FValue == FValue;
}
bool TPDFDouble::SameValue(const TPDFBase& o) const {
  // Doubles compare exactly, and an integer never equals a double of the same value because the
  // type must match first.
  return o.ObjectType() == otDouble && static_cast<const TPDFDouble&>(o).FValue == FValue;
}
// A TPDFBytes also reports otString, so a string and a bytes value holding the same data compare
// equal in either direction.
bool TPDFString::SameValue(const TPDFBase& o) const {
  if (o.ObjectType() != ObjectType()) return false;
  if (const auto* b = dynamic_cast<const TPDFBytes*>(&o)) return b->Data() == FValue;
  return static_cast<const TPDFString&>(o).FValue == FValue;
}
bool TPDFBytes::SameValue(const TPDFBase& o) const {
  if (o.ObjectType() != otString) return false;
  if (const auto* b = dynamic_cast<const TPDFBytes*>(&o)) return b->FData == FData;
  return static_cast<const TPDFString&>(o).Value() == FData;
}
bool TPDFReference::SameValue(const TPDFBase& o) const {
  return o.ObjectType() == otIndirectReference && o.Number() == Number() && o.Generation() == Generation();
}
// Elements are compared pairwise in order, so [1 2] differs from [2 1].
bool TPDFArray::SameValue(const TPDFBase& o) const {
  if (o.ObjectType() != otArray) return false;
  const auto& other = static_cast<const TPDFArray&>(o).FElementList;
  if (other.size() != FElementList.size()) return false;
  for (size_t i = 0; i < other.size(); ++i)
    if (!FElementList[i]->SameValue(*other[i])) return false;
  return true;
}
// Entry order does not matter: equal counts plus each key found with an equal value. With unique
// keys this is equality of the entry sets.
bool TPDFDictionary::SameValue(const TPDFBase& o) const {
  if (o.ObjectType() != otDictionary) return false;
  const auto& other = static_cast<const TPDFDictionary&>(o);
  if (other.Count() != Count()) return false;
  for (const auto& [key, value] : FEntries) {
    const TPDFBase* v = other.TryGetObject(key);
    if (!v || !value->SameValue(*v)) return false;
  }
  return true;
}
bool TPDFStream::SameValue(const TPDFBase& o) const {
  if (o.ObjectType() != otStream) return false;
  const auto& other = static_cast<const TPDFStream&>(o);
  return other.Data() == Data() && FDictionary->SameValue(*other.FDictionary);
}

// A null pointer is stored as TPDFNull so elements are never null; at() throws for an index past
// the end.
void TPDFArray::SetElement(size_t index, PBase object) {
  FElementList.at(index) = object ? std::move(object) : PBase(new TPDFNull());
}
void TPDFArray::Add(PBase object) { FElementList.push_back(object ? std::move(object) : PBase(new TPDFNull())); }
void TPDFArray::Add(int64_t value) { Add(PBase(new TPDFInteger(value))); }
void TPDFArray::Add(double value) { Add(PBase(new TPDFDouble(value))); }
void TPDFArray::AddName(const std::string& value) { Add(PBase(new TPDFName(value))); }
void TPDFArray::AddReference(int32_t number, int32_t generation) { Add(PBase(new TPDFReference(number, generation))); }
void TPDFArray::AddNull() { Add(PBase(new TPDFNull())); }

// ---- dictionary ----

const PBase* TPDFDictionary::Find(const std::string& key) const {
  // Lookup is a linear scan over the insertion-ordered entries.
  for (const auto& e : FEntries)
    if (e.first == key) return &e.second;
  return nullptr;
}

TPDFBase* TPDFDictionary::TryGetObject(const std::string& key) const {
  const PBase* p = Find(key);
  return p ? p->get() : nullptr;
}

// An existing key keeps its position and only its value is replaced; assigning the object it
// already holds is skipped. New keys are appended at the end.
void TPDFDictionary::Add(const std::string& key, PBase object) {
  if (!object) object = PBase(new TPDFNull());
  for (auto& e : FEntries)
    if (e.first == key) {
      if (e.second.get() != object.get()) e.second = std::move(object);
      return;
    }
  FEntries.emplace_back(key, std::move(object));
}

void TPDFDictionary::Remove(const std::string& key) {
  for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
    if (it->first == key) {
      FEntries.erase(it);
      return;
    }
}

TPDFArray* TPDFDictionary::GetArray(const std::string& key) const {
  TPDFBase* v = GetObject(key);
  return v && v->ObjectType() == otArray ? static_cast<TPDFArray*>(v) : nullptr;
}

TPDFDictionary* TPDFDictionary::GetDictionary(const std::string& key) const {
  TPDFBase* v = GetObject(key);
  return v && v->ObjectType() == otDictionary ? static_cast<TPDFDictionary*>(v) : nullptr;
}

// A dictionary can be the dictionary part of a stream, in which case StreamRef leads back to the
// stream set by the TPDFStream constructor.
TPDFStream* TPDFDictionary::GetStream(const std::string& key) const {
  TPDFBase* v = GetObject(key);
  if (!v) return nullptr;
  if (v->ObjectType() == otStream) return static_cast<TPDFStream*>(v);
  if (v->ObjectType() == otDictionary) return static_cast<TPDFDictionary*>(v)->StreamRef();
  return nullptr;
}

bool TPDFDictionary::GetBoolean(const std::string& key, bool defaultValue) const {
  return ToBoolean(GetObject(key), defaultValue);
}

// A double is truncated toward zero, so -2.7 gives -2. Magnitudes from 9.2e18 upward fall outside
// int64 and give the default.
int64_t TPDFDictionary::GetInteger(const std::string& key, int64_t defaultValue) const {
  const TPDFBase* v = GetObject(key);
  if (!v) return defaultValue;
  if (v->ObjectType() == otInteger) return static_cast<const TPDFInteger*>(v)->Value();
  if (v->ObjectType() == otDouble) {
    const double d = static_cast<const TPDFDouble*>(v)->Value();
    if (std::fabs(d) < 9.2e18) return static_cast<int64_t>(std::trunc(d));
  }
  return defaultValue;
}

double TPDFDictionary::GetDouble(const std::string& key, double defaultValue) const {
  const TPDFBase* v = TryGetObject(key);
  const double d = ToDouble(v);
  return IsValidNumber(d) ? d : defaultValue;
}

TBytes TPDFDictionary::GetBytes(const std::string& key) const { return ToText(GetObject(key)); }
std::u16string TPDFDictionary::GetString(const std::string& key) const { return BytesToString(GetBytes(key)); }
std::u16string TPDFDictionary::GetTextString(const std::string& key) const {
  return BytesToTextString(GetBytes(key));
}

std::string TPDFDictionary::GetName(const std::string& key) const {
  const TPDFBase* v = GetObject(key);
  return v && v->ObjectType() == otName ? static_cast<const TPDFName*>(v)->Value() : std::string();
}

// Only string entries qualify; the text passes through GetString and TextToBytes before parsing.
bool TPDFDictionary::GetDate(const std::string& key, TPDFDateTime& value) const {
  const TPDFBase* v = GetObject(key);
  if (!v || v->ObjectType() != otString) return false;
  return ParseDate(TextToBytes(GetString(key)), value);
}

// Bottom and Top are swapped when needed, so the result always has Bottom <= Top; an invalid array
// yields the default rectangle.
TPDFRectangle TPDFDictionary::GetRectangle(const std::string& key) const {
  TPDFRectangle r = ArrayToRectangle(GetArray(key));
  if (r.Bottom > r.Top) std::swap(r.Bottom, r.Top);
  return r;
}

// Names are accepted as well as strings, and the entry is read without resolving references.
bool TPDFDictionary::TryGetString(const std::string& key, TBytes& value) const {
  const TPDFBase* v = TryGetObject(key);
  if (!v || (v->ObjectType() != otString && v->ObjectType() != otName)) return false;
  value = ToText(v);
  return true;
}

// Succeeds for any present entry and reports that value's Number(), whether or not the value is a
// reference.
bool TPDFDictionary::TryGetReference(const std::string& key, int32_t& number) const {
  const TPDFBase* v = TryGetObject(key);
  if (!v) return false;
  number = v->Number();
  return true;
}

// An integer within 1.0 of NoNumber is silently not added.
void TPDFDictionary::Add(const std::string& key, int64_t value) {
  if (IsValidNumber(static_cast<double>(value))) Add(key, PBase(new TPDFInteger(value)));
}
void TPDFDictionary::Add(const std::string& key, int64_t value, int64_t defaultValue) {
  if (value != defaultValue) Add(key, value);
}
void TPDFDictionary::AddReal(const std::string& key, double value) {
  if (IsValidNumber(value)) Add(key, PBase(new TPDFDouble(value)));
}
void TPDFDictionary::Add(const std::string& key, bool value) { Add(key, PBase(new TPDFBoolean(value))); }
// Empty text adds nothing, so an existing entry under the key stays as it was.
void TPDFDictionary::AddString(const std::string& key, const TBytes& value) {
  if (!value.empty()) Add(key, PBase(new TPDFString(value)));
}
void TPDFDictionary::AddTextString(const std::string& key, const std::u16string& value) {
  if (!value.empty()) Add(key, PBase(new TPDFString(TextStringToBytes(value))));
}
void TPDFDictionary::AddName(const std::string& key, const std::string& value, bool skipIfEmpty) {
  if (!(skipIfEmpty && value.empty())) Add(key, PBase(new TPDFName(value)));
}
// A date whose Year is 0 or less is treated as unset and omitted.
void TPDFDictionary::AddDate(const std::string& key, const TPDFDateTime& value) {
  if (value.Year > 0) Add(key, PBase(new TPDFString(FormatDate(value))));
}
void TPDFDictionary::AddReference(const std::string& key, int32_t number, int32_t generation) {
  Add(key, PBase(new TPDFReference(number, generation)));
}
void TPDFDictionary::AddBytes(const std::string& key, const TBytes& value, bool raw) {
  if (!value.empty()) Add(key, PBase(new TPDFBytes(value, raw)));
}
void TPDFDictionary::AddRectangle(const std::string& key, const TPDFRectangle& value, bool skipIfEmpty) {
  if (!(skipIfEmpty && value.IsEmpty())) Add(key, PBase(RectangleToArray(value, false)));
}

// ---- stream ----

TPDFStream::TPDFStream(TBytes data, PDictionary dictionary, IEncryptionInfo* encryption)
    : FData(std::move(data)), FDictionary(dictionary ? std::move(dictionary) : New<TPDFDictionary>()),
      FEncryptionInfo(encryption) {
  // Links the dictionary back to its stream; this link is what lets GetStream and GetDictionary
  // lookups find the stream from its dictionary.
  FDictionary->SetStreamRef(this);
}

// The back link is cleared only if it still points here, since the dictionary may have been linked
// to another stream since.
TPDFStream::~TPDFStream() {
  if (FDictionary->StreamRef() == this) FDictionary->SetStreamRef(nullptr);
}

// Data still in the source buffer is copied for the caller only, never kept: a stream read to be
// checked and then written costs its size once, for as long as the caller needs it.
TBytes TPDFStream::DecryptedData() const {
  // The source view takes precedence over owned data; empty data is returned without decryption.
  // The stream's number and generation key the decryption.
  TBytes data = FSource.empty() ? FData : TBytes(FSource);
  if (!FEncryptionInfo || data.empty()) return data;
  return FEncryptionInfo->DecryptStream(data, Number(), Generation());
}

// The owned data is moved out, the swap with an empty buffer frees its capacity, and the source
// view is dropped, so later calls on this stream return empty data.
TBytes TPDFStream::TakeDecryptedData() {
  TBytes data = FSource.empty() ? std::move(FData) : TBytes(FSource);
  TBytes().swap(FData);
  FSource = {};
  if (!FEncryptionInfo || data.empty()) return data;
  return FEncryptionInfo->DecryptStream(data, Number(), Generation());
}

// ---- names and repository ----

std::string TPDFNamedObjectDictionary::GetNewResourceName(const TPDFDictionary& names) {
  // The first pass of the loop rebuilds the same candidate. With prefix P and a counter of 3,
  // where P3 is taken: P3 is found, the counter goes to 4 and the candidate becomes P4; P4 is
  // free, the counter ends at 6, and P4 is returned.
  std::string candidate = FPrefix + std::to_string(FNextResourceNumber);
  while (names.Contains(candidate)) {
    candidate = FPrefix + std::to_string(FNextResourceNumber);
    ++FNextResourceNumber;
  }
  ++FNextResourceNumber;
  return candidate;
}

// The requested name is kept unless it is already present; only then is a numbered name generated.
std::string TPDFNamedObjectDictionary::GetNewResourceName(const TPDFDictionary& names, const std::string& name) {
  return names.Contains(name) ? GetNewResourceName(names) : name;
}

// Only the in-memory map is consulted; an absent number yields null.
TPDFBase* TPDFCustomRepository::FetchObject(int32_t number) {
  auto it = FReferences.find(number);
  return it == FReferences.end() ? nullptr : it->second.get();
}

TPDFArray* TPDFCustomRepository::GetArray(int32_t number) {
  TPDFBase* v = GetObject(number);
  return v && v->ObjectType() == otArray ? static_cast<TPDFArray*>(v) : nullptr;
}

// For a stream, its dictionary is returned, so stream dictionaries can be read like plain ones.
TPDFDictionary* TPDFCustomRepository::GetDictionary(int32_t number) {
  TPDFBase* v = GetObject(number);
  if (!v) return nullptr;
  if (v->ObjectType() == otDictionary) return static_cast<TPDFDictionary*>(v);
  if (v->ObjectType() == otStream) return static_cast<TPDFStream*>(v)->Dictionary();
  return nullptr;
}

TPDFStream* TPDFCustomRepository::GetStream(int32_t number) {
  TPDFBase* v = GetObject(number);
  if (!v) return nullptr;
  if (v->ObjectType() == otStream) return static_cast<TPDFStream*>(v);
  if (v->ObjectType() == otDictionary) return static_cast<TPDFDictionary*>(v)->StreamRef();
  return nullptr;
}

// Unlike the array, dictionary and stream getters, a value of the wrong type raises a format
// error; only a missing object yields null.
TPDFInteger* TPDFCustomRepository::GetInteger(int32_t number) {
  TPDFBase* v = GetObject(number);
  if (!v) return nullptr;
  if (v->ObjectType() != otInteger) RaiseFormatError("Invalid class typecast");
  return static_cast<TPDFInteger*>(v);
}

TPDFNumericObject* TPDFCustomRepository::GetNumericObject(int32_t number) {
  TPDFBase* v = GetObject(number);
  if (!v) return nullptr;
  if (v->ObjectType() != otInteger && v->ObjectType() != otDouble) RaiseFormatError("Invalid class typecast");
  return static_cast<TPDFNumericObject*>(v);
}

// Linear scan over every entry's number.
bool TPDFNamedObjectDictionary::ContainsValue(int32_t number) const {
  for (const auto& [name, n] : FDictionary)
    if (n == number) return true;
  return false;
}

// Resolves one level only, and yields null when the repository holds no object under that number.
TPDFBase* TPDFCustomRepository::ResolveReference(TPDFBase* object) {
  if (object && object->ObjectType() == otIndirectReference) return GetObject(object->Number());
  return object;
}

// An existing entry is kept unless canReplace is set. FMaxKey follows the highest number ever
// added and is not lowered by Remove.
void TPDFCustomRepository::Add(int32_t number, PBase object, bool canReplace) {
  auto it = FReferences.find(number);
  if (it == FReferences.end()) {
    FReferences.emplace(number, std::move(object));
    if (number > FMaxKey) FMaxKey = number;
  } else if (canReplace && it->second.get() != object.get()) {
    it->second = std::move(object);
  }
}

void TPDFCustomRepository::Remove(int32_t number) { FReferences.erase(number); }

// With a repository, an indirect reference comes back as its target; without one, the reference
// itself is returned.
TPDFBase* TPDFReaderDictionary::GetObject(const std::string& key) const {
  TPDFBase* v = TryGetObject(key);
  return FRepository ? FRepository->ResolveReference(v) : v;
}

// ---- conversions ----

double ToDouble(const TPDFBase* o) {
  // Anything that is not an integer or a double, null included, gives NoNumber, which callers test
  // with IsValidNumber.
  if (o && (o->ObjectType() == otInteger || o->ObjectType() == otDouble))
    return static_cast<const TPDFNumericObject*>(o)->AsDouble();
  return NoNumber;
}

bool ToBoolean(const TPDFBase* o, bool defaultValue) {
  return o && o->ObjectType() == otBoolean ? static_cast<const TPDFBoolean*>(o)->Value() : defaultValue;
}

// Strings, names and comments yield their bytes; every other type yields empty.
TBytes ToText(const TPDFBase* o) {
  if (!o || (o->ObjectType() != otString && o->ObjectType() != otName && o->ObjectType() != otComment)) return {};
  if (const auto* b = dynamic_cast<const TPDFBytes*>(o)) return b->Data();
  return static_cast<const TPDFString*>(o)->Value();
}

// Non-numeric elements become NoNumber rather than being dropped, so positions are kept.
std::vector<double> ArrayToDoubles(const TPDFArray* a) {
  std::vector<double> out;
  if (a)
    for (const auto& e : a->ElementList()) out.push_back(ToDouble(e.get()));
  return out;
}

// Fewer than four elements, or any non-number among the first four, gives the default rectangle;
// extra elements are ignored.
TPDFRectangle ArrayToRectangle(const TPDFArray* a) {
  if (!a || a->Count() < 4) return {};
  TPDFRectangle r{ToDouble(a->GetElement(0)), ToDouble(a->GetElement(1)), ToDouble(a->GetElement(2)),
                  ToDouble(a->GetElement(3))};
  if (!IsValidNumber(r.Left) || !IsValidNumber(r.Bottom) || !IsValidNumber(r.Right) || !IsValidNumber(r.Top)) return {};
  return r;
}

// With normalize, bottom and top are swapped so that bottom <= top; without it, the order is kept
// as given.
PArray RectangleToArray(const TPDFRectangle& r, bool normalize) {
  auto a = New<TPDFArray>();
  double bottom = r.Bottom, top = r.Top;
  if (normalize && bottom > top) std::swap(bottom, top);
  a->Add(r.Left);
  a->Add(bottom);
  a->Add(r.Right);
  a->Add(top);
  return a;
}

// Works in int64 so extreme ints cannot overflow. The result lies between -89 and 270: -90 gives
// 270, 450 gives 90, 630 gives 270, and 315 gives -45. Multiples of 90 always end as 0, 90, 180 or
// 270.
int NormalizeRotation(int angle) {
  int64_t a = angle;
  if (a < 0) a += 360 * ((-a + 359) / 360);
  if (a > 270) a -= 360 * ((a - 270 + 359) / 360);
  return static_cast<int>(a);
}

}  // namespace lockwen::pdf

// ---- further kinds, array and dictionary helpers ----

namespace lockwen::pdf {

// Records where its bytes begin in the output before writing them; FOffset changes inside a const
// method, so it must be mutable.
void TPDFPlaceHolder::Write(TPDFWriter& w) const {
  FOffset = w.Position();
  w.WriteBytes(FData);
}

// Equal when both elements name the same number and the same index within it.
bool TPDFStreamElement::SameValue(const TPDFBase& o) const {
  return o.ObjectType() == otStreamElement && o.Number() == Number() &&
         static_cast<const TPDFStreamElement&>(o).FIndex == FIndex;
}

void TPDFArray::AddBoolean(bool value) { Add(PBase(new TPDFBoolean(value))); }
void TPDFArray::AddString(const TBytes& value) { Add(PBase(new TPDFString(value))); }
void TPDFArray::AddBytes(const TBytes& value) { Add(PBase(new TPDFBytes(value))); }
// A point becomes two consecutive numbers, X then Y.
void TPDFArray::Add(const TPDFPoint& p) {
  Add(p.X);
  Add(p.Y);
}
void TPDFArray::Add(const TPDFRange& r) {
  Add(r.Minimum);
  Add(r.Maximum);
}
// Each int32 is widened to int64 and stored as an integer element.
void TPDFArray::Add(const std::vector<int32_t>& values) {
  for (int32_t v : values) Add(int64_t{v});
}
void TPDFArray::Add(const std::vector<double>& values) {
  for (double v : values) Add(v);
}
void TPDFArray::Add(const std::vector<float>& values) {
  for (float v : values) Add(static_cast<double>(v));
}
void TPDFArray::Add(const std::vector<std::string>& values) {
  for (const auto& v : values) AddString(v);
}

// An index out of range gives false and a null value instead of throwing.
bool TPDFArray::TryGetArray(size_t index, TPDFArray*& value) const {
  TPDFBase* e = index < Count() ? GetElement(index) : nullptr;
  value = e && e->ObjectType() == otArray ? static_cast<TPDFArray*>(e) : nullptr;
  return value != nullptr;
}
bool TPDFArray::TryGetDictionary(size_t index, TPDFDictionary*& value) const {
  TPDFBase* e = index < Count() ? GetElement(index) : nullptr;
  value = e && e->ObjectType() == otDictionary ? static_cast<TPDFDictionary*>(e) : nullptr;
  return value != nullptr;
}
// dynamic_cast accepts any TPDFString-derived element, TPDFBytes included.
bool TPDFArray::TryGetString(size_t index, TPDFString*& value) const {
  TPDFBase* e = index < Count() ? GetElement(index) : nullptr;
  value = dynamic_cast<TPDFString*>(e);
  return value != nullptr;
}
// A valid number is narrowed to float; an index out of range or a non-numeric element gives false.
bool TPDFArray::TryGetSingle(size_t index, float& value) const {
  const double d = ToDouble(index < Count() ? GetElement(index) : nullptr);
  if (!IsValidNumber(d)) return false;
  value = static_cast<float>(d);
  return true;
}
float TPDFArray::GetSingle(size_t index) const {
  float v = 0;
  return TryGetSingle(index, v) ? v : 0.0f;
}

// An empty function is ignored; otherwise keys are visited in insertion order.
void TPDFDictionary::EnumKeys(const std::function<void(const std::string&)>& proc) const {
  if (!proc) return;
  for (const auto& e : FEntries) proc(e.first);
}

bool TPDFDictionary::TryGetObject(const std::string& key, TPDFBase*& value) const {
  value = TryGetObject(key);
  return value != nullptr;
}

bool TPDFDictionary::TryGetArray(const std::string& key, TPDFArray*& value) const {
  TPDFBase* v = TryGetObject(key);
  value = v && v->ObjectType() == otArray ? static_cast<TPDFArray*>(v) : nullptr;
  return value != nullptr;
}

// Replaces references in the array with their targets, but only for simple values: arrays,
// dictionaries and streams stay as references, and unresolvable references are left in place.
void TPDFReaderDictionary::ResolveReferences(TPDFArray& array) const {
  if (!FRepository) return;
  for (size_t i = 0; i < array.Count(); ++i) {
    TPDFBase* e = array.GetElement(i);
    if (!e || e->ObjectType() != otIndirectReference) continue;
    TPDFBase* target = FRepository->ResolveReference(e);
    if (!target) continue;
    const TPDFBaseType t = target->ObjectType();
    if (t == otArray || t == otDictionary || t == otStream) continue;
    array.SetElement(i, PBase(target));
  }
}

// A reference entry is resolved before the type test; without a repository it cannot resolve, and
// the result is false.
bool TPDFReaderDictionary::TryGetArray(const std::string& key, TPDFArray*& value) const {
  TPDFBase* v = TryGetObject(key);
  if (v && v->ObjectType() == otIndirectReference && FRepository) v = FRepository->ResolveReference(v);
  value = v && v->ObjectType() == otArray ? static_cast<TPDFArray*>(v) : nullptr;
  return value != nullptr;
}

}  // namespace lockwen::pdf
