/*
 * Writes a document in one pass. Indirect objects are written in order from a list that grows as
 * each object registers what it references, and each offset is recorded. A classic cross-reference
 * table, trailer and startxref follow. The document writer supplies the header, root objects,
 * trailer entries and progress through overrides, and encrypts through the handler its holder base
 * creates first. The cloning context copies pages by writing each reachable source object with the
 * same helpers, parsing the bytes back into the target repository under new numbers, and then
 * placing the new pages.
 */
#include "lockwen/pdf/pdfwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "lockwen/pdf/pdfdocument.h"
#include "lockwen/pdf/pdfparser.h"
#include "lockwen/pdf/pdfrepository.h"

namespace lockwen::pdf {

namespace {
// Cross-reference offsets are written as ten digits and read as 32-bit values by many readers.
void CheckOffset(int64_t offset) {
  // Offsets are checked before they are recorded, so an over-large file stops with an exception
  // instead of writing a wrong table.
  if (offset > std::numeric_limits<int32_t>::max())
    throw EPDFException("A titkosított PDF dokumentum nagyobb lenne 2 GiB-nál, ezt nem lehet kiírni.");
}
}  // namespace

// ---- custom writer ----

TPDFDocumentCustomWriter::TPDFDocumentCustomWriter(IEncryptionInfo* encryption, TPDFDocumentRepositoryParent* objects)
    : TPDFWriter(encryption), FContext(FWriteObjectList), FHelper(&FContext, encryption, objects) {
  FObjectsOffsets.reserve(1024);
}

void TPDFDocumentCustomWriter::WriteFile() {
  WriteBytes(GetHeader());
  WriteLineFeed();
  // A comment line of bytes above 127 right after the header marks the file as binary.
  WriteBytes("%\xE2\xE3\xCF\xD3");
  WriteLineFeed();

  // Both lists are cleared, so each call numbers objects from 1 again.
  FObjectsOffsets.clear();
  FWriteObjectList.Clear();
  RegisterIndirectObjects();
  // The list grows while objects are written: building one registers what it refers to.
  for (size_t i = 0; i < FWriteObjectList.GetCount(); ++i) {
    PBase value = FWriteObjectList.Item(i)->WriteInline(FHelper);
    CheckOffset(Position());
    // List index i is object i+1, so FObjectsOffsets[i] becomes the table entry for object i+1.
    FObjectsOffsets.push_back(Position());
    BeginWriteObject(static_cast<int32_t>(i + 1));
    if (value) value->Write(*this);
    else WriteBytes("null");
    EndWriteObject();
    WriteLineFeed();
    // With a sink the output leaves in pieces: a file of large images is never held whole.
    if (Data().size() >= (size_t{64} << 10)) Flush();
    UpdateProgress(i + 1);
  }

  const int64_t xref = Position();
  CheckOffset(xref);
  WriteBytes("xref");
  WriteLineFeed();
  // One subsection from object 0. The count includes the free entry 0, so it is the object count +
  // 1.
  WriteBytes("0 " + std::to_string(FObjectsOffsets.size() + 1));
  WriteLineFeed();
  WriteBytes("0000000000 65535 f");
  WriteLineFeed();
  char entry[24];
  for (const int64_t offset : FObjectsOffsets) {
    // An entry is 10 digits, a space, the generation 00000, a space and n, which is 18 characters.
    // Offsets up to the int32 limit have at most 10 digits, so the buffer never cuts them.
    std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(offset));
    WriteBytes(entry);
    WriteLineFeed();
  }
  TPDFDictionary trailer;
  // Size matches the subsection count: objects plus the free entry 0.
  trailer.Add("Size", static_cast<int64_t>(FObjectsOffsets.size() + 1));
  FillTrailer(trailer);
  WriteBytes("trailer");
  WriteLineFeed();
  trailer.Write(*this);
  WriteLineFeed();
  WriteBytes("startxref");
  WriteLineFeed();
  WriteInteger(xref);
  WriteLineFeed();
  WriteBytes("%%EOF");
  Flush();
}

// ---- document writer ----

detail::TWriterEncryptionHolder::TWriterEncryptionHolder(TPDFDocument& document)
    : FID(document.NewWriteID()), FOwnedEncryption(document.CreateEncryptionInfo(FID)) {}

// Base classes are built in declaration order, so the holder's handler exists before its pointer
// reaches the custom writer.
TPDFDocumentWriter::TPDFDocumentWriter(TPDFDocument& document, TProgress onProgress)
    : detail::TWriterEncryptionHolder(document),
      TPDFDocumentCustomWriter(FOwnedEncryption.get(), &document.Objects()),
      FDocument(document),
      FOnProgress(std::move(onProgress)) {
  // The encryption dictionary is written as an indirect object. FEncryption stays null when the
  // document has no handler, and the trailer then gets no Encrypt.
  if (FOwnedEncryption) FEncryption = FHelper.CreateIndirectObject(PBase(FOwnedEncryption->EncryptDictionary()));
}

std::string TPDFDocumentWriter::GetHeader() { return "%PDF-" + VersionToText(FDocument.WriteVersion()); }

// Only these roots are registered directly. Everything else enters the write list when these
// objects are written.
void TPDFDocumentWriter::RegisterIndirectObjects() {
  FContext.RegisterObject(&FDocument.Information());
  FContext.RegisterObject(&FDocument.Catalog());
  if (FEncryption) FContext.RegisterObject(FEncryption);
}

void TPDFDocumentWriter::FillTrailer(TPDFDictionary& trailer) {
  trailer.AddReference("Info", FContext.RegisterObject(&FDocument.Information()));
  trailer.AddReference("Root", FContext.RegisterObject(&FDocument.Catalog()));
  if (FEncryption) trailer.AddReference("Encrypt", FContext.RegisterObject(FEncryption));
  auto ids = New<TPDFArray>();
  // The two parts of the write ID become the trailer's ID array.
  ids->Add(PBase(new TPDFBytes(FID[0], true)));
  ids->Add(PBase(new TPDFBytes(FID[1], true)));
  trailer.Add("ID", PBase(ids));
}

void TPDFDocumentWriter::UpdateProgress(size_t n) {
  if (!FOnProgress) return;
  // The write list is still growing, so the repository size keeps the percentage from overshooting
  // early. For example, 50 of 200 gives 25.
  const size_t total = std::max(FWriteObjectList.GetCount(), FDocument.Repository().Entries().size());
  const int percent = total ? static_cast<int>(std::lround(static_cast<double>(n) * 100.0 / static_cast<double>(total))) : 100;
  // The percentage reported never goes down, even when total grows between calls.
  FCurrentProgress = std::max(FCurrentProgress, percent);
  FOnProgress(FDocument, FCurrentProgress);
}

void TPDFDocumentWriter::Write(bool deleteEmbeddedSignatures, TSink sink, bool releaseStreamData) {
  // The sink must be set before WriteFile, whose Flush calls send each piece to it.
  SetSink(std::move(sink));
  FHelper.SetReleaseStreamData(releaseStreamData);
  Write(deleteEmbeddedSignatures);
}

TBytes TPDFDocumentWriter::Write(bool) {
  // Signature fields are not removed here: the front end refuses a signed document unless asked to
  // drop its signatures, and a rewritten file breaks every signature anyway.
  WriteFile();
  return TakeData();
}

// ---- cloning ----

TPDFCloningContext::TPDFCloningContext(TPDFDocument& target, TPDFDocument& source)
    : FTarget(target), FSource(source), FWriterHelper(this, nullptr, &source.Objects()) {
  // Cloning starts with room for 1024 objects.
  FSourceObjectToCloneList.reserve(1024);
}

bool TPDFCloningContext::IsShared(TPDFObject* object) const {
  // Only objects that already live in the target's repository can be shared.
  if (&FTarget.Repository() != &FSource.Repository() || !IsValidNumber(object->Number())) return false;
  auto* carried = dynamic_cast<TPDFCarriedObject*>(object);
  if (!carried || carried->Value()->ObjectType() != otStream) return false;
  const std::string subtype = static_cast<TPDFStream*>(carried->Value())->Dictionary()->GetName("Subtype");
  return std::find(FSharedTypes.begin(), FSharedTypes.end(), subtype) != FSharedTypes.end();
}

// Lookup order: a copy from an earlier CloneObject call, then a number assigned in this round,
// then exclusions, then sharing, and only then a new number. For example, with FStartObjectNumber
// 40 the first queued object gets 41 and the next 42.
int32_t TPDFCloningContext::RegisterObject(TPDFObject* object) {
  if (!object) return 0;
  if (auto it = FClonedObjects.find(object); it != FClonedObjects.end()) return it->second;
  if (auto it = FSourceObjectToCloneNumberMap.find(object); it != FSourceObjectToCloneNumberMap.end())
    return it->second;
  // The source's own document structure stays behind; a link to a page not copied leads nowhere.
  if (dynamic_cast<TPDFCatalog*>(object) || dynamic_cast<TPDFPageList*>(object) ||
      dynamic_cast<TPDFDocumentInformation*>(object) || dynamic_cast<TPDFMetadata*>(object))
    return 0;
  // FCopiedPages is filled before cloning starts, so references between pages copied together keep
  // working.
  if (dynamic_cast<TPDFPage*>(object) && !FCopiedPages.count(object)) return 0;
  if (IsShared(object)) return object->Number();
  FSourceObjectToCloneList.emplace_back(object);
  const int32_t n = FStartObjectNumber + static_cast<int32_t>(FSourceObjectToCloneList.size());
  FSourceObjectToCloneNumberMap.emplace(object, n);
  return n;
}

void TPDFCloningContext::AddResourceReference(TPDFDictionary& dictionary, TPDFObject* object, const std::string& key,
                                              const std::string& resourceType) {
  std::string name = key;
  // A name missing from the matching map stays as it is.
  if (resourceType == "Font") name = GetFontName(key);
  else if (resourceType == "ColorSpace") name = GetColorSpaceName(key);
  else if (resourceType == "Pattern") name = GetPatternName(key);
  else if (resourceType == "Shading") name = GetShadingName(key);
  else if (resourceType == "ExtGState") name = GetGraphicsStateParametersName(key);
  TPDFWritingContext::AddResourceReference(dictionary, object, name, resourceType);
}

int32_t TPDFCloningContext::CloneObject(TPDFObject* object) {
  TPDFDocumentRepository& repo = FTarget.Repository();
  // New numbers start above both the highest number and the last entry's number in the target
  // repository, with 1 as the floor.
  int32_t highest = std::max(1, repo.MaxObjectNumber());
  if (!repo.Entries().empty()) highest = std::max(highest, repo.Entries().rbegin()->first);
  FStartObjectNumber = highest;
  try {
    const int32_t result = RegisterObject(object);
    // Indexed because WriteInline registers referenced objects, appending to this list while it is
    // walked.
    for (size_t i = 0; i < FSourceObjectToCloneList.size(); ++i) {
      TPDFObject* source = FSourceObjectToCloneList[i].get();
      const int32_t n = FSourceObjectToCloneNumberMap.at(source);
      PBase value = source->WriteInline(FWriterHelper);
      // Written out and parsed again, so the copy is an ordinary object of the target.
      TPDFWriter writer;
      writer.BeginWriteObject(n);
      if (value) value->Write(writer);
      else writer.WriteBytes("null");
      writer.EndWriteObject();
      const TBytes bytes = writer.TakeData();
      TPDFStructureParser parser(&repo, bytes);
      int32_t number = 0, generation = 0;
      // The bytes hold exactly one object, so it is parsed from offset 0.
      PBase copy = parser.ReadIndirectObject(0, number, generation);
      if (!copy) RaiseFormatError();
      // The copy takes the number its references were written with, in generation 0.
      copy->SetNumber(n, 0);
      repo.Add(n, copy, true);
      // Later pages that refer to this source object reuse the copy instead of cloning it again.
      FClonedObjects.emplace(source, n);
    }
    FSourceObjectToCloneList.clear();
    FSourceObjectToCloneNumberMap.clear();
    return result;
  } catch (const EPDFException&) {
  } catch (const EPDFAbortException&) {
  }
  // After an engine error the pending lists are cleared, so the next page starts a fresh round.
  FSourceObjectToCloneList.clear();
  FSourceObjectToCloneNumberMap.clear();
  return NoNumber;
}

void TPDFCloningContext::Clone(const std::vector<int>& pageIndexes, bool, int insertIndex) {
  // An empty page list leaves the target untouched.
  if (pageIndexes.empty()) return;
  TPDFPageList& target = FTarget.Catalog().Pages();
  TPDFPageList& source = FSource.Catalog().Pages();
  std::vector<TPDFPage*> pages;
  for (int i : pageIndexes)
    if (i >= 0 && static_cast<size_t>(i) < source.GetCount()) pages.push_back(source.GetPage(i));
  FCopiedPages.insert(pages.begin(), pages.end());
  std::vector<int> placed;
  for (TPDFPage* page : pages) {
    FTarget.Catalog().LockChanges([&] {
      const int32_t n = CloneObject(page);
      // Only the target dictionary under the copy's number can become a page, so a failed copy
      // yields null here.
      TPDFDictionary* d = IsValidNumber(n) && n > 0 ? FTarget.Repository().GetDictionary(n) : nullptr;
      // A page whose objects could not be copied is left out; the others still arrive.
      if (!d) return false;
      TPDFDeferredObjectInfo info;
      info.Key = "Page";
      info.RawObject = PBase(d);
      auto copy = New<TPDFPage>(&target, std::move(info));
      copy->Read(d);
      target.Add(copy.get());
      FTarget.Objects().Register(n, copy.get());
      // A new page is appended, so its index is the last one.
      placed.push_back(static_cast<int>(target.GetCount()) - 1);
      return true;
    });
  }
  if (placed.empty()) return;
  insertIndex = std::max(insertIndex, 0);
  // Placed pages move only when insertIndex lies before them. For example, a 5-page target with 2
  // copies has them at {5, 6}. Index 0 moves them to the front, while index 10 leaves them at the
  // end.
  if (insertIndex < placed.front()) target.Move(placed, insertIndex);
}

}  // namespace lockwen::pdf
