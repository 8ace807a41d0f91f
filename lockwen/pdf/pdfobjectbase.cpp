/*
 * Implements the object layer between parsed values and the writer. Objects read their properties
 * from a dictionary under a lock that silences change reports, and write themselves into writer
 * dictionaries. The repository parent maps numbers to objects and wraps any number not yet
 * registered as a carried object that copies its raw value. The writer helper turns objects into
 * references numbered by the writing context and copies raw values recursively, so that indirect
 * references pass through the parent again. Writer dictionaries hold stream bytes, or a view of
 * the input, and encrypt them only when written.
 */
#include "lockwen/pdf/pdfobjectbase.h"

#include "lockwen/pdf/pdffilters.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {

// ---- object base ----

TPDFDocumentRepository* TPDFObject::GetRepository() const { return FParent ? FParent->GetRepository() : nullptr; }

// Returns the object as a direct dictionary. GetNameOrReference and AddInline call this and decide
// whether the result becomes an indirect object.
PBase TPDFObject::WriteInline(TPDFWriterHelper& helper) {
  PWriterDictionary d = helper.CreateDictionary();
  Write(helper, *d);
  return PBase(d);
}

// A null dictionary leaves the object untouched. The lock keeps property changes made while
// reading from reaching Changed, and the catch restores the count so a failed read does not leave
// the object silenced.
void TPDFObject::Read(TPDFDictionary* dictionary) {
  if (!dictionary) return;
  SetNumber(dictionary->Number(), 0);
  ++FLockCount;
  try {
    ReadProperties(*dictionary);
  } catch (...) {
    --FLockCount;
    throw;
  }
  --FLockCount;
}

// /Type is written only when GetTypeName is not empty.
void TPDFObject::Write(TPDFWriterHelper&, TPDFWriterDictionary& dictionary) {
  const std::string type = GetTypeName();
  if (!type.empty()) dictionary.AddName("Type", type);
}

void TPDFObject::Write(TPDFWriter&) const {
  throw EPDFException(ClassName() + ".Write is not supported. Use overload method instead");
}

// The guard keeps an unmatched EndUpdate from taking the count below zero. LayoutChanged runs even
// while the count is still above zero.
void TPDFObject::EndUpdate() {
  if (FLockCount > 0) --FLockCount;
  LayoutChanged();
}

void TPDFObject::Changed(const TPDFDocumentChanges& changes) {
  // Changes made while locked are dropped here, not queued for later.
  if (FLockCount > 0) return;
  if (FParent) FParent->Changed(changes);
}

// BeginUpdate and EndUpdate stay paired even when the operation throws.
void TPDFObject::PerformOperation(const std::function<void()>& operation) {
  BeginUpdate();
  try {
    operation();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- carried objects ----

TPDFCarriedObject::TPDFCarriedObject(TPDFObject* parent, int32_t number, PBase value)
    : TPDFObject(parent), FValue(std::move(value)) {
  SetNumber(number, 0);
}

PBase TPDFCarriedObject::WriteInline(TPDFWriterHelper& helper) {
  // Non-stream values go through CopyValue, so the references inside them are renumbered for the
  // output.
  if (FValue->ObjectType() != otStream) return helper.CopyValue(FValue.get());
  auto* stream = static_cast<TPDFStream*>(FValue.get());
  const TPDFDictionary& dictionary = *stream->Dictionary();
  PWriterDictionary d = helper.CreateDictionary();
  // The length is written anew, so an indirect /Length of the input is not carried over.
  d->AddCarried(dictionary, {"Length"});
  // Metadata streams are left clear unless the helper asks for metadata to be encrypted.
  const bool canEncrypt = dictionary.GetName("Type") != "Metadata" || helper.GetEncryptMetadata();
  // The data as stored once the old encryption is taken off; it must still decode, so that nothing
  // is carried over broken without anyone noticing.
  const auto check = [&](std::string_view data) {
    // Streams without /Filter, or with a filter outside the decoders (e.g. DCTDecode), are not
    // checked. The decoded bytes are discarded; only the throw matters, rewrapped with the object
    // number.
    if (!dictionary.TryGetObject("Filter") || !CanDecode(dictionary)) return;
    try {
      DecodeStreamData(dictionary, data);
    } catch (const EPDFException& e) {
      throw EPDFException("A PDF dokumentum " + std::to_string(Number()) + ". objektumának adatfolyama nem olvasható: " +
                          e.what());
    }
  };
  // A stream given up for the save that needs no decrypting is encrypted from where it lies in the
  // input: a large image is then never copied out of a mapped file.
  if (helper.ReleaseStreamData() && !stream->EncryptionInfo() && !stream->SourceData().empty()) {
    check(stream->SourceData());
    d->SetStreamSource(stream->SourceData(), canEncrypt);
    return PBase(d);
  }
  // Taking the data empties the stream instead of copying it. Compression is refused, so the bytes
  // are stored as they stand, with the filters of the carried dictionary.
  TBytes data = helper.ReleaseStreamData() ? stream->TakeDecryptedData() : stream->DecryptedData();
  check(data);
  d->SetStreamData(std::move(data), false, canEncrypt);
  return PBase(d);
}

// ---- repository parent ----

void TPDFDocumentRepositoryParent::Changed(const TPDFDocumentChanges& changes) {
  // Reports go to OnChanged and not to any parent, and only while unlocked.
  if (FLockCount == 0 && OnChanged) OnChanged(changes);
}

TPDFObject* TPDFDocumentRepositoryParent::Registered(int32_t number) const {
  auto it = FObjects.find(number);
  return it == FObjects.end() ? nullptr : it->second.get();
}

void TPDFDocumentRepositoryParent::Register(int32_t number, TPDFObject* object) {
  // Invalid numbers are ignored; a valid one replaces whatever was registered under it.
  if (IsValidNumber(number)) FObjects[number] = PObject(object);
}

// Cross-reference and object streams are never wrapped. A reference to them reaches ReferenceTo
// with null, so it is copied as null.
TPDFObject* TPDFDocumentRepositoryParent::ObjectFor(int32_t number) {
  if (number == FSkipNumber || !IsValidNumber(number)) return nullptr;
  if (TPDFObject* known = Registered(number)) return known;
  TPDFBase* raw = FRepository ? FRepository->GetObject(number) : nullptr;
  if (!raw) return nullptr;
  if (raw->ObjectType() == otStream) {
    const std::string type = static_cast<TPDFStream*>(raw)->Dictionary()->GetName("Type");
    if (type == "XRef" || type == "ObjStm") return nullptr;
  }
  auto* carried = new TPDFCarriedObject(this, number, PBase(raw));
  // Registering the wrapper makes later requests return the same object, so the writing context
  // numbers it only once.
  Register(number, carried);
  return carried;
}

// ---- factory ----

TPDFObjectFactory& TPDFObjectFactory::Instance() {
  // A function-local static, initialised once even when first reached from several threads.
  static TPDFObjectFactory factory;
  return factory;
}

TPDFObjectFactory::TCreator TPDFObjectFactory::GetObjectClass(const std::string& type) const {
  std::lock_guard lock(FLock);
  auto it = FClasses.find(type);
  return it == FClasses.end() ? TCreator() : it->second;
}

void TPDFObjectFactory::RegisterClass(const std::string& type, TCreator creator) {
  std::lock_guard lock(FLock);
  // emplace keeps an existing creator, so the first registration of a type wins.
  FClasses.emplace(type, std::move(creator));
}

void TPDFObjectFactory::UnregisterClass(const std::string& type) {
  std::lock_guard lock(FLock);
  FClasses.erase(type);
}

bool TPDFObjectFactory::IsRegistered(const TPDFDictionary& dictionary, const std::string& key) const {
  const std::string type = dictionary.GetName(key);
  std::lock_guard lock(FLock);
  // The empty name never counts as registered, even if a creator was stored under it.
  return !type.empty() && FClasses.count(type) != 0;
}

// ---- writing context ----

size_t TPDFWriteObjectList::Add(TPDFObject* object) {
  // No duplicate check is made here; RegisterObject looks the object up first.
  const size_t at = FItems.size();
  FItems.emplace_back(object);
  FHashSet.emplace(object, static_cast<int32_t>(at));
  return at;
}

int32_t TPDFWriteObjectList::IndexOf(TPDFObject* object) const {
  auto it = FHashSet.find(object);
  return it == FHashSet.end() ? -1 : it->second;
}

void TPDFWritingContext::AddResourceReference(TPDFDictionary& dictionary, TPDFObject* object, const std::string& key,
                                              const std::string&) {
  const int32_t n = RegisterObject(object);
  // A null object gets 0 and adds nothing to the dictionary.
  if (n > 0) dictionary.AddReference(key, n, 0);
}

int32_t TPDFDocumentWritingContext::RegisterObject(TPDFObject* object) {
  if (!object) return 0;
  int32_t at = FList.IndexOf(object);
  if (at < 0) at = static_cast<int32_t>(FList.Add(object));
  // Numbers are the list index plus one: the third distinct object gets index 2 and number 3, and
  // an object added again gets its old number.
  return at + 1;
}

// ---- writer helper ----

PWriterDictionary TPDFWriterHelper::CreateDictionary() { return New<TPDFWriterDictionary>(this); }

TPDFPtr<TPDFWriterArray> TPDFWriterHelper::CreateArray() { return New<TPDFWriterArray>(this); }

TPDFWriterDataObject* TPDFWriterHelper::CreateIndirectObject(PBase data) {
  // The helper keeps these objects alive, so the returned pointer stays valid as long as the
  // helper does.
  FTemporaryObjects.push_back(New<TPDFWriterDataObject>(std::move(data)));
  return FTemporaryObjects.back().get();
}

TPDFWriterDataObject* TPDFWriterHelper::CreateStream(PWriterDictionary dictionary, const TBytes& data) {
  dictionary->SetStreamData(TBytes(data));
  return CreateIndirectObject(PBase(dictionary));
}

int32_t TPDFWriterHelper::RegisterIndirectObject(TPDFObject* object) {
  if (!object) return -1;
  // A null object gives -1 and a helper without a context gives 0. ReferenceTo turns both into a
  // null value.
  return FContext ? FContext->RegisterObject(object) : 0;
}

PBase TPDFWriterHelper::ReferenceTo(TPDFObject* object) {
  const int32_t n = RegisterIndirectObject(object);
  return n > 0 ? PBase(new TPDFReference(n, 0)) : PBase(new TPDFNull());
}

PBase TPDFWriterHelper::GetNameOrReference(TPDFObject* object) {
  if (!object) return {};
  PBase v = object->WriteInline(*this);
  if (!v) return {};
  // Names stay inline; any other value becomes an indirect object reached by reference.
  if (v->ObjectType() == otName) return v;
  return ReferenceTo(CreateIndirectObject(v));
}

PBase TPDFWriterHelper::CopyValue(const TPDFBase* value) {
  switch (value->ObjectType()) {
    case otIndirectReference:
      // Without an object map every reference becomes null. With one, the target is wrapped and
      // registered, which also puts it in the output.
      return ReferenceTo(FObjects ? FObjects->ObjectFor(value->Number()) : nullptr);
    case otArray: {
      auto a = New<TPDFArray>();
      for (const auto& e : static_cast<const TPDFArray*>(value)->ElementList()) a->Add(CopyValue(e.get()));
      return PBase(a);
    }
    case otDictionary: {
      PWriterDictionary d = CreateDictionary();
      for (const auto& [key, v] : static_cast<const TPDFDictionary*>(value)->Entries()) d->Add(key, CopyValue(v.get()));
      return PBase(d);
    }
    case otStream:
      // A stream is always an indirect object of its own; inside a value it can only be a reference.
      return PBase(new TPDFNull());
    default:
      // Scalars are passed on as the very same value object.
      return PBase(const_cast<TPDFBase*>(value));
  }
}

// ---- writer dictionary ----

void TPDFWriterDictionary::AddInline(const std::string& key, TPDFObject* object) {
  if (!object) return;
  // Null objects and empty results add no key.
  if (PBase v = object->WriteInline(*FHelper)) Add(key, v);
}

void TPDFWriterDictionary::AddNameOrReference(const std::string& key, TPDFObject* object) {
  if (PBase v = FHelper->GetNameOrReference(object)) Add(key, v);
}

void TPDFWriterDictionary::AddReference(const std::string& key, TPDFObject* object) {
  if (object) Add(key, FHelper->ReferenceTo(object));
}

void TPDFWriterDictionary::AddReference(const std::string& key, PBase rawValue) {
  if (rawValue) Add(key, FHelper->ReferenceTo(FHelper->CreateIndirectObject(std::move(rawValue))));
}

void TPDFWriterDictionary::AddReference(const std::string& key, const TBytes& bytes, bool skipIfNull) {
  // With skipIfNull false, empty bytes still produce an empty stream object.
  if (bytes.empty() && skipIfNull) return;
  PWriterDictionary d = FHelper->CreateDictionary();
  Add(key, FHelper->ReferenceTo(FHelper->CreateStream(d, bytes)));
}

void TPDFWriterDictionary::AddCarried(const TPDFDictionary& raw, std::initializer_list<const char*> skip) {
  for (const auto& [key, v] : raw.Entries()) {
    // Keys already in this dictionary win over carried ones, so overriding entries must be added
    // before AddCarried.
    bool skipped = Contains(key);
    for (const char* s : skip) skipped = skipped || key == s;
    if (!skipped) Add(key, FHelper->CopyValue(v.get()));
  }
}

void TPDFWriterDictionary::SetStreamData(TBytes data, bool canCompress, bool canEncrypt) {
  // Clearing the view lets this call replace an earlier SetStreamSource.
  FStreamSource = {};
  FHasStreamSource = false;
  if (Contains("Filter") || !canCompress) {
    FStreamData = std::move(data);
  } else {
    FStreamData = FlateEncode(data);
    // An empty compressed result leaves /Filter unset.
    if (!FStreamData.empty()) AddName("Filter", "FlateDecode");
  }
  // This length counts the stored bytes before encryption; Write sets it again.
  Add("Length", static_cast<int64_t>(FStreamData.size()));
  FHasStreamData = true;
  FStreamDataCanEncrypt = canEncrypt;
}

void TPDFWriterDictionary::SetStreamSource(std::string_view source, bool canEncrypt) {
  // Swapping with an empty string frees the buffer's capacity, which clear would keep.
  TBytes().swap(FStreamData);
  FStreamSource = source;
  FHasStreamSource = true;
  Add("Length", static_cast<int64_t>(source.size()));
  FHasStreamData = true;
  FStreamDataCanEncrypt = canEncrypt;
}

void TPDFWriterDictionary::Write(TPDFWriter& w) const {
  if (!FHasStreamData) {
    TPDFDictionary::Write(w);
    return;
  }
  const std::string_view clear = StreamData();
  // Empty data, excluded metadata or a writer without encryption leave the bytes clear. The
  // current object number is passed to the stream encryption.
  const bool encrypting = FStreamDataCanEncrypt && w.EncryptionInfo() && !clear.empty();
  const TBytes encrypted = encrypting ? w.EncryptionInfo()->EncryptStream(clear, w.CurrentObjectNumber()) : TBytes();
  // Length states the bytes actually written.
  const_cast<TPDFWriterDictionary*>(this)->Add("Length", static_cast<int64_t>(encrypting ? encrypted.size() : clear.size()));
  // The clear bytes are not used after this point when encrypting, so the copy can go before the
  // dictionary is written.
  if (encrypting && FHelper && FHelper->ReleaseStreamData()) {
    // A stream given up for the save is written once: its clear copy need not wait beside the
    // encrypted one until the object is done.
    TBytes().swap(const_cast<TPDFWriterDictionary*>(this)->FStreamData);
  }
  // Only the dictionary, the stream keywords and the data are written here; endobj is not part of
  // it.
  TPDFDictionary::Write(w);
  w.WriteLineFeed();
  w.WriteBytes("stream");
  w.WriteLineFeed();
  if (encrypting) w.WriteBytes(encrypted);
  else w.WriteBytes(clear);
  w.WriteLineFeed();
  w.WriteBytes("endstream");
}

}  // namespace lockwen::pdf
