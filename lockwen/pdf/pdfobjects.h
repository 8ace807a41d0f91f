// The PDF object model: reference-counted objects, the token writer that emits every byte of an
// output file, and the repository base that keeps indirect objects by number.
//
// Objects are counted by hand the engine's way: a new object starts at 0, the first holder takes a
// reference, and a Release at a count of 1 or less frees it. TPDFPtr does the taking and releasing
// for C++ holders.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lockwen/pdf/pdferrors.h"
#include "lockwen/pdf/pdfgeometry.h"

namespace lockwen::pdf {

// Marks an absent number (object numbers, offsets, missing integer entries).
inline constexpr int32_t NoNumber = -2147483647;
bool IsValidNumber(double value);
// Six decimal places, halves to even.
double RoundReal(double value);
// The real in the pattern "0.######" with "." whatever the locale.
std::string FormatReal(double value);

using TBytes = std::string;

class TPDFReferencedObject {
 public:
  TPDFReferencedObject() = default;
  TPDFReferencedObject(const TPDFReferencedObject&) = delete;
  TPDFReferencedObject& operator=(const TPDFReferencedObject&) = delete;
  void Reference() { FReferenceCount.fetch_add(1, std::memory_order_relaxed); }
  void Release();
  int32_t ResetReferenceCount() { return FReferenceCount.exchange(0); }
  int32_t ReferenceCount() const { return FReferenceCount.load(); }

 protected:
  virtual ~TPDFReferencedObject() = default;

 private:
  std::atomic<int32_t> FReferenceCount{0};
};

// Holds one reference for as long as it points at the object.
template <class T>
class TPDFPtr {
 public:
  TPDFPtr() = default;
  TPDFPtr(T* object) : p_(object) {  // NOLINT: implicit on purpose, like a raw holder
    if (p_) p_->Reference();
  }
  TPDFPtr(const TPDFPtr& o) : TPDFPtr(o.p_) {}
  template <class U>
  TPDFPtr(const TPDFPtr<U>& o) : TPDFPtr(o.get()) {}
  TPDFPtr(TPDFPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~TPDFPtr() {
    if (p_) p_->Release();
  }
  TPDFPtr& operator=(TPDFPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

template <class T, class... A>
TPDFPtr<T> New(A&&... args) {
  return TPDFPtr<T>(new T(std::forward<A>(args)...));
}

enum TPDFBaseType : uint8_t {
  otArray,
  otBoolean,
  otDouble,
  otCommand,
  otCommandName,
  otDictionary,
  otIndirectReference,
  otIndirectObject,
  otInteger,
  otName,
  otNull,
  otStream,
  otString,
  otComment,
  otStreamElement,
  otObjectStream
};

// What the security handler offers the parser (decrypt) and the writer (encrypt).
class IEncryptionInfo {
 public:
  virtual ~IEncryptionInfo() = default;
  virtual TBytes Decrypt(const TBytes& data, int32_t number, int32_t generation) = 0;
  virtual TBytes Encrypt(const TBytes& data, int32_t number) = 0;
  virtual bool GetEncryptMetadata() = 0;
  // Streams may use another crypt filter than strings.
  virtual TBytes DecryptStream(const TBytes& data, int32_t number, int32_t generation) {
    return Decrypt(data, number, generation);
  }
  virtual TBytes EncryptStream(std::string_view data, int32_t number) { return Encrypt(TBytes(data), number); }
};

class TPDFWriter;

class TPDFBase : public TPDFReferencedObject {
 public:
  TPDFBase() = default;
  TPDFBase(int32_t number, int32_t generation) : FGeneration(generation), FNumber(number) {}
  virtual TPDFBaseType ObjectType() const { return otNull; }
  virtual void Write(TPDFWriter&) const {}
  // Deep equality of value: same kind, same content (references compare by number).
  virtual bool SameValue(const TPDFBase& other) const { return ObjectType() == other.ObjectType(); }

  int32_t Number() const { return FNumber; }
  int32_t Generation() const { return FGeneration; }
  void SetNumber(int32_t number, int32_t generation) {
    FNumber = number;
    FGeneration = generation;
  }

 private:
  int32_t FGeneration = NoNumber;
  int32_t FNumber = NoNumber;
};
using PBase = TPDFPtr<TPDFBase>;

class TPDFNull : public TPDFBase {
 public:
  void Write(TPDFWriter& w) const override;
};

class TPDFBoolean : public TPDFBase {
 public:
  explicit TPDFBoolean(bool value) : FValue(value) {}
  TPDFBaseType ObjectType() const override { return otBoolean; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  bool Value() const { return FValue; }
  void SetValue(bool v) { FValue = v; }

 private:
  bool FValue;
};

// Integers and reals; an integer is a 64-bit value so that offsets and lengths keep their size.
class TPDFNumericObject : public TPDFBase {
 public:
  virtual double AsDouble() const = 0;
};

class TPDFInteger : public TPDFNumericObject {
 public:
  explicit TPDFInteger(int64_t value) : FValue(value) {}
  TPDFBaseType ObjectType() const override { return otInteger; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  double AsDouble() const override { return static_cast<double>(FValue); }
  int64_t Value() const { return FValue; }
  void SetValue(int64_t v) { FValue = v; }

 private:
  int64_t FValue;
};

class TPDFDouble : public TPDFNumericObject {
 public:
  explicit TPDFDouble(double value) : FValue(value) {}
  TPDFBaseType ObjectType() const override { return otDouble; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  double AsDouble() const override { return FValue; }
  double Value() const { return FValue; }
  void SetValue(double v) { FValue = v; }

 private:
  double FValue;
};

// A string keeps its bytes as read (after decryption); they are written back as the same bytes,
// literal when they are all printable, hexadecimal otherwise.
class TPDFString : public TPDFBase {
 public:
  explicit TPDFString(TBytes value) : FValue(std::move(value)) {}
  TPDFBaseType ObjectType() const override { return otString; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  const TBytes& Value() const { return FValue; }
  void SetValue(TBytes v) { FValue = std::move(v); }
  // The value decoded as a PDF text string.
  std::u16string Text() const { return BytesToTextString(FValue); }

 protected:
  TBytes FValue;
};

class TPDFName : public TPDFString {
 public:
  using TPDFString::TPDFString;
  TPDFBaseType ObjectType() const override { return otName; }
  void Write(TPDFWriter& w) const override;
};

class TPDFComment : public TPDFString {
 public:
  using TPDFString::TPDFString;
  TPDFBaseType ObjectType() const override { return otComment; }
  void Write(TPDFWriter& w) const override;
};

// Bytes written as a hexadecimal string, encrypted unless Raw (identifiers that must stay readable,
// such as the /ID of the trailer and the /O and /U of the encryption dictionary).
class TPDFBytes : public TPDFBase {
 public:
  explicit TPDFBytes(TBytes data, bool raw = false) : FData(std::move(data)), FRaw(raw) {}
  TPDFBaseType ObjectType() const override { return otString; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  const TBytes& Data() const { return FData; }

 private:
  TBytes FData;
  bool FRaw;
};

// Bytes that are never encrypted.
class TPDFSpecialBytes : public TPDFBytes {
 public:
  explicit TPDFSpecialBytes(TBytes data) : TPDFBytes(std::move(data), true) {}
};

// Room of a fixed size whose content is known only after the rest of the file is written (a
// signature, a length): it records where the writer put it and writes its bytes raw.
class TPDFPlaceHolder : public TPDFBase {
 public:
  explicit TPDFPlaceHolder(size_t length) : FData(length, '\0') {}
  void Write(TPDFWriter& w) const override;
  int64_t Offset() const { return FOffset; }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  bool IsValid() const { return FOffset != -1; }
  const TBytes& Data() const { return FData; }
  void SetData(TBytes data) { FData = std::move(data); }

 private:
  TBytes FData;
  mutable int64_t FOffset = -1;
};

class TPDFReference : public TPDFBase {
 public:
  TPDFReference(int32_t number, int32_t generation) : TPDFBase(number, generation) {}
  // As a cross-reference entry: free, or in use at a byte offset.
  TPDFReference(int32_t number, int32_t generation, int64_t offset, bool isFree, bool isSlot)
      : TPDFBase(number, generation), FIsFree(isFree), FIsSlot(isSlot), FOffset(offset) {}
  TPDFBaseType ObjectType() const override { return otIndirectReference; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;
  bool IsFree() const { return FIsFree; }
  bool IsSlot() const { return FIsSlot; }
  int64_t Offset() const { return FOffset; }

 private:
  bool FIsFree = false;
  bool FIsSlot = false;
  int64_t FOffset = 0;
};

// The cross-reference entry of an object kept inside an object stream: Number is the object stream's.
class TPDFStreamElement : public TPDFReference {
 public:
  TPDFStreamElement(int32_t streamNumber, int32_t index) : TPDFReference(streamNumber, 0), FIndex(index) {}
  TPDFBaseType ObjectType() const override { return otStreamElement; }
  bool SameValue(const TPDFBase& other) const override;
  int32_t Index() const { return FIndex; }

 private:
  int32_t FIndex;
};

// The unparsed body of an indirect object.
class TPDFIndirectObject : public TPDFBase {
 public:
  TPDFIndirectObject(int32_t number, int32_t generation, TBytes data)
      : TPDFBase(number, generation), FData(std::move(data)) {}
  TPDFBaseType ObjectType() const override { return otIndirectObject; }
  const TBytes& Data() const { return FData; }

 private:
  TBytes FData;
};

class TPDFDictionary;

class TPDFArray : public TPDFBase {
 public:
  TPDFBaseType ObjectType() const override { return otArray; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;

  size_t Count() const { return FElementList.size(); }
  TPDFBase* GetElement(size_t index) const { return FElementList.at(index).get(); }
  void SetElement(size_t index, PBase object);
  void Add(PBase object);
  void Add(int64_t value);
  void Add(double value);
  void AddName(const std::string& value);
  void AddReference(int32_t number, int32_t generation);
  void AddNull();
  void AddBoolean(bool value);
  void AddString(const TBytes& value);
  void AddBytes(const TBytes& value);
  void Add(const TPDFPoint& point);   // X, Y
  void Add(const TPDFRange& range);   // minimum, maximum
  void Add(const std::vector<int32_t>& values);
  void Add(const std::vector<double>& values);
  void Add(const std::vector<std::string>& values);  // as strings
  void Add(const std::vector<float>& values);
  void Clear() { FElementList.clear(); }
  const std::vector<PBase>& ElementList() const { return FElementList; }

  // True when the element is of that kind (a string includes names and comments); nothing resolved.
  bool TryGetArray(size_t index, TPDFArray*& value) const;
  bool TryGetDictionary(size_t index, TPDFDictionary*& value) const;
  bool TryGetString(size_t index, TPDFString*& value) const;
  bool TryGetSingle(size_t index, float& value) const;
  float GetSingle(size_t index) const;  // 0 when the element is no number

 private:
  std::vector<PBase> FElementList;
};

class TPDFStream;
class TPDFDictionary;
using PDictionary = TPDFPtr<TPDFDictionary>;
using PArray = TPDFPtr<TPDFArray>;
using PStream = TPDFPtr<TPDFStream>;

struct TPDFRectangle {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  bool IsEmpty() const { return Left == 0 && Bottom == 0 && Right == 0 && Top == 0; }
  bool operator==(const TPDFRectangle&) const = default;
};

// Entries keep the order in which they were read or added, so a rewritten file is reproducible.
class TPDFDictionary : public TPDFBase {
 public:
  TPDFBaseType ObjectType() const override { return otDictionary; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;

  size_t Count() const { return FEntries.size(); }
  const std::vector<std::pair<std::string, PBase>>& Entries() const { return FEntries; }
  bool Contains(const std::string& key) const { return Find(key) != nullptr; }
  // The stored value, references unresolved.
  TPDFBase* TryGetObject(const std::string& key) const;
  // The value with a reference resolved (through the repository of a reader dictionary).
  virtual TPDFBase* GetObject(const std::string& key) const { return TryGetObject(key); }
  // Replaces or appends; nothing stores a TPDFNull.
  void Add(const std::string& key, PBase object);
  void Remove(const std::string& key);
  void Clear() { FEntries.clear(); }

  void EnumKeys(const std::function<void(const std::string&)>& proc) const;
  // The stored object (a TPDFBase is all a dictionary holds).
  TPDFBase* GetValue(const std::string& key) const { return TryGetObject(key); }
  bool TryGetObject(const std::string& key, TPDFBase*& value) const;

  // Replaces the references inside an array by the objects they name; the plain dictionary resolves
  // nothing.
  virtual void ResolveReferences(TPDFArray&) const {}
  // Stores bytes as a stream of their own under a reference: only a writer's dictionary can.
  virtual void AddReference(const std::string&, const TBytes&, bool) {
    RaiseFormatError("AddReference(TBytes) is not supported");
  }

  // Typed getters (resolved unless the name says stored).
  TPDFArray* GetArray(const std::string& key) const;
  TPDFArray* GetArray(const std::string& key, const std::string& alternativeKey) const;
  bool GetArray(const std::string& key, TPDFArray*& value) const;
  std::u16string GetString(const std::string& key, const std::u16string& defaultValue) const;
  std::u16string GetTextString(const std::string& key, const std::u16string& defaultValue) const;
  std::vector<double> GetDoubleArray(const std::string& key) const;  // NoNumber for what is no number
  std::vector<double> CreateNumericList(const std::string& key) const { return GetDoubleArray(key); }
  // The second key's value when the first gives none.
  int64_t GetInteger(const std::string& key, const std::string& alternativeKey) const;
  int32_t GetSmallInt(const std::string& key, int32_t defaultValue) const;  // stored
  TPDFRectangle GetRectangle(const std::string& key, const TPDFRectangle& defaultValue) const;
  // Exactly four numbers, normalized so that left <= right and bottom <= top.
  TPDFRectangle GetRectangleEx(const std::string& key) const;
  TPDFMatrix GetMatrix(const std::string& key) const;
  std::vector<TPDFPoint> GetPoints(const std::string& key) const;
  std::vector<TPDFQuadrilateral> GetQuadrilateralArray() const;
  // The insets of /RD (left, top, right, bottom as Left, Top, Right, Bottom), none negative and
  // together never wider or higher than the bounds.
  TPDFRectangle GetPadding(const TPDFRectangle& bounds) const;
  TPDFRenderingIntent GetRenderingIntent(const std::string& key) const;
  TPDFSignatureFlags GetSignatureFlags(const std::string& key) const;
  // Stored, except that a reader dictionary resolves a stored reference.
  virtual bool TryGetArray(const std::string& key, TPDFArray*& value) const;
  bool TryGetBoolean(const std::string& key, bool& value) const;     // stored
  bool TryGetDictionary(const std::string& key, TPDFDictionary*& value) const;  // stored
  bool TryGetStream(const std::string& key, TPDFStream*& value) const;
  bool TryGetTextString(const std::string& key, std::u16string& value) const;
  // /LE: true with two names; a single name sets only the finish and gives false.
  bool TryGetLineEndingStyle(TPDFAnnotationLineEndingStyle& start, TPDFAnnotationLineEndingStyle& finish) const;
  TPDFDictionary* GetDictionary(const std::string& key) const;
  TPDFStream* GetStream(const std::string& key) const;
  bool GetBoolean(const std::string& key, bool defaultValue) const;
  int64_t GetInteger(const std::string& key, int64_t defaultValue) const;
  double GetDouble(const std::string& key, double defaultValue) const;  // stored
  TBytes GetBytes(const std::string& key) const;
  std::u16string GetString(const std::string& key) const;
  std::u16string GetTextString(const std::string& key) const;
  std::string GetName(const std::string& key) const;
  bool GetDate(const std::string& key, TPDFDateTime& value) const;
  TPDFRectangle GetRectangle(const std::string& key) const;
  bool TryGetString(const std::string& key, TBytes& value) const;  // stored
  bool TryGetReference(const std::string& key, int32_t& number) const;  // stored

  // Typed adders: each adds nothing in the case its comment names.
  void Add(const std::string& key, int64_t value);                     // NoNumber or next to it
  void Add(const std::string& key, int64_t value, int64_t defaultValue);  // equal to the default
  void AddReal(const std::string& key, double value);                  // NoNumber or next to it
  void Add(const std::string& key, bool value);
  void AddString(const std::string& key, const TBytes& value);         // empty
  void AddTextString(const std::string& key, const std::u16string& value);  // empty
  void AddName(const std::string& key, const std::string& value, bool skipIfEmpty = false);
  void AddDate(const std::string& key, const TPDFDateTime& value);
  void AddReference(const std::string& key, int32_t number, int32_t generation = 0);
  void AddBytes(const std::string& key, const TBytes& value, bool raw = false);  // empty
  void AddRectangle(const std::string& key, const TPDFRectangle& value, bool skipIfEmpty);
  void AddRectangle(const std::string& key, const TPDFRectangle& value, bool skipIfEmpty, bool normalize);
  // Skipped when empty or equal to the default within 0.001 on every side; always normalized.
  void AddRectangle(const std::string& key, const TPDFRectangle& value, const TPDFRectangle& defaultValue);
  void AddReal(const std::string& key, double value, double defaultValue);  // equal within 1e-12
  void Add(const std::string& key, bool value, bool defaultValue);        // equal to the default
  void AddString(const std::string& key, const TBytes& value, const TBytes& defaultValue);  // both empty
  // The text's bytes in the encoding (characters it cannot hold become "?"); nothing when empty.
  void AddString(const std::string& key, const std::u16string& value, TPDFTextEncoding encoding);
  void AddName(const std::string& key, TPDFRenderingIntent intent);
  void Add(const std::string& key, const std::vector<double>& values, bool skipIfEmpty);
  void Add(const std::string& key, const std::vector<int32_t>& values);      // empty
  void Add(const std::string& key, const std::vector<std::string>& values);  // empty
  void Add(const std::string& key, const std::vector<TPDFRange>& values);    // empty
  void Add(const std::string& key, const TPDFPoint& value);
  void Add(const std::string& key, const std::vector<TPDFPoint>& values);    // empty
  void Add(const std::string& key, const TPDFMatrix& value, bool skipIfDefault);  // zero or identity
  void Add(const std::string& key, TPDFAnnotationLineEndingStyle start, TPDFAnnotationLineEndingStyle finish);
  void Add(const std::string& key, TPDFSignatureFlags flags);
  void AddQuadrilateralArray(const std::vector<TPDFQuadrilateral>& values);  // empty

  // The stream this dictionary belongs to, not owned.
  TPDFStream* StreamRef() const { return FStreamRef; }
  void SetStreamRef(TPDFStream* stream) { FStreamRef = stream; }

 private:
  const PBase* Find(const std::string& key) const;
  std::vector<std::pair<std::string, PBase>> FEntries;
  TPDFStream* FStreamRef = nullptr;
};

// Data exactly as read (still filtered, and still encrypted when the source was).
class TPDFStream : public TPDFBase {
 public:
  TPDFStream(TBytes data, PDictionary dictionary, IEncryptionInfo* encryption = nullptr);
  ~TPDFStream() override;
  TPDFBaseType ObjectType() const override { return otStream; }
  void Write(TPDFWriter& w) const override;
  bool SameValue(const TPDFBase& other) const override;

  const TBytes& Data() const {
    if (!FSource.empty()) Materialize();
    return FData;
  }
  void SetData(TBytes data) {
    FData = std::move(data);
    FSource = {};
  }
  // The data lies in a buffer that outlives the stream (the repository's file): it is copied out only
  // when asked for, so the streams of a file are not held twice.
  void SetSourceData(std::string_view source) {
    TBytes().swap(FData);
    FSource = source;
  }
  TPDFDictionary* Dictionary() const { return FDictionary.get(); }
  IEncryptionInfo* EncryptionInfo() const { return FEncryptionInfo; }
  void SetEncryptionInfo(IEncryptionInfo* info) { FEncryptionInfo = info; }
  // The data where it lies in the input buffer (empty once copied out or when it has none there).
  std::string_view SourceData() const { return FSource; }
  // The data decrypted with the stream's own number, or as stored without a decryptor.
  TBytes DecryptedData() const;
  // The same, leaving the stream without data.
  TBytes TakeDecryptedData();

 private:
  void Materialize() const {
    FData.assign(FSource);
    FSource = {};
  }
  mutable TBytes FData;
  mutable std::string_view FSource;
  PDictionary FDictionary;
  IEncryptionInfo* FEncryptionInfo;
};

// Writes tokens into a byte buffer. Strings of the object being written pass through the encryption
// hook with that object's number.
class TPDFWriter {
 public:
  explicit TPDFWriter(IEncryptionInfo* encryption = nullptr) : FEncryptionInfo(encryption) {}
  virtual ~TPDFWriter() = default;

  // Where the bytes go once flushed; without one everything stays in Data().
  using TSink = std::function<void(const TBytes&)>;
  void SetSink(TSink sink) { FSink = std::move(sink); }
  // Hands the buffered bytes to the sink (none: keeps them).
  void Flush();
  const TBytes& Data() const { return FData; }
  TBytes TakeData() { return std::move(FData); }
  int64_t Position() const { return FFlushed + static_cast<int64_t>(FData.size()); }
  int32_t CurrentObjectNumber() const { return FCurrentObjectNumber; }
  IEncryptionInfo* EncryptionInfo() const { return FEncryptionInfo; }

  void BeginWriteObject(int32_t number);
  void EndWriteObject();
  void WriteByte(unsigned char value) { FData += static_cast<char>(value); }
  void WriteBytes(const TBytes& value) {
    if (FSink && value.size() >= DirectWriteSize) WriteDirect(value);
    else FData += value;
  }
  // With a sink a long piece passes through the buffer in parts, never whole.
  void WriteBytes(std::string_view value);
  void WriteBytes(const char* text) { FData += text; }
  void WriteBytes(const TBytes& value, size_t count) { FData.append(value, 0, count); }
  // The low byte of each character, then CR LF when asked.
  void WriteString(const std::u16string& text, bool writeCRLF) {
    FData += TextToBytes(text);
    if (writeCRLF) WriteLineFeed();
  }
  void WriteSpace() { FData += ' '; }
  void WriteLineFeed() { FData += "\r\n"; }
  void WriteOpenBracket() { FData += '['; }
  void WriteCloseBracket() { FData += ']'; }
  void WriteOpenDictionary() { FData += "<<"; }
  void WriteCloseDictionary() { FData += ">> "; }
  void WriteInteger(int64_t value);
  void WriteDouble(double value);
  // "/" and the name, escaped so that it reads back equal.
  void WriteName(const std::string& value);
  void WriteStringValue(const TBytes& value);
  void WriteHexadecimalString(const TBytes& value);
  TBytes Encrypt(const TBytes& bytes) const;

 private:
  // With a sink, a piece this large (a stream's data) goes to it as it is, not through the buffer.
  static constexpr size_t DirectWriteSize = size_t{64} << 10;
  void WriteDirect(const TBytes& value);

  TBytes FData;
  TSink FSink;
  int64_t FFlushed = 0;
  int32_t FCurrentObjectNumber = NoNumber;
  IEncryptionInfo* FEncryptionInfo;
};

// Fresh resource names that a resource dictionary does not hold yet ("Im0", "Im1", ...).
class TPDFNamedObjectDictionary {
 public:
  TPDFNamedObjectDictionary(std::string resourceKey, std::string prefix)
      : FResourceKey(std::move(resourceKey)), FPrefix(std::move(prefix)) {}
  const std::string& ResourceKey() const { return FResourceKey; }
  std::string GetNewResourceName(const TPDFDictionary& names);
  std::string GetNewResourceName(const TPDFDictionary& names, const std::string& name);
  // Whether some name handed out maps to the object number. Nothing here records names, so for the
  // object lists every added object gets a new name.
  bool ContainsValue(int32_t number) const;
  void ClearResourceNames() {
    FDictionary.clear();
    FNextResourceNumber = 0;
  }

 private:
  std::map<std::string, int32_t> FDictionary;
  std::string FResourceKey;
  std::string FPrefix;
  int32_t FNextResourceNumber = 0;
};

// Indirect objects by number; the document repository extends it with loading from the file.
class TPDFCustomRepository : public TPDFReferencedObject {
 public:
  TPDFBase* GetObject(int32_t number) { return FetchObject(number); }
  TPDFArray* GetArray(int32_t number);
  TPDFDictionary* GetDictionary(int32_t number);  // a stream gives its dictionary
  TPDFStream* GetStream(int32_t number);          // a dictionary gives its StreamRef
  // None when absent; an object of another kind is an error (EPDFException).
  TPDFInteger* GetInteger(int32_t number);
  TPDFNumericObject* GetNumericObject(int32_t number);
  // Strings reach the repository decrypted already: the parser decrypts them for their object.
  virtual TBytes DecryptString(const TBytes& value) { return value; }
  void TrimExcess() {}  // the ordered map keeps no spare room
  // The object a reference names (none when there is none); anything else unchanged.
  TPDFBase* ResolveReference(TPDFBase* object);
  // Adds under a number; an existing entry stays unless canReplace.
  void Add(int32_t number, PBase object, bool canReplace);
  void Remove(int32_t number);
  virtual void Clear() { FReferences.clear(); }
  int32_t MaxObjectNumber() const { return FMaxKey; }
  size_t Count() const { return FReferences.size(); }
  const std::map<int32_t, PBase>& Objects() const { return FReferences; }

 protected:
  virtual TPDFBase* FetchObject(int32_t number);
  std::map<int32_t, PBase> FReferences;

 private:
  int32_t FMaxKey = -1;
};

// A dictionary that resolves references on access through its repository.
class TPDFReaderDictionary : public TPDFDictionary {
 public:
  explicit TPDFReaderDictionary(TPDFCustomRepository* repository) : FRepository(repository) {}
  TPDFBase* GetObject(const std::string& key) const override;
  TPDFCustomRepository* Repository() const { return FRepository; }
  // Only scalars replace their references: a container put into an array could make the tree a
  // cycle, and writing it would never end.
  void ResolveReferences(TPDFArray& array) const override;
  bool TryGetArray(const std::string& key, TPDFArray*& value) const override;

 private:
  TPDFCustomRepository* FRepository;
};

// Conversions between objects and numbers.
double ToDouble(const TPDFBase* object);  // NoNumber when not a number
bool ToBoolean(const TPDFBase* object, bool defaultValue);
TBytes ToText(const TPDFBase* object);
std::vector<double> ArrayToDoubles(const TPDFArray* array);
TPDFRectangle ArrayToRectangle(const TPDFArray* array);
PArray RectangleToArray(const TPDFRectangle& rect, bool normalize);
// Negative angles gain 360 until they are not negative, then angles above 270 lose 360 until they are
// not (so 300 gives -60: only multiples of 90 are page rotations).
int NormalizeRotation(int angle);

}  // namespace lockwen::pdf
