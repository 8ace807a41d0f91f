// The typed-object layer of the engine: the object base every skeleton object derives from, the
// factory that maps a PDF type name to a class, the writing context that numbers the objects of a
// save, and the writer helpers an object's write fills.
//
// Objects below the skeleton (fonts, images, annotations, outlines, structure tree and the rest) are
// not modelled: a TPDFCarriedObject stands for each of them and writes it back as it was parsed,
// its references renumbered through the context and its stream data carried over as stored.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lockwen/pdf/pdfobjects.h"

namespace lockwen::pdf {

class TPDFDocumentRepository;
class TPDFObject;
class TPDFWriterHelper;
class TPDFWriterDictionary;
using PObject = TPDFPtr<TPDFObject>;

enum class TPDFDocumentChange : uint8_t { dcModified, dcData, dcLayout, dcAttachments, dcOutlines, dcInteractiveLayer };
using TPDFDocumentChanges = std::set<TPDFDocumentChange>;

class TPDFObject : public TPDFBase {
 public:
  explicit TPDFObject(TPDFObject* parent = nullptr) : FParent(parent) {}

  virtual TPDFDocumentRepository* GetRepository() const;
  // The value an indirect object of this object writes: a writer dictionary filled by Write.
  virtual PBase WriteInline(TPDFWriterHelper& helper);
  virtual void ReadProperties(TPDFDictionary&) {}
  virtual void SetDefaultValues() {}
  // Reads the dictionary (nothing for none); changes reported meanwhile are swallowed.
  void Read(TPDFDictionary* dictionary);
  virtual void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary);
  // The raw token writer knows nothing of the context an object needs.
  void Write(TPDFWriter&) const override;
  virtual std::string GetTypeName() const { return {}; }
  virtual std::string ClassName() const { return "TPDFObject"; }

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  virtual void Changed(const TPDFDocumentChanges& changes);
  void LayoutChanged() { Changed({TPDFDocumentChange::dcModified, TPDFDocumentChange::dcLayout}); }
  void DataChanged() { Changed({TPDFDocumentChange::dcModified, TPDFDocumentChange::dcData}); }
  void PerformOperation(const std::function<void()>& operation);

  TPDFObject* Parent() const { return FParent; }
  void SetParent(TPDFObject* parent) { FParent = parent; }
  // The source object number the object was read from (NoNumber for new objects).
  int32_t SourceNumber() const { return Number(); }

 protected:
  int32_t FLockCount = 0;
  TPDFObject* FParent;
};

// A raw value (with its source number when it was an indirect object) written back as parsed.
class TPDFCarriedObject : public TPDFObject {
 public:
  TPDFCarriedObject(TPDFObject* parent, int32_t number, PBase value);
  PBase WriteInline(TPDFWriterHelper& helper) override;
  std::string ClassName() const override { return "TPDFCarriedObject"; }
  TPDFBase* Value() const { return FValue.get(); }

 private:
  PBase FValue;
};

// The root of every parent chain of a loaded document. It also shares the engine objects by source
// object number, so that everything that refers to one input object writes one output object.
class TPDFDocumentRepositoryParent : public TPDFObject {
 public:
  explicit TPDFDocumentRepositoryParent(TPDFDocumentRepository* repository) : FRepository(repository) {}
  TPDFDocumentRepository* GetRepository() const override { return FRepository; }
  std::string ClassName() const override { return "TPDFDocumentRepositoryParent"; }
  void Changed(const TPDFDocumentChanges& changes) override;

  // The engine object that stands for an input object: the skeleton object registered for it, or a
  // carried object made on first request; none for a number that names nothing, a cross-reference
  // or object stream, or the skipped encryption dictionary.
  TPDFObject* ObjectFor(int32_t number);
  void Register(int32_t number, TPDFObject* object);
  TPDFObject* Registered(int32_t number) const;
  void SetSkipNumber(int32_t number) { FSkipNumber = number; }
  void Clear() { FObjects.clear(); }
  std::function<void(const TPDFDocumentChanges&)> OnChanged;

 private:
  TPDFDocumentRepository* FRepository;
  std::unordered_map<int32_t, PObject> FObjects;
  int32_t FSkipNumber = NoNumber;
};

// Type name -> class. The first registration of a name wins.
class TPDFObjectFactory {
 public:
  using TCreator = std::function<TPDFObject*(TPDFObject* parent)>;
  static TPDFObjectFactory& Instance();
  TCreator GetObjectClass(const std::string& type) const;
  void RegisterClass(const std::string& type, TCreator creator);
  void UnregisterClass(const std::string& type);
  bool IsRegistered(const TPDFDictionary& dictionary, const std::string& key) const;

 private:
  mutable std::mutex FLock;
  std::map<std::string, TCreator> FClasses;
};

// The objects of one save in numbering order, with a constant-time membership test.
class TPDFWriteObjectList {
 public:
  TPDFWriteObjectList() { FItems.reserve(1024); }
  size_t Add(TPDFObject* object);
  bool Contains(TPDFObject* object) const { return FHashSet.count(object) != 0; }
  // Position of the object, or -1.
  int32_t IndexOf(TPDFObject* object) const;
  void Clear() {
    FItems.clear();
    FHashSet.clear();
  }
  size_t GetCount() const { return FItems.size(); }
  TPDFObject* Item(size_t index) const { return FItems.at(index).get(); }

 private:
  std::vector<PObject> FItems;
  std::unordered_map<TPDFObject*, int32_t> FHashSet;
};

// What skeleton writers and helpers ask of the save they are part of.
class IPDFWriterContext {
 public:
  virtual ~IPDFWriterContext() = default;
  virtual bool IsDocumentWriting() = 0;
  virtual std::string GetDestinationName(const std::string& name) = 0;
  // The output number of the object; 0 when the object is not to be written (a reference to it
  // becomes null).
  virtual int32_t RegisterObject(TPDFObject* object) = 0;
  virtual std::string GetUniqueTreeKey(const std::string& tree, const std::string& key) = 0;
  virtual void SaveDestinationName(const std::string& name) = 0;
  virtual void AddResourceReference(TPDFDictionary& dictionary, TPDFObject* object, const std::string& key,
                                    const std::string& resourceType) = 0;
  virtual std::string GetColorSpaceName(const std::string& name) = 0;
  virtual std::string GetFontName(const std::string& name) = 0;
  virtual std::string GetFormFieldName(const std::string& name) = 0;
  virtual std::string GetGraphicsStateParametersName(const std::string& name) = 0;
  virtual std::string GetPatternName(const std::string& name) = 0;
  virtual std::string GetShadingName(const std::string& name) = 0;
  virtual std::string GetXObjectName(const std::string& name) = 0;
};

class TPDFWritingContext : public IPDFWriterContext {
 public:
  bool IsDocumentWriting() override { return true; }
  std::string GetDestinationName(const std::string& name) override { return name; }
  int32_t RegisterObject(TPDFObject*) override { return 0; }
  std::string GetUniqueTreeKey(const std::string&, const std::string& key) override { return key; }
  void SaveDestinationName(const std::string&) override {}
  void AddResourceReference(TPDFDictionary& dictionary, TPDFObject* object, const std::string& key,
                            const std::string& resourceType) override;
  std::string GetColorSpaceName(const std::string& name) override { return name; }
  std::string GetFontName(const std::string& name) override { return name; }
  std::string GetFormFieldName(const std::string& name) override { return name; }
  std::string GetGraphicsStateParametersName(const std::string& name) override { return name; }
  std::string GetPatternName(const std::string& name) override { return name; }
  std::string GetShadingName(const std::string& name) override { return name; }
  std::string GetXObjectName(const std::string& name) override { return name; }
};

// Numbers run 1, 2, 3 ... in the order objects are first registered.
class TPDFDocumentWritingContext : public TPDFWritingContext {
 public:
  explicit TPDFDocumentWritingContext(TPDFWriteObjectList& list) : FList(list) {}
  int32_t RegisterObject(TPDFObject* object) override;

 private:
  TPDFWriteObjectList& FList;
};

// Holds a raw value; an indirect object made from it writes that value.
class TPDFWriterDataObject : public TPDFObject {
 public:
  explicit TPDFWriterDataObject(PBase data) : FData(std::move(data)) {}
  PBase WriteInline(TPDFWriterHelper&) override { return FData; }
  std::string ClassName() const override { return "TPDFWriterDataObject"; }
  TPDFBase* Data() const { return FData.get(); }

 private:
  PBase FData;
};

class TPDFWriterHelper {
 public:
  TPDFWriterHelper() = default;
  // objects: where the references of carried values are looked up (none: they become null).
  TPDFWriterHelper(IPDFWriterContext* context, IEncryptionInfo* encryption, TPDFDocumentRepositoryParent* objects)
      : FContext(context), FEncryptionInfo(encryption), FObjects(objects) {}

  IPDFWriterContext* Context() const { return FContext; }
  IEncryptionInfo* EncryptionInfo() const { return FEncryptionInfo; }
  bool GetEncryptMetadata() const { return FEncryptionInfo && FEncryptionInfo->GetEncryptMetadata(); }
  // A document saved only once gives each input stream's data up as it is written, so a file of
  // large images is not held twice; a document saved again keeps it.
  bool ReleaseStreamData() const { return FReleaseStreamData; }
  void SetReleaseStreamData(bool value) { FReleaseStreamData = value; }

  TPDFPtr<TPDFWriterDictionary> CreateDictionary();
  TPDFPtr<class TPDFWriterArray> CreateArray();
  TPDFWriterDataObject* CreateIndirectObject(PBase data);
  TPDFWriterDataObject* CreateStream(TPDFPtr<TPDFWriterDictionary> dictionary, const TBytes& data);
  // -1 for none; otherwise the context's number (0: not written).
  int32_t RegisterIndirectObject(TPDFObject* object);
  // A reference to the registered object, or null when it is none or is not written.
  PBase ReferenceTo(TPDFObject* object);
  // A name stays inline; any other value becomes an indirect object of its own.
  PBase GetNameOrReference(TPDFObject* object);
  // A raw value copied for the output: references renumbered (to null when they name nothing).
  PBase CopyValue(const TPDFBase* value);
  std::string GetFontName(const std::string& name) { return FContext ? FContext->GetFontName(name) : name; }
  std::string GetDestinationName(const std::string& name) {
    return FContext ? FContext->GetDestinationName(name) : name;
  }

 private:
  IPDFWriterContext* FContext = nullptr;
  IEncryptionInfo* FEncryptionInfo = nullptr;
  TPDFDocumentRepositoryParent* FObjects = nullptr;
  bool FReleaseStreamData = false;
  std::vector<TPDFPtr<TPDFWriterDataObject>> FTemporaryObjects;
};

// A dictionary being written; with stream data it is written as a stream.
class TPDFWriterDictionary : public TPDFDictionary {
 public:
  explicit TPDFWriterDictionary(TPDFWriterHelper* helper) : FHelper(helper) {}
  void Write(TPDFWriter& w) const override;

  void AddInline(const std::string& key, TPDFObject* object);
  void AddNameOrReference(const std::string& key, TPDFObject* object);
  void AddReference(const std::string& key, TPDFObject* object);
  void AddReference(const std::string& key, PBase rawValue);
  void AddReference(const std::string& key, const TBytes& bytes, bool skipIfNull) override;
  using TPDFDictionary::AddReference;
  // Every entry of a raw dictionary not already present and not in the skip list, copied.
  void AddCarried(const TPDFDictionary& raw, std::initializer_list<const char*> skip);

  void SetStreamData(TBytes data) { SetStreamData(std::move(data), true, true); }
  // Compressed with Flate unless there is a Filter already or compression is off; encrypted for
  // the object being written when allowed.
  void SetStreamData(TBytes data, bool canCompress, bool canEncrypt);
  // Data written as it is from where it lies (the input buffer, which outlives the save); never
  // compressed, encrypted when allowed.
  void SetStreamSource(std::string_view source, bool canEncrypt);
  bool HasStreamData() const { return FHasStreamData; }
  std::string_view StreamData() const { return FHasStreamSource ? FStreamSource : std::string_view(FStreamData); }
  TPDFWriterHelper* Helper() const { return FHelper; }

 private:
  TPDFWriterHelper* FHelper;
  TBytes FStreamData;
  std::string_view FStreamSource;
  bool FHasStreamSource = false;
  bool FHasStreamData = false;
  bool FStreamDataCanEncrypt = false;
};
using PWriterDictionary = TPDFPtr<TPDFWriterDictionary>;

class TPDFWriterArray : public TPDFArray {
 public:
  explicit TPDFWriterArray(TPDFWriterHelper* helper) : FHelper(helper) {}
  void AddReference(TPDFObject* object) { Add(FHelper->ReferenceTo(object)); }
  using TPDFArray::AddReference;

 private:
  TPDFWriterHelper* FHelper;
};

}  // namespace lockwen::pdf
