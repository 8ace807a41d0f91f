/*
 * Builds the editable object model of a document from its repository and writes it back: lazily
 * resolved objects, resource lists and resource sets, page contents, a page tree flattened into
 * one page list, the information dictionary, XMP metadata, names and the catalog. Reading starts
 * at TPDFCatalog, which reads the page list; ReadKids walks /Kids depth first, making a TPDFPage
 * for each leaf, and each page resolves its data through a TPDFDeferredObject using the factory
 * classes registered in RegisterSkeletonClasses. The TPDFDocumentRepositoryParent found up the
 * parent chain keeps engine objects by input number, so pages, resource sets and lists that name
 * one input object share one engine object. On writing, each object adds the keys it models, then
 * AddCarried copies the input dictionary's other keys, skipping the ones it names.
 */
#include "lockwen/pdf/pdfskeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lockwen/pdf/pdffilters.h"
#include "lockwen/pdf/pdfrepository.h"

#include <random>

namespace lockwen {
std::string Utf16ToUtf8(const std::u16string& value);
}

namespace lockwen::pdf {

namespace {

// Walks up the parent chain, starting at the object itself, to the first repository parent; null
// when the chain has none.
TPDFDocumentRepositoryParent* RootOf(const TPDFObject* object) {
  for (const TPDFObject* o = object; o; o = o->Parent())
    if (auto* root = dynamic_cast<const TPDFDocumentRepositoryParent*>(o))
      return const_cast<TPDFDocumentRepositoryParent*>(root);
  return nullptr;
}

// TryGetObject is used so that an indirect reference is seen as such; a direct value gives
// NoNumber, which callers treat as not shared.
int32_t ReferenceNumber(const TPDFDictionary& d, const char* key) {
  const TPDFBase* v = d.TryGetObject(key);
  return v && v->ObjectType() == otIndirectReference ? v->Number() : NoNumber;
}

// Each edge is compared with a 0.001 tolerance: 612 and 612.0004 count as equal, 612 and 612.01 do
// not.
bool Differs(const TPDFRectangle& a, const TPDFRectangle& b) {
  return std::fabs(a.Left - b.Left) > 0.001 || std::fabs(a.Bottom - b.Bottom) > 0.001 ||
         std::fabs(a.Right - b.Right) > 0.001 || std::fabs(a.Top - b.Top) > 0.001;
}

TPDFDictionary* AsDictionary(TPDFBase* v) {
  return v && v->ObjectType() == otDictionary ? static_cast<TPDFDictionary*>(v) : nullptr;
}

// ReadKids throws once a node lies deeper than this below the page list.
constexpr int MaxPageTreeDepth = 256;

// A string entry, also when it is stored as an indirect object.
bool StringEntry(const TPDFDictionary& d, const char* key, TBytes& value) {
  // Leaves value untouched when the entry is missing or not a string, so callers that reread clear
  // it first.
  const TPDFBase* v = d.GetObject(key);
  if (!v || v->ObjectType() != otString) return false;
  value = ToText(v);
  return true;
}

}  // namespace

// ---- deferred objects ----

TPDFDeferredObject::TPDFDeferredObject(TPDFObject* parent, TPDFDeferredObjectInfo info)
    : TPDFObject(parent), FInfo(std::move(info)) {
  // The deferred object carries the input object's number, NoNumber when the info has none.
  SetNumber(FInfo.Number, 0);
}

// Wraps an object built in memory; FFixed keeps ReleaseResolved from ever dropping it.
TPDFDeferredObject::TPDFDeferredObject(TPDFObject* parent, TPDFObject* resolved)
    : TPDFObject(parent), FResolvedObject(resolved), FFixed(true) {
  FInfo.Number = resolved ? resolved->Number() : NoNumber;
  FInfo.Key = resolved ? resolved->GetTypeName() : std::string();
  SetNumber(FInfo.Number, 0);
}

// Resolves once and caches: an engine object handed in as raw data is adopted; a valid number is
// shared through the repository parent; an entry of a whole-read dictionary is taken by name;
// otherwise the factory builds an object from the raw dictionary.
TPDFObject* TPDFDeferredObject::GetResolvedObject() {
  if (FSharedObject) return FSharedObject;
  if (FResolvedObject) return FResolvedObject.get();
  TPDFDocumentRepositoryParent* root = RootOf(this);
  if (auto* engine = dynamic_cast<TPDFObject*>(FInfo.RawObject.get())) {
    FResolvedObject = PObject(engine);
  } else if (IsValidNumber(FInfo.Number)) {
    // Shared by number: two lists that name one input object resolve to one engine object.
    if (root) FSharedObject = root->ObjectFor(FInfo.Number);
    return FSharedObject;
  } else if (TPDFDictionary* raw = AsDictionary(FInfo.RawObject.get()); raw && (FInfo.Entry || !FInfo.Name.empty())) {
    // An entry of a resource dictionary read as a whole.
    if (TPDFBase* v = raw->TryGetObject(FInfo.Name)) {
      // A referenced entry is shared by its number like a list entry would be; a direct one is
      // wrapped in a TPDFCarriedObject with no number of its own.
      if (v->ObjectType() == otIndirectReference) {
        if (root) FSharedObject = root->ObjectFor(v->Number());
        return FSharedObject;
      } else {
        FResolvedObject = PObject(new TPDFCarriedObject(FParent, NoNumber, PBase(v)));
      }
    }
  } else if (raw) {
    // The kind itself, or the value of the kind's entry, names a class of the factory.
    auto creator = TPDFObjectFactory::Instance().GetObjectClass(FInfo.Key);
    // The key is tried first as a class name, then as the entry of raw holding the class name; a
    // Key of "Page" resolves directly to the class registered as "Page".
    if (!creator) creator = TPDFObjectFactory::Instance().GetObjectClass(raw->GetName(FInfo.Key));
    if (creator) {
      // A creator may return null (the catalog's does without a repository parent), and then
      // nothing is cached and the next call tries again.
      PObject made(creator(FParent));
      if (made) {
        made->Read(raw);
        FResolvedObject = made;
      }
    }
  }
  return FResolvedObject.get();
}

void TPDFDeferredObject::ReleaseResolved() {
  // Only a result rebuilt from raw data on its next access is dropped: not one handed in at
  // construction and not one belonging to a numbered input object.
  if (!FFixed && !IsValidNumber(FInfo.Number)) FResolvedObject = PObject();
}

// ---- resource lists ----

TPDFObjectList::TPDFObjectList(TPDFObject* parent) : TPDFObject(parent) {}

// Names of both deferred and direct entries go in, with null values, so that a new name can clash
// with neither.
PDictionary TPDFObjectList::UsedNames() const {
  auto names = New<TPDFDictionary>();
  for (const auto& [name, v] : FInternalObjects) names->Add(name, PBase(new TPDFNull()));
  for (const auto& [name, v] : FDirectValues) names->Add(name, PBase(new TPDFNull()));
  return names;
}

std::string TPDFObjectList::GetNewResourceName() {
  // The name generator is made on first use from the list's type name and prefix.
  if (!FNames) FNames = std::make_unique<TPDFNamedObjectDictionary>(GetTypeName(), GetResourcePrefix());
  return FNames->GetNewResourceName(*UsedNames());
}

// Rebuilds both maps from the dictionary: references become deferred objects, entries of
// whole-read lists become deferred entries of the dictionary itself, and any other direct value is
// kept as it is.
void TPDFObjectList::ReadProperties(TPDFDictionary& dictionary) {
  FInternalObjects.clear();
  FDirectValues.clear();
  for (const auto& [key, v] : dictionary.Entries()) {
    TPDFDeferredObjectInfo info;
    info.Name = key;
    if (v->ObjectType() == otIndirectReference) {
      info.Key = ReadsAsWhole() ? GetTypeName() : GetTypeKey();
      info.Number = v->Number();
    } else if (ReadsAsWhole()) {
      // An entry, never the list again: read as a list of its own it would name itself without end.
      info.Key = GetTypeName();
      // The list's own dictionary with Entry set makes GetResolvedObject take the entry branch and
      // pick info.Name out of it.
      info.RawObject = PBase(&dictionary);
      info.Entry = true;
    } else {
      // A direct colour space array or device name is as much a resource as a referenced one.
      FDirectValues[key] = v;
      continue;
    }
    FInternalObjects[key] = New<TPDFDeferredObject>(this, std::move(info));
  }
}

// Only entries that resolve are written, and only through the helper's writer context; direct
// values are copied as they stand.
void TPDFObjectList::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) {
  for (auto& [name, deferred] : FInternalObjects) {
    TPDFObject* object = deferred->GetResolvedObject();
    if (!object) continue;
    if (helper.Context())
      helper.Context()->AddResourceReference(dictionary, object, name, GetTypeName());
  }
  for (const auto& [name, v] : FDirectValues) dictionary.Add(name, helper.CopyValue(v.get()));
}

TPDFObject* TPDFObjectList::GetObject(const std::string& name) {
  auto it = FInternalObjects.find(name);
  return it == FInternalObjects.end() ? nullptr : it->second->GetResolvedObject();
}

// Returns an empty name for null or for an object already in the list; the check resolves every
// entry, so it can load them. A new object is wrapped as fixed and named afresh.
std::string TPDFObjectList::Add(TPDFObject* object) {
  if (!object) return {};
  for (auto& [name, deferred] : FInternalObjects)
    if (deferred->GetResolvedObject() == object) return {};
  const std::string name = GetNewResourceName();
  FInternalObjects[name] = New<TPDFDeferredObject>(this, object);
  DataChanged();
  return name;
}

std::string TPDFObjectList::AddReference(int32_t number) {
  TPDFDocumentRepository* repo = GetRepository();
  // The number must resolve in the repository, otherwise a format error is raised; no check is
  // made for a number already listed.
  if (!repo || !repo->GetObject(number)) RaiseFormatError();
  const std::string name = GetNewResourceName();
  TPDFDeferredObjectInfo info;
  info.Key = GetTypeKey();
  info.Name = name;
  info.Number = number;
  FInternalObjects[name] = New<TPDFDeferredObject>(this, std::move(info));
  DataChanged();
  return name;
}

void TPDFObjectList::AssignTo(TPDFObjectList& other) const {
  // The other list gets the same deferred objects, not copies; its entries under the same names
  // are replaced, its others kept.
  for (const auto& [name, deferred] : FInternalObjects) other.FInternalObjects[name] = deferred;
  for (const auto& [name, v] : FDirectValues) other.FDirectValues[name] = v;
}

void TPDFObjectList::Enum(const std::function<void(const std::string&, TPDFObject*)>& procedure) {
  // Resolves each entry, which may load it, and skips those that resolve to null.
  for (auto& [name, deferred] : FInternalObjects)
    if (TPDFObject* o = deferred->GetResolvedObject()) procedure(name, o);
}

// ---- resources ----

namespace {
std::string NewResourceSetID() {
  // Only unique within the process, not secret.
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  unsigned char random[16];
  {
    std::lock_guard guard(lock);
    for (auto& b : random) b = static_cast<unsigned char>(generator());
  }
  static const char hex[] = "0123456789ABCDEF";
  std::string id;
  for (unsigned char b : random) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  // 16 random bytes give 32 hex digits, of which the first 31 are kept.
  return id.substr(0, 31);
}
}  // namespace

TPDFResources::TPDFResources(TPDFObject* parent) : TPDFObject(parent), FID(NewResourceSetID()) {}

const char* TPDFResources::KindKey(TKind kind) {
  // The kind indexes this table directly, so it must be one of the six kinds listed.
  static const char* keys[] = {"ColorSpace", "Font", "ExtGState", "Pattern", "Shading", "XObject"};
  return keys[kind];
}

// Only the input dictionary is kept; each kind's list is built from it when first asked for.
void TPDFResources::ReadProperties(TPDFDictionary& dictionary) { FDictionary = PDictionary(&dictionary); }

// Builds each kind's list once, under FLock, reading the input's sub-dictionary for that kind; any
// kind not named in the switch gets an XObject list with prefix "Im".
TPDFObjectList& TPDFResources::List(TKind kind) {
  std::lock_guard lock(FLock);
  if (!FLists[kind]) {
    std::unique_ptr<TPDFObjectList> list;
    switch (kind) {
      case rkFont: list = std::make_unique<TPDFFonts>(this); break;
      case rkExtGState: list = std::make_unique<TPDFGraphicsStateParametersList>(this); break;
      case rkColorSpace: list = std::make_unique<TPDFNamedResourceList>(this, "ColorSpace", "CS"); break;
      case rkPattern: list = std::make_unique<TPDFNamedResourceList>(this, "Pattern", "Pt"); break;
      case rkShading: list = std::make_unique<TPDFNamedResourceList>(this, "Shading", "Sh"); break;
      default: list = std::make_unique<TPDFNamedResourceList>(this, "XObject", "Im"); break;
    }
    if (FDictionary) list->Read(FDictionary->GetDictionary(KindKey(kind)));
    FLists[kind] = std::move(list);
  }
  return *FLists[kind];
}

TPDFObject* TPDFResources::Lookup(TKind kind, const std::string& name) {
  if (TPDFObject* o = List(kind).GetObject(name)) return o;
  // Looks in this set first, then up the inherited sets; the check stops a set from inheriting
  // from itself.
  return FInherited && FInherited != this ? FInherited->Lookup(kind, name) : nullptr;
}

void TPDFResources::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& dictionary) {
  TPDFObject::Write(helper, dictionary);
  // An input ProcSet is copied as read; otherwise the full set of five procedure names is written.
  if (FDictionary && FDictionary->TryGetObject("ProcSet")) {
    dictionary.Add("ProcSet", helper.CopyValue(FDictionary->TryGetObject("ProcSet")));
  } else {
    auto procSet = New<TPDFArray>();
    for (const char* p : {"PDF", "Text", "ImageB", "ImageC", "ImageI"}) procSet->AddName(p);
    dictionary.Add("ProcSet", PBase(procSet));
  }
  for (int k = 0; k < rkCount; ++k) {
    TPDFObjectList& list = List(static_cast<TKind>(k));
    if (list.GetCount() == 0) continue;
    PWriterDictionary d = helper.CreateDictionary();
    list.Write(helper, *d);
    // A list whose entries all failed to resolve writes nothing, and then its key is left out too.
    if (d->Count() > 0) dictionary.Add(KindKey(static_cast<TKind>(k)), PBase(d));
  }
  // Properties (marked content) and any other resource the input names are carried over.
  if (FDictionary)
    dictionary.AddCarried(*FDictionary, {"Type", "ProcSet", "ColorSpace", "Font", "ExtGState", "Pattern", "Shading",
                                          "XObject"});
  // A resources object is written once per save. In a save that gives up what it has written, its
  // lists (thousands of them in a long document) go now; what they named is held by the writer.
  if (helper.ReleaseStreamData()) ReleaseLists();
}

// Lists are moved out under the lock and destroyed outside it; a list referenced from anywhere
// else is left in place.
void TPDFResources::ReleaseLists() {
  std::unique_ptr<TPDFObjectList> lists[rkCount];
  {
    std::lock_guard lock(FLock);
    // A list held elsewhere too (the document's objects by number, the writer's list) stays.
    for (int k = 0; k < rkCount; ++k)
      if (FLists[k] && FLists[k]->ReferenceCount() == 0) lists[k] = std::move(FLists[k]);
  }
  for (auto& list : lists) {
    if (!list) continue;
    // The objects a list made live on in the writer and still find their document through their
    // parents: those that hung below the list now hang below the resources.
    list->Enum([&](const std::string&, TPDFObject* object) {
      // Walks up from the object's parent to this set: an object below the list, say object to
      // list to resources, is moved up to the resources; one parented elsewhere, such as the
      // repository parent for shared objects, is left alone.
      for (const TPDFObject* o = object->Parent(); o && o != this; o = o->Parent())
        if (o == list.get()) {
          object->SetParent(this);
          break;
        }
    });
    list.reset();
  }
}

void TPDFResources::Pack() {
  std::lock_guard lock(FLock);
  // The lists are dropped only while the set has at most two references; List rebuilds them from
  // FDictionary when next asked.
  if (ReferenceCount() <= 2)
    for (auto& l : FLists) l.reset();
}

// ---- stream objects and contents ----

TBytes TPDFStreamObject::DecodedData() const {
  // Decrypts then decodes through the stream's filters; a decoding error is rethrown with the
  // object number added to its message.
  if (!FStream) return {};
  try {
    return DecodeStreamData(*FStream->Dictionary(), FStream->DecryptedData());
  } catch (const EPDFException& e) {
    throw EPDFException("A PDF dokumentum " + std::to_string(FStream->Number()) +
                        ". objektumának adatfolyama nem olvasható: " + e.what());
  }
}

void TPDFPageContents::ReadContents(TPDFDictionary& page) {
  Clear();
  TPDFDocumentRepository* repo = GetRepository();
  TPDFBase* v = page.TryGetObject("Contents");
  // /Contents may be a reference to a stream or an array; each item is resolved again and any
  // non-stream is skipped.
  if (v && repo) v = repo->ResolveReference(v);
  auto add = [&](TPDFBase* item) {
    if (item && repo) item = repo->ResolveReference(item);
    if (!item || item->ObjectType() != otStream) return;
    auto content = New<TPDFPageContentItem>(this);
    content->SetStream(static_cast<TPDFStream*>(item));
    FContentList.push_back(content);
  };
  if (!v) return;
  if (v->ObjectType() == otArray) {
    for (const auto& e : static_cast<TPDFArray*>(v)->ElementList()) add(e.get());
  } else {
    add(v);
  }
}

TBytes TPDFPageContents::CommandsData() const {
  if (FReplaced) return *FReplaced;
  TBytes data;
  for (const auto& item : FContentList) {
    // A space follows each stream's commands so that an operator ending one stream and one
    // starting the next stay apart, e.g. "Tj" and "BT" give "Tj BT".
    data += item->DecodedData();
    data += ' ';
  }
  return data;
}

void TPDFPageContents::Replace(const TBytes& data) {
  FContentList.clear();
  // The streams go and the text replaces them; WriteInline then always writes the text as one new
  // stream.
  FReplaced = std::make_unique<TBytes>(data);
}

PBase TPDFPageContents::WriteInline(TPDFWriterHelper& helper) {
  PWriterDictionary d = helper.CreateDictionary();
  if (!FReplaced && FContentList.size() == 1) {
    // One stream goes over as stored: no filter is undone and redone, but it must decode.
    TPDFStream* stream = FContentList.front()->Stream();
    // The decoded data is not used: the call only makes the write fail when the stored stream
    // cannot be decoded. Length is left out because the carried stream data sets its own.
    if (CanDecode(*stream->Dictionary())) FContentList.front()->DecodedData();
    d->AddCarried(*stream->Dictionary(), {"Length"});
    d->SetStreamData(FContentList.front()->StreamData(), false, true);
    return PBase(d);
  }
  TPDFObject::Write(helper, *d);
  d->SetStreamData(CommandsData());
  return PBase(d);
}

// ---- page tree ----

void TPDFPageTreeObject::ReadProperties(TPDFDictionary& d) {
  FArtBox = d.GetRectangle("ArtBox");
  FBleedBox = d.GetRectangle("BleedBox");
  FCropBox = d.GetRectangle("CropBox");
  FMediaBox = d.GetRectangle("MediaBox");
  FTrimBox = d.GetRectangle("TrimBox");
  const double unit = ToDouble(d.GetObject("UserUnit"));
  FUserUnit = IsValidNumber(unit) ? unit : 1;
  // Some writers store the angle as a real; it is still the page's rotation.
  if (const double rotate = ToDouble(d.GetObject("Rotate")); IsValidNumber(rotate) && std::fabs(rotate) < 1e9) {
    FRotationAngle = static_cast<int>(std::lround(rotate)) % 360;
    FUseParentRotationAngle = false;
  }
  TPDFDictionary* resources = d.GetDictionary("Resources");
  if (!resources) return;
  TPDFDocumentRepositoryParent* root = RootOf(this);
  const int32_t number = ReferenceNumber(d, "Resources");
  // A resource set shared by reference stays one object for every page that names it.
  if (root && IsValidNumber(number)) {
    if (auto* known = dynamic_cast<TPDFResources*>(root->Registered(number))) {
      FResources = PResources(known);
      return;
    }
    FResources = New<TPDFResources>(root);
    FResources->Read(resources);
    root->Register(number, FResources.get());
  } else {
    // A set written inline belongs to this node alone.
    FResources = New<TPDFResources>(this);
    FResources->Read(resources);
  }
}

TPDFRectangle TPDFPageTreeObject::GetMediaBox() const {
  // Inherited from the nearest ancestor that has one; an empty rectangle when none does.
  if (!FMediaBox.IsEmpty()) return FMediaBox;
  const TPDFPageTreeObject* p = ParentNode();
  return p ? p->GetMediaBox() : TPDFRectangle{};
}

TPDFRectangle TPDFPageTreeObject::GetCropBox() const {
  if (!FCropBox.IsEmpty()) return FCropBox;
  // Own crop box, then the nearest ancestor's, then the media box.
  for (const TPDFPageTreeObject* p = ParentNode(); p; p = p->ParentNode())
    if (!p->FCropBox.IsEmpty()) return p->FCropBox;
  return GetMediaBox();
}

int TPDFPageTreeObject::GetRotationAngle() const {
  if (!FUseParentRotationAngle) return FRotationAngle;
  const TPDFPageTreeObject* p = ParentNode();
  return p ? p->GetRotationAngle() : 0;
}

TPDFResources* TPDFPageTreeObject::GetResources() const {
  if (FResources) return FResources.get();
  const TPDFPageTreeObject* p = ParentNode();
  return p ? p->GetResources() : nullptr;
}

TPDFPageTreeNode::TPDFPageTreeNode(TPDFObject* parent)
    : TPDFPageTreeObject(parent), FNodeList(New<TPDFPageTreeObjectList>(this)) {}

// Counts leaves: a node adds its own page count, any other child counts one.
size_t TPDFPageTreeNode::GetPageCount() const {
  size_t n = 0;
  for (const auto& c : FNodeList->Children()) {
    if (auto* node = dynamic_cast<TPDFPageTreeNode*>(c.get())) n += node->GetPageCount();
    else ++n;
  }
  return n;
}

TPDFPageList* TPDFPageTreeNode::Root() {
  for (TPDFObject* o = this; o; o = o->Parent())
    if (auto* list = dynamic_cast<TPDFPageList*>(o)) return list;
  return nullptr;
}

void TPDFPageTreeNode::ReadProperties(TPDFDictionary& dictionary) {
  TPDFPageTreeObject::ReadProperties(dictionary);
  int depth = 0;
  // Depth is the number of page tree ancestors: a node two levels below the page list has depth 2.
  for (TPDFPageTreeObject* p = ParentNode(); p; p = p->ParentNode()) ++depth;
  ReadKids(dictionary, depth);
}

void TPDFPageTreeNode::ReadKids(TPDFDictionary& dictionary, int depth) {
  if (depth > MaxPageTreeDepth) throw EPDFException("A PDF dokumentum oldalfája túl mély, nem olvasható.");
  TPDFPageList* root = Root();
  TPDFDocumentRepositoryParent* objects = RootOf(this);
  TPDFDocumentRepository* repo = GetRepository();
  TPDFArray* kids = dictionary.GetArray("Kids");
  if (!kids || !root || !repo) return;
  for (const auto& element : kids->ElementList()) {
    TPDFDictionary* kid = AsDictionary(repo->ResolveReference(element.get()));
    // A kid that cannot be fetched is skipped; one met before (a cycle or a repeat) too.
    if (!kid || !root->FSeen.insert(kid).second) continue;
    const std::string type = kid->GetName("Type");
    // A kid with /Kids and any type but Page is a node; a /Type /Page with /Kids is still a page,
    // and a Pages node without /Kids is skipped.
    if (kid->GetArray("Kids") && type != "Page") {
      auto node = New<TPDFPageTreeNode>(this);
      // The node joins its parent's children before Read, because its ReadProperties counts depth
      // through that parent chain.
      FNodeList->Children().emplace_back(node.get());
      node->Read(kid);
      // Nothing of the input's intermediate nodes is written; what refers to one gets the root.
      if (objects) objects->Register(kid->Number(), root);
    } else if (type != "Pages") {
      TPDFDeferredObjectInfo info;
      info.Key = "Page";
      info.RawObject = PBase(kid);
      PPage page = FNodeList->OnCreatePageNode ? PPage(FNodeList->OnCreatePageNode(this, *kid))
                                               : New<TPDFPage>(this, std::move(info));
      page->Read(kid);
      FNodeList->Children().emplace_back(page.get());
      // Pages reach the list depth first as the recursion meets them, which gives document order.
      root->AddRead(page.get());
      if (objects) objects->Register(kid->Number(), page.get());
    }
  }
}

TPDFPageList::TPDFPageList(TPDFObject* parent) : TPDFPageTreeNode(parent) {}

// FSeen is cleared too, so reading again starts with no dictionary marked as seen.
void TPDFPageList::Clear() {
  FItems.clear();
  FDictionary.clear();
  FNodeList->Children().clear();
  FSeen.clear();
}

void TPDFPageList::ReadProperties(TPDFDictionary& dictionary) {
  Clear();
  // The root dictionary is marked first, so a kid pointing back at the root is skipped.
  FSeen.insert(&dictionary);
  if (!dictionary.GetArray("Kids") && dictionary.GetName("Type") != "Pages") {
    // The catalog names a page in place of a page tree: that page alone is the document.
    TPDFPageTreeObject::ReadProperties(dictionary);
    // Cleared so that the page, which reads the same dictionary, keeps its boxes, rotation and
    // resources as its own rather than inheriting them from the list.
    FArtBox = FBleedBox = FTrimBox = FCropBox = FMediaBox = {};
    FResources = PResources();
    FUseParentRotationAngle = true;
    FRotationAngle = 0;
    TPDFDeferredObjectInfo info;
    info.Key = "Page";
    info.RawObject = PBase(&dictionary);
    auto page = New<TPDFPage>(this, std::move(info));
    page->Read(&dictionary);
    FNodeList->Children().emplace_back(page.get());
    AddRead(page.get());
    if (TPDFDocumentRepositoryParent* objects = RootOf(this)) objects->Register(dictionary.Number(), page.get());
    return;
  }
  TPDFPageTreeNode::ReadProperties(dictionary);
}

void TPDFPageList::AddRead(TPDFPage* page) {
  FItems.emplace_back(page);
  // Pages without a valid number, such as new ones, are listed but cannot be found by number.
  if (IsValidNumber(page->Number())) FDictionary.emplace(page->Number(), page);
}

void TPDFPageList::Add(TPDFPage* page) {
  page->SetParent(this);
  FNodeList->Children().emplace_back(page);
  AddRead(page);
  LayoutChanged();
}

int TPDFPageList::IndexOf(const TPDFPage* page) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == page) return static_cast<int>(i);
  return -1;
}

TPDFPage* TPDFPageList::PageForNumber(int32_t number) const {
  auto it = FDictionary.find(number);
  return it == FDictionary.end() ? nullptr : it->second;
}

void TPDFPageList::Delete(size_t index) {
  // at() throws for an index out of range; the local PPage keeps the page alive while the callback
  // runs and its entries are erased.
  PPage page = FItems.at(index);
  PerformOperation([&] {
    if (OnPageDeleting) OnPageDeleting(page.get());
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto it = FDictionary.begin(); it != FDictionary.end();)
      it = it->second == page.get() ? FDictionary.erase(it) : std::next(it);
    if (auto* node = dynamic_cast<TPDFPageTreeNode*>(page->Parent())) {
      auto& children = node->NodeList().Children();
      children.erase(std::remove_if(children.begin(), children.end(),
                                    [&](const PObject& c) { return c.get() == page.get(); }),
                     children.end());
    }
  });
}

void TPDFPageList::Move(int currentIndex, int newIndex) {
  if (FItems.empty()) return;
  currentIndex = std::max(currentIndex, 0);
  // A negative current index becomes 0 and the target is clamped into range: with five pages,
  // Move(0, 10) moves the first page last, and Move(4, 10) does nothing. Only the page order
  // changes, not the tree nodes' children.
  newIndex = std::clamp(newIndex, 0, static_cast<int>(FItems.size()) - 1);
  if (currentIndex >= static_cast<int>(FItems.size()) || currentIndex == newIndex) return;
  PPage page = FItems[currentIndex];
  FItems.erase(FItems.begin() + currentIndex);
  FItems.insert(FItems.begin() + newIndex, page);
  LayoutChanged();
}

void TPDFPageList::Move(const std::vector<int>& indexes, int newIndex) {
  if (indexes.empty()) return;
  const int countBefore = static_cast<int>(FItems.size());
  std::vector<PPage> moved;
  for (int i : indexes)
    if (i >= 0 && i < countBefore) moved.push_back(FItems[i]);
  std::vector<PPage> rest;
  for (const auto& p : FItems)
    if (std::find_if(moved.begin(), moved.end(), [&](const PPage& m) { return m.get() == p.get(); }) == moved.end())
      rest.push_back(p);
  // The target is a position among the pages that stay: with five pages, moving {0, 1} to 2 gives
  // rest [2, 3, 4], inserts at 2, and yields [2, 3, 0, 1, 4]; a target at or past the last index
  // appends. Out-of-range indexes are ignored.
  const size_t at = newIndex < countBefore - 1 ? static_cast<size_t>(std::clamp(newIndex, 0, static_cast<int>(rest.size())))
                                               : rest.size();
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
  FItems = std::move(rest);
  LayoutChanged();
}

// The tree is written flat: every page is a direct kid of this list, and /Count is the number of
// pages.
void TPDFPageList::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& d) {
  TPDFObject::Write(helper, d);
  d.AddRectangle("MediaBox", FMediaBox, true);
  if (!FCropBox.IsEmpty() && Differs(FCropBox, FMediaBox)) d.AddRectangle("CropBox", FCropBox, false);
  if (GetRotationAngle() != 0) d.Add("Rotate", int64_t{GetRotationAngle()});
  if (!FItems.empty()) {
    auto kids = helper.CreateArray();
    for (const auto& page : FItems) kids->AddReference(page.get());
    d.Add("Kids", PBase(kids));
  }
  d.Add("Count", static_cast<int64_t>(FItems.size()));
}

// ---- page and page data ----

TPDFPage::TPDFPage(TPDFObject* parent, TPDFDeferredObjectInfo info)
    : TPDFPageTreeObject(parent), FDeferredData(New<TPDFDeferredObject>(this, std::move(info))) {}

// A new page gets its page data at once, as a fixed deferred object, so Pack never drops it.
TPDFPage::TPDFPage(TPDFObject* parent, const TPDFRectangle& mediaBox, const TPDFRectangle& cropBox, int rotationAngle)
    : TPDFPageTreeObject(parent) {
  FMediaBox = mediaBox;
  FCropBox = cropBox;
  SetRotationAngle(rotationAngle);
  auto data = New<TPDFPageData>(this);
  FDeferredData = New<TPDFDeferredObject>(this, data.get());
}

TPDFPage::~TPDFPage() = default;

void TPDFPage::ReadProperties(TPDFDictionary& d) {
  TPDFPageTreeObject::ReadProperties(d);
  FDictionary = PDictionary(&d);
  StringEntry(d, "LastModified", FLastModified);
  const double duration = ToDouble(d.GetObject("Dur"));
  // A missing or invalid /Dur becomes -1, which Write leaves out; /StructParents and /PZ count
  // only when they are integers.
  FDisplayDuration = IsValidNumber(duration) ? duration : -1;
  const TPDFBase* sp = d.GetObject("StructParents");
  FStructParents = sp && sp->ObjectType() == otInteger ? static_cast<const TPDFInteger*>(sp)->Value() : NoNumber;
  const TPDFBase* pz = d.GetObject("PZ");
  FPreferredZoomFactor = pz && pz->ObjectType() == otInteger ? static_cast<const TPDFInteger*>(pz)->Value() : NoNumber;
  StringEntry(d, "ID", FPageID);
}

TPDFPageData* TPDFPage::Data() {
  std::lock_guard lock(FLock);
  // Resolution, under the page's lock, goes through the factory class "Page", which reads
  // TPDFPageData from the page's own dictionary.
  return dynamic_cast<TPDFPageData*>(FDeferredData->GetResolvedObject());
}

void TPDFPage::Pack() {
  std::lock_guard lock(FLock);
  // The callback runs before the data is released; Data rebuilds it from the raw dictionary when
  // next asked.
  if (OnPack) OnPack(this);
  FDeferredData->ReleaseResolved();
  if (FResources) FResources->Pack();
}

void TPDFPage::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& d) {
  TPDFObject::Write(helper, d);
  IPDFWriterContext* context = helper.Context();
  auto* root = dynamic_cast<TPDFPageList*>(ParentNode());
  for (TPDFPageTreeObject* p = ParentNode(); p && !root; p = p->ParentNode()) root = dynamic_cast<TPDFPageList*>(p);
  const TPDFRectangle media = GetMediaBox(), crop = GetCropBox();
  // When a whole document is written, only what differs from the root list is written and /Parent
  // names it; otherwise the page writes its boxes and rotation in full.
  if (!context || context->IsDocumentWriting()) {
    // Only what the flat tree's root does not already give the page.
    const TPDFRectangle rootMedia = root ? root->GetMediaBox() : TPDFRectangle{};
    if (!media.IsEmpty() && Differs(media, rootMedia)) d.AddRectangle("MediaBox", media, false);
    TPDFRectangle inheritedCrop = media;
    // The root's crop box counts as inherited only when it differs from the root's media box;
    // otherwise the page's own media box is the baseline.
    if (root && !root->GetCropBox().IsEmpty() && Differs(root->GetCropBox(), rootMedia)) inheritedCrop = root->GetCropBox();
    if (!crop.IsEmpty() && Differs(crop, inheritedCrop)) d.AddRectangle("CropBox", crop, false);
    if (GetRotationAngle() != (root ? root->GetRotationAngle() : 0)) d.Add("Rotate", int64_t{GetRotationAngle()});
    if (root) d.AddReference("Parent", static_cast<TPDFObject*>(root));
  } else {
    d.AddRectangle("MediaBox", media, true);
    if (!crop.IsEmpty() && Differs(crop, media)) d.AddRectangle("CropBox", crop, false);
    if (GetRotationAngle() != 0) d.Add("Rotate", int64_t{GetRotationAngle()});
  }
  if (!FLastModified.empty()) d.AddString("LastModified", FLastModified);
  if (!FBleedBox.IsEmpty() && Differs(FBleedBox, crop)) d.AddRectangle("BleedBox", FBleedBox, false);
  if (!FTrimBox.IsEmpty() && Differs(FTrimBox, crop)) d.AddRectangle("TrimBox", FTrimBox, false);
  if (!FArtBox.IsEmpty() && Differs(FArtBox, crop)) d.AddRectangle("ArtBox", FArtBox, false);
  if (FDisplayDuration != -1) d.AddReal("Dur", FDisplayDuration);
  if (TPDFResources* resources = GetResources()) d.AddReference("Resources", static_cast<TPDFObject*>(resources));
  // StructParents 0 is a key into the structure parent tree like any other.
  if (IsValidNumber(static_cast<double>(FStructParents))) d.Add("StructParents", FStructParents);
  if (IsValidNumber(static_cast<double>(FPreferredZoomFactor))) d.Add("PZ", FPreferredZoomFactor);
  if (!FPageID.empty()) d.AddString("ID", FPageID);
  if (FUserUnit != 1) d.AddReal("UserUnit", FUserUnit);
  // The page data adds /Contents, which is why the carried keys below skip it.
  if (TPDFPageData* data = Data()) data->Write(helper, d);
  if (FDictionary)
    d.AddCarried(*FDictionary, {"Type", "Parent", "MediaBox", "CropBox", "Rotate", "Resources", "Contents", "BleedBox",
                                "TrimBox", "ArtBox", "Dur", "LastModified", "StructParents", "PZ", "ID", "UserUnit"});
}

TPDFPageContents& TPDFPageData::Contents() {
  // Made on first use, whether or not any contents were read.
  if (!FContents) FContents = New<TPDFPageContents>(this);
  return *FContents;
}

void TPDFPageData::ReadProperties(TPDFDictionary& d) {
  FDictionary = PDictionary(&d);
  // Reads the contents from the page dictionary itself.
  Contents().ReadContents(d);
}

void TPDFPageData::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& d) {
  TPDFObject::Write(helper, d);
  if (!Contents().IsEmpty()) d.AddReference("Contents", static_cast<TPDFObject*>(FContents.get()));
  // Group and Annots are carried over by the page with the rest of its dictionary: the annotation
  // and form layer is not modelled here.
}

// ---- information ----

const char* TPDFDocumentInformation::FieldKey(TField field) {
  static const char* keys[] = {"Author", "Creator", "Keywords", "Producer", "Subject", "Title"};
  return keys[field];
}

void TPDFDocumentInformation::ReadProperties(TPDFDictionary& d) {
  FDictionary = PDictionary(&d);
  // The raw bytes are kept next to the decoded text, so an unchanged field is written back byte
  // for byte.
  for (int f = 0; f < fCount; ++f) {
    FRaw[f].clear();
    StringEntry(d, FieldKey(static_cast<TField>(f)), FRaw[f]);
    FTexts[f] = BytesToTextString(FRaw[f]);
  }
  FCreationDateRaw.clear();
  StringEntry(d, "CreationDate", FCreationDateRaw);
  FCreationDate = {};
  FCreationDate.Year = 0;
  // Year 0 means no creation date, both when none was read and when it could not be parsed; a
  // /ModDate that fails to parse keeps the previous value.
  if (!FCreationDateRaw.empty() && !ParseDate(FCreationDateRaw, FCreationDate)) FCreationDate.Year = 0;
  TPDFDateTime mod;
  if (d.GetDate("ModDate", mod)) FModificationDate = mod;
}

void TPDFDocumentInformation::Set(TField field, const std::u16string& value) {
  if (FTexts[field] == value) return;
  FTexts[field] = value;
  // Clearing the raw bytes makes Write encode the new text instead.
  FRaw[field].clear();
  DataChanged();
}

void TPDFDocumentInformation::Write(TPDFWriterHelper&, TPDFWriterDictionary& d) {
  for (int f = 0; f < fCount; ++f) {
    // Each field is written, an empty one as an empty string.
    const TBytes bytes = FRaw[f].empty() ? TextStringToBytes(FTexts[f]) : FRaw[f];
    d.AddString(FieldKey(static_cast<TField>(f)), bytes);
  }
  // The document was created when it was created, not when it was protected.
  if (!FCreationDateRaw.empty()) d.AddString("CreationDate", FCreationDateRaw);
  else if (FModificationDate.Year) d.AddDate("CreationDate", FModificationDate);
  if (FModificationDate.Year) d.AddDate("ModDate", FModificationDate);
  // Custom keys, and a field of an unusual kind, as read (what was written above stays).
  if (FDictionary) d.AddCarried(*FDictionary, {"ModDate"});
}

// ---- metadata ----

namespace {

std::string XmlText(const std::u16string& text) {
  std::string out;
  // Converts to UTF-8 and escapes markup characters: "A&B" becomes "A&amp;B"; control bytes other
  // than tab, LF and CR are dropped, while the bytes of multibyte characters pass.
  for (char c : Utf16ToUtf8(text)) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') continue;  // not allowed in XML 1.0
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmpDate(const TPDFDateTime& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                d.Second);
  std::string out = text;
  // No offset writes local time with no zone; offset 0 writes "Z", and -90 minutes writes
  // "-01:30".
  if (d.HasOffset) {
    if (d.OffsetMinutes == 0) {
      out += 'Z';
    } else {
      const int m = std::abs(d.OffsetMinutes);
      std::snprintf(text, sizeof text, "%c%02d:%02d", d.OffsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
      out += text;
    }
  }
  return out;
}

}  // namespace

void TPDFMetadata::ReadStream(TPDFStream& stream, bool) {
  Clear();
  try {
    // A stream that cannot be decoded leaves an empty packet instead of failing the read.
    FInputPacket = DecodeStreamData(*stream.Dictionary(), stream.DecryptedData());
  } catch (const EPDFException&) {
    FInputPacket.clear();  // the packet is rebuilt on saving anyway
  }
}

// The packet is built anew from the information fields only; fields that are empty and a creation
// or modification date with year 0 are left out, and dc:format is always written.
void TPDFMetadata::Update(const TPDFDocumentInformation& info) {
  using F = TPDFDocumentInformation;
  std::string x = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 5.5.0\">\r\n";
  x += "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n";
  x += "    <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\r\n";
  auto element = [&](const char* name, const std::string& value) {
    x += std::string("      <") + name + ">" + value + "</" + name + ">\r\n";
  };
  auto list = [&](const char* name, const char* kind, const std::u16string& value, bool lang) {
    x += std::string("      <") + name + ">\r\n        <rdf:" + kind + ">\r\n          <rdf:li" +
         (lang ? " xml:lang=\"x-default\"" : "") + ">" + XmlText(value) + "</rdf:li>\r\n        </rdf:" + kind +
         ">\r\n      </" + name + ">\r\n";
  };
  if (info.CreationDate().Year) element("xmp:CreateDate", XmpDate(info.CreationDate()));
  if (!info.Get(F::fApplication).empty()) element("xmp:CreatorTool", XmlText(info.Get(F::fApplication)));
  if (info.ModificationDate().Year) element("xmp:ModifyDate", XmpDate(info.ModificationDate()));
  if (!info.Get(F::fProducer).empty()) element("pdf:Producer", XmlText(info.Get(F::fProducer)));
  if (!info.Get(F::fKeywords).empty()) element("pdf:Keywords", XmlText(info.Get(F::fKeywords)));
  if (!info.Get(F::fAuthor).empty()) list("dc:creator", "Seq", info.Get(F::fAuthor), false);
  if (!info.Get(F::fSubject).empty()) list("dc:description", "Alt", info.Get(F::fSubject), true);
  if (!info.Get(F::fTitle).empty()) list("dc:title", "Alt", info.Get(F::fTitle), true);
  element("dc:format", "application/pdf");
  x += "    </rdf:Description>\r\n  </rdf:RDF>\r\n</x:xmpmeta>";
  FPacket = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n" + x + "\r\n<?xpacket end=\"w\"?>";
}

void TPDFMetadata::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& d) {
  TPDFObject::Write(helper, d);
  d.AddName("Subtype", "XML");
  // The packet is left unencrypted unless the helper's GetEncryptMetadata says otherwise.
  d.SetStreamData(FPacket, false, helper.GetEncryptMetadata());
}

// ---- names ----

void TPDFDocumentNames::Write(TPDFWriterHelper&, TPDFWriterDictionary& d) {
  // Dests and EmbeddedFiles, and JavaScript, templates and the rest with them, as read.
  if (FDictionary) d.AddCarried(*FDictionary, {"Type"});
}

// ---- catalog ----

void RegisterSkeletonClasses() {
  // A plain static: the library must not need the dynamic loader's thread-local storage.
  static const bool registered = [] {
    // The function-local static makes registration run once, however many catalogs are built.
    auto& f = TPDFObjectFactory::Instance();
    f.RegisterClass("Catalog", [](TPDFObject* p) -> TPDFObject* {
      auto* root = RootOf(p);
      return root ? new TPDFCatalog(root) : nullptr;
    });
    f.RegisterClass("Info", [](TPDFObject* p) -> TPDFObject* { return new TPDFDocumentInformation(p); });
    // "Page" builds page data, not a page: pages come from ReadKids, and their deferred data
    // resolves to this.
    f.RegisterClass("Page", [](TPDFObject* p) -> TPDFObject* { return new TPDFPageData(p); });
    f.RegisterClass("Contents", [](TPDFObject* p) -> TPDFObject* { return new TPDFPageContents(p); });
    f.RegisterClass("Pages", [](TPDFObject* p) -> TPDFObject* { return new TPDFPageList(p); });
    f.RegisterClass("Resources", [](TPDFObject* p) -> TPDFObject* { return new TPDFResources(p); });
    f.RegisterClass("Font", [](TPDFObject* p) -> TPDFObject* { return new TPDFFonts(p); });
    f.RegisterClass("ExtGState", [](TPDFObject* p) -> TPDFObject* { return new TPDFGraphicsStateParametersList(p); });
    return true;
  }();
  (void)registered;
}

TPDFCatalog::TPDFCatalog(TPDFDocumentRepositoryParent* parent)
    : TPDFObject(parent),
      FMetadata(New<TPDFMetadata>(this)),
      FNames(New<TPDFDocumentNames>(this)),
      FPages(New<TPDFPageList>(this)) {
  RegisterSkeletonClasses();
}

void TPDFCatalog::ReadProperties(TPDFDictionary& d) {
  FDictionary = PDictionary(&d);
  auto* objects = RootOf(this);
  TPDFDictionary* pages = d.GetDictionary("Pages");
  // A catalog without a /Pages dictionary aborts the read.
  if (!pages) RaiseAbort();
  // The page list is read with changes locked, so the layout change is signalled once after the
  // whole tree is in.
  LockChanges([&] {
    FPages->Read(pages);
    return true;
  });
  if (objects) objects->Register(pages->Number(), FPages.get());
  if (TPDFStream* metadata = d.GetStream("Metadata")) {
    FMetadata->ReadStream(*metadata, true);
    // Metadata is registered only when /Metadata is a reference, so it can be shared by number.
    if (objects && IsValidNumber(ReferenceNumber(d, "Metadata")))
      objects->Register(ReferenceNumber(d, "Metadata"), FMetadata.get());
  }
  if (TPDFDictionary* names = d.GetDictionary("Names")) FNames->Read(names);
}

bool TPDFCatalog::IsSigned() const {
  const TPDFDictionary* form = GetAcroForm();
  // Bit 1 of /SigFlags is the standard's flag that signature fields exist.
  return form && (form->GetInteger("SigFlags", 0) & 1);
}

void TPDFCatalog::LockChanges(const std::function<bool()>& change) {
  BeginUpdate();
  bool committed = false;
  try {
    committed = change();
  } catch (...) {
    // FLockCount is lowered on the throwing path as well as the normal one; LayoutChanged runs
    // only when the change returns true.
    --FLockCount;
    throw;
  }
  --FLockCount;
  if (committed) LayoutChanged();
}

void TPDFCatalog::Write(TPDFWriterHelper& helper, TPDFWriterDictionary& d) {
  TPDFObject::Write(helper, d);
  d.AddReference("Pages", static_cast<TPDFObject*>(FPages.get()));
  // Input outlines are copied; otherwise a new empty outline dictionary with /Count 0 is
  // referenced.
  if (FDictionary && FDictionary->TryGetObject("Outlines")) {
    d.Add("Outlines", helper.CopyValue(FDictionary->TryGetObject("Outlines")));
  } else {
    auto outlines = New<TPDFDictionary>();
    outlines->AddName("Type", "Outlines");
    outlines->Add("Count", int64_t{0});
    d.AddReference("Outlines", PBase(outlines));
  }
  d.AddReference("Metadata", static_cast<TPDFObject*>(FMetadata.get()));
  d.AddInline("Names", FNames.get());
  if (FDictionary) {
    if (TPDFBase* action = FDictionary->TryGetObject("OpenAction")) d.Add("OpenAction", helper.CopyValue(action));
    // A form without fields is nothing to fill in, unless it is an XFA form.
    if (TPDFDictionary* form = GetAcroForm()) {
      const TPDFArray* fields = form->GetArray("Fields");
      // A form with no fields and no XFA is dropped entirely, since AcroForm is also excluded from
      // the carried keys.
      if ((fields && fields->Count() > 0) || form->TryGetObject("XFA"))
        d.Add("AcroForm", helper.CopyValue(FDictionary->TryGetObject("AcroForm")));
    }
    d.AddCarried(*FDictionary, {"Type", "Pages", "Outlines", "Metadata", "Names", "OpenAction", "AcroForm"});
  }
}

}  // namespace lockwen::pdf
