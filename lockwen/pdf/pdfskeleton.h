// The skeleton of a loaded document: catalog, page tree, pages and their data, resources with their
// resource lists, document information, XMP metadata and the name dictionary. Each reads its part of
// the input when the document is opened and writes a dictionary of its own when it is saved.
//
// Every key a skeleton class does not model is carried over from its input dictionary, so that
// structure trees, optional content, viewer preferences, output intents, actions and the like
// survive a save. The page tree is flattened: every page becomes a kid of the root, and keeps the
// inheritable attributes of the nodes above it as its own entries.
#pragma once

#include <mutex>

#include "lockwen/pdf/pdfobjectbase.h"

namespace lockwen::pdf {

class TPDFPage;
class TPDFPageList;
class TPDFResources;

// ---- deferred objects and resource lists ----

struct TPDFDeferredObjectInfo {
  std::string Key;   // what kind of object to create
  std::string Name;  // the entry of the raw dictionary
  bool Entry = false;  // Name is that entry even when it is empty (the empty name is a name too)
  int32_t Number = NoNumber;
  PBase RawObject;
};

// Remembers where an object's data is and creates the engine object only when asked for it.
class TPDFDeferredObject : public TPDFObject {
 public:
  TPDFDeferredObject(TPDFObject* parent, TPDFDeferredObjectInfo info);
  TPDFDeferredObject(TPDFObject* parent, TPDFObject* resolved);
  std::string ClassName() const override { return "TPDFDeferredObject"; }
  TPDFObject* GetResolvedObject();
  bool IsResolved() const { return FResolvedObject || FSharedObject; }
  // Drops the resolved object (it is created again on next use) unless only it was ever known.
  void ReleaseResolved();
  const TPDFDeferredObjectInfo& Info() const { return FInfo; }

 private:
  TPDFDeferredObjectInfo FInfo;
  PObject FResolvedObject;
  // An input object shared by number belongs to the document's registry, which outlives every
  // list naming it; holding it here too would close a cycle when a page's resources name the page.
  TPDFObject* FSharedObject = nullptr;
  bool FFixed = false;
};

// Resource name -> object, values resolved on first use.
class TPDFObjectList : public TPDFObject {
 public:
  explicit TPDFObjectList(TPDFObject* parent);
  std::string ClassName() const override { return "TPDFObjectList"; }
  virtual std::string GetResourcePrefix() const { return "ResourcePrefix"; }
  virtual std::string GetTypeKey() const { return "Subtype"; }
  // Fonts and graphics states read every entry, direct values too; the others by reference.
  virtual bool ReadsAsWhole() const { return false; }

  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  // The object under the name, resolved; none when there is none.
  TPDFObject* GetObject(const std::string& name);
  // A fresh name for the object; empty when nothing was added.
  std::string Add(TPDFObject* object);
  std::string AddReference(int32_t number);
  bool Contains(const std::string& name) const { return FInternalObjects.count(name) != 0; }
  size_t GetCount() const { return FInternalObjects.size() + FDirectValues.size(); }
  void AssignTo(TPDFObjectList& other) const;
  void Enum(const std::function<void(const std::string&, TPDFObject*)>& procedure);
  std::string GetNewResourceName();

 private:
  PDictionary UsedNames() const;
  std::map<std::string, TPDFPtr<TPDFDeferredObject>> FInternalObjects;
  // Direct values of a list read by reference (colour space arrays, device names): kept inline.
  std::map<std::string, PBase> FDirectValues;
  std::unique_ptr<TPDFNamedObjectDictionary> FNames;
};

class TPDFFonts : public TPDFObjectList {
 public:
  using TPDFObjectList::TPDFObjectList;
  std::string GetTypeName() const override { return "Font"; }
  std::string GetResourcePrefix() const override { return "FNT"; }
  bool ReadsAsWhole() const override { return true; }
};

class TPDFGraphicsStateParametersList : public TPDFObjectList {
 public:
  using TPDFObjectList::TPDFObjectList;
  std::string GetTypeName() const override { return "ExtGState"; }
  std::string GetResourcePrefix() const override { return "P"; }
  std::string GetTypeKey() const override { return "Type"; }
  bool ReadsAsWhole() const override { return true; }
};

// The other resource kinds: colour spaces, patterns, shadings, XObjects.
class TPDFNamedResourceList : public TPDFObjectList {
 public:
  TPDFNamedResourceList(TPDFObject* parent, std::string type, std::string prefix)
      : TPDFObjectList(parent), FType(std::move(type)), FPrefix(std::move(prefix)) {}
  std::string GetTypeName() const override { return FType; }
  std::string GetResourcePrefix() const override { return FPrefix; }

 private:
  std::string FType, FPrefix;
};

// ---- resources ----

class TPDFResources : public TPDFObject {
 public:
  explicit TPDFResources(TPDFObject* parent);
  std::string GetTypeName() const override { return "Resources"; }
  std::string ClassName() const override { return "TPDFResources"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  enum TKind { rkColorSpace, rkFont, rkExtGState, rkPattern, rkShading, rkXObject, rkCount };
  static const char* KindKey(TKind kind);
  TPDFObjectList& List(TKind kind);
  TPDFObject* GetColorSpace(const std::string& name) { return Lookup(rkColorSpace, name); }
  TPDFObject* GetFont(const std::string& name) { return Lookup(rkFont, name); }
  TPDFObject* GetGraphicsStateParameters(const std::string& name) { return Lookup(rkExtGState, name); }
  TPDFObject* GetPattern(const std::string& name) { return Lookup(rkPattern, name); }
  TPDFObject* GetShading(const std::string& name) { return Lookup(rkShading, name); }
  TPDFObject* GetXObject(const std::string& name) { return Lookup(rkXObject, name); }
  TPDFObject* GetProperties(const std::string&) { return nullptr; }
  std::string AddFont(TPDFObject* font) { return List(rkFont).Add(font); }
  std::string AddXObject(TPDFObject* xobject) { return List(rkXObject).Add(xobject); }
  // Releases the lists when only the owner holds the resource set.
  void Pack();
  // Drops the lists, keeping every object they resolved reachable from the document.
  void ReleaseLists();
  const std::string& ID() const { return FID; }
  // Where lookups go when this set does not have a name.
  void SetInherited(TPDFResources* inherited) { FInherited = inherited; }

 private:
  TPDFObject* Lookup(TKind kind, const std::string& name);
  PDictionary FDictionary;
  std::mutex FLock;
  std::string FID;
  std::unique_ptr<TPDFObjectList> FLists[rkCount];
  TPDFResources* FInherited = nullptr;
};
using PResources = TPDFPtr<TPDFResources>;

// ---- stream objects and page contents ----

class TPDFStreamObject : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string ClassName() const override { return "TPDFStreamObject"; }
  void SetStream(TPDFStream* stream) {
    if (!FStream) FStream = PStream(stream);
  }
  TPDFStream* Stream() const { return FStream.get(); }
  // The data decrypted, still in its input encoding.
  TBytes StreamData() const { return FStream ? FStream->DecryptedData() : TBytes(); }
  // The data decoded through its filters; a stream that does not decode fails the operation.
  TBytes DecodedData() const;

 protected:
  PStream FStream;
};

class TPDFPageContentItem : public TPDFStreamObject {
 public:
  using TPDFStreamObject::TPDFStreamObject;
  std::string ClassName() const override { return "TPDFPageContentItem"; }
};

// The page's content streams. One stream is carried over as stored; several are joined into one
// Flate stream. Page content is never parsed into operators and so never lost.
class TPDFPageContents : public TPDFStreamObject {
 public:
  using TPDFStreamObject::TPDFStreamObject;
  std::string GetTypeName() const override { return "Contents"; }
  std::string ClassName() const override { return "TPDFPageContents"; }
  void ReadContents(TPDFDictionary& page);
  PBase WriteInline(TPDFWriterHelper& helper) override;
  bool IsEmpty() const { return FContentList.empty() && !FReplaced; }
  size_t ItemCount() const { return FContentList.size(); }
  // The decoded data of all items, each followed by one space.
  TBytes CommandsData() const;
  void Replace(const TBytes& data);
  void Clear() {
    FContentList.clear();
    FReplaced.reset();
  }

 private:
  std::vector<TPDFPtr<TPDFPageContentItem>> FContentList;
  std::unique_ptr<TBytes> FReplaced;
};

// ---- page tree ----

class TPDFPageTreeObject : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string ClassName() const override { return "TPDFPageTreeObject"; }
  void ReadProperties(TPDFDictionary& dictionary) override;

  TPDFPageTreeObject* ParentNode() const { return dynamic_cast<TPDFPageTreeObject*>(FParent); }
  // Effective values, inherited as ISO 32000-1 says: Resources, MediaBox, CropBox and Rotate from
  // the nodes above; the other boxes default to the crop box.
  TPDFRectangle GetMediaBox() const;
  TPDFRectangle GetCropBox() const;
  TPDFRectangle GetBleedBox() const { return FBleedBox.IsEmpty() ? GetCropBox() : FBleedBox; }
  TPDFRectangle GetTrimBox() const { return FTrimBox.IsEmpty() ? GetCropBox() : FTrimBox; }
  TPDFRectangle GetArtBox() const { return FArtBox.IsEmpty() ? GetCropBox() : FArtBox; }
  int GetRotationAngle() const;
  double GetUserUnit() const { return FUserUnit == 0 ? 1 : FUserUnit; }
  TPDFResources* GetResources() const;
  void SetMediaBox(const TPDFRectangle& r) { FMediaBox = r; }
  void SetCropBox(const TPDFRectangle& r) { FCropBox = r; }
  void SetRotationAngle(int angle) {
    FRotationAngle = angle;
    FUseParentRotationAngle = false;
  }
  void SetResources(TPDFResources* resources) { FResources = PResources(resources); }

 protected:
  TPDFRectangle FArtBox, FBleedBox, FTrimBox, FCropBox, FMediaBox;
  PResources FResources;
  double FUserUnit = 1;
  bool FUseParentRotationAngle = true;
  int FRotationAngle = 0;
};

// A node's children: nodes and pages.
class TPDFPageTreeObjectList : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string GetTypeName() const override { return "Pages"; }
  std::string ClassName() const override { return "TPDFPageTreeObjectList"; }
  std::vector<PObject>& Children() { return FChildren; }
  std::function<TPDFPage*(TPDFPageTreeObject* parent, TPDFDictionary& leaf)> OnCreatePageNode;

 private:
  std::vector<PObject> FChildren;
};

class TPDFPageTreeNode : public TPDFPageTreeObject {
 public:
  explicit TPDFPageTreeNode(TPDFObject* parent);
  std::string ClassName() const override { return "TPDFPageTreeNode"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  virtual size_t GetPageCount() const;
  TPDFPageTreeObjectList& NodeList() { return *FNodeList; }

 protected:
  // Reads the kids of a node; the root keeps the numbers on the path so a cycle ends there.
  void ReadKids(TPDFDictionary& dictionary, int depth);
  TPDFPageList* Root();
  TPDFPtr<TPDFPageTreeObjectList> FNodeList;
};

class TPDFPageList : public TPDFPageTreeNode {
 public:
  explicit TPDFPageList(TPDFObject* parent);
  std::string GetTypeName() const override { return "Pages"; }
  std::string ClassName() const override { return "TPDFPageList"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  size_t GetCount() const { return FItems.size(); }
  size_t GetPageCount() const override { return FItems.size(); }
  TPDFPage* GetPage(size_t index) const { return FItems.at(index).get(); }
  int IndexOf(const TPDFPage* page) const;
  TPDFPage* PageForNumber(int32_t number) const;
  void Delete(size_t index);
  void Move(int currentIndex, int newIndex);
  void Move(const std::vector<int>& indexes, int newIndex);
  void Add(TPDFPage* page);
  void Clear();
  std::function<void(TPDFPage*)> OnPageDeleting;

 private:
  friend class TPDFPageTreeNode;
  void AddRead(TPDFPage* page);
  std::map<int32_t, TPDFPage*> FDictionary;
  std::vector<TPDFPtr<TPDFPage>> FItems;
  std::set<const TPDFDictionary*> FSeen;
};

// ---- page and page data ----

class TPDFPageData : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string GetTypeName() const override { return "Page"; }
  std::string ClassName() const override { return "TPDFPageData"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;
  TPDFPageContents& Contents();
  TBytes GetCommandsData() { return Contents().CommandsData(); }
  void ReplaceCommands(const TBytes& data) { Contents().Replace(data); }
  TPDFDictionary* Dictionary() const { return FDictionary.get(); }

 private:
  PDictionary FDictionary;
  TPDFPtr<TPDFPageContents> FContents;
};

class TPDFPage : public TPDFPageTreeObject {
 public:
  // A leaf read from the input; its data is resolved from the page dictionary on first use.
  TPDFPage(TPDFObject* parent, TPDFDeferredObjectInfo info);
  // A new page whose data starts empty.
  TPDFPage(TPDFObject* parent, const TPDFRectangle& mediaBox, const TPDFRectangle& cropBox, int rotationAngle);
  ~TPDFPage() override;
  std::string GetTypeName() const override { return "FakePage"; }
  std::string ClassName() const override { return "TPDFPage"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  TPDFPageData* Data();
  // Releases the page data (read again on next use) and packs the resources.
  void Pack();
  TPDFDictionary* Dictionary() const { return FDictionary.get(); }
  double DisplayDuration() const { return FDisplayDuration; }
  std::function<void(TPDFPage*)> OnPack;

 private:
  TPDFPtr<TPDFDeferredObject> FDeferredData;
  PDictionary FDictionary;
  double FDisplayDuration = -1;
  TBytes FLastModified;  // as read: a date that does not parse is still kept
  int64_t FPreferredZoomFactor = NoNumber;
  std::mutex FLock;
  int64_t FStructParents = NoNumber;
  TBytes FPageID;
};
using PPage = TPDFPtr<TPDFPage>;

// ---- document information, metadata, names ----

class TPDFDocumentInformation : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string GetTypeName() const override { return "Info"; }
  std::string ClassName() const override { return "TPDFDocumentInformation"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  enum TField { fAuthor, fApplication, fKeywords, fProducer, fSubject, fTitle, fCount };
  static const char* FieldKey(TField field);
  const std::u16string& Get(TField field) const { return FTexts[field]; }
  void Set(TField field, const std::u16string& value);
  void SetApplication(const std::u16string& v) { Set(fApplication, v); }
  void SetAuthor(const std::u16string& v) { Set(fAuthor, v); }
  void SetKeywords(const std::u16string& v) { Set(fKeywords, v); }
  void SetProducer(const std::u16string& v) { Set(fProducer, v); }
  void SetSubject(const std::u16string& v) { Set(fSubject, v); }
  void SetTitle(const std::u16string& v) { Set(fTitle, v); }

  // The creation date as read (Year 0: none or not a date); the modification date of the save.
  const TPDFDateTime& CreationDate() const { return FCreationDate; }
  const TPDFDateTime& ModificationDate() const { return FModificationDate; }
  void SetModificationDate(const TPDFDateTime& d) { FModificationDate = d; }
  TPDFVersion Version() const { return FVersion; }
  void SetVersion(TPDFVersion v) { FVersion = v; }
  std::string FileName;
  int64_t FileSize = 0;

 private:
  std::u16string FTexts[fCount];
  TBytes FRaw[fCount];  // the bytes as read, written back unchanged while the text is unchanged
  TPDFDateTime FCreationDate;
  TBytes FCreationDateRaw;
  TPDFDateTime FModificationDate;
  PDictionary FDictionary;
  TPDFVersion FVersion = TPDFVersion::v1_7;
};

// The catalog's XMP packet, generated from the information before every save.
class TPDFMetadata : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string GetTypeName() const override { return "Metadata"; }
  std::string ClassName() const override { return "TPDFMetadata"; }
  void Clear() { FPacket.clear(); }
  void ReadStream(TPDFStream& stream, bool encrypted);
  void Update(const TPDFDocumentInformation& information);
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;
  const TBytes& Packet() const { return FPacket; }
  const TBytes& InputPacket() const { return FInputPacket; }

 private:
  TBytes FPacket;
  TBytes FInputPacket;
};

// Named destinations and embedded files, and whatever else the input's name dictionary holds.
class TPDFDocumentNames : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  std::string ClassName() const override { return "TPDFDocumentNames"; }
  void ReadProperties(TPDFDictionary& dictionary) override { FDictionary = PDictionary(&dictionary); }
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

 private:
  PDictionary FDictionary;
};

// ---- catalog ----

class TPDFCatalog : public TPDFObject {
 public:
  explicit TPDFCatalog(TPDFDocumentRepositoryParent* parent);
  std::string GetTypeName() const override { return "Catalog"; }
  std::string ClassName() const override { return "TPDFCatalog"; }
  void ReadProperties(TPDFDictionary& dictionary) override;
  void Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) override;

  bool IsEmpty() const { return FPages->GetCount() == 0; }
  TPDFPageList& Pages() { return *FPages; }
  TPDFMetadata& Metadata() { return *FMetadata; }
  TPDFDocumentNames& GetNames() { return *FNames; }
  TPDFDictionary* Dictionary() const { return FDictionary.get(); }
  TPDFDictionary* GetAcroForm() const { return FDictionary ? FDictionary->GetDictionary("AcroForm") : nullptr; }
  // Whether the interactive form marks the document as signed.
  bool IsSigned() const;
  void LockChanges(const std::function<bool()>& change);

 private:
  PDictionary FDictionary;
  TPDFPtr<TPDFMetadata> FMetadata;
  TPDFPtr<TPDFDocumentNames> FNames;
  TPDFPtr<TPDFPageList> FPages;
};

// The skeleton classes under their type names (the object factory's first registrations).
void RegisterSkeletonClasses();

}  // namespace lockwen::pdf
