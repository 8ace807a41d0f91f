// The document writer: a full rewrite of a loaded document, every object reachable from the
// information dictionary, the catalog and the encryption dictionary numbered afresh from 1, one
// classic cross-reference table, the trailer and the end marker. And the cloning context that
// copies pages of one document into another through the same object writers.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "lockwen/pdf/pdfskeleton.h"

namespace lockwen::pdf {

class TPDFDocument;

// The security handler a save encrypts with, and the encryption dictionary it writes.
class TPDFWriterEncryption : public IEncryptionInfo {
 public:
  virtual PDictionary EncryptDictionary() const = 0;
};

class TPDFDocumentCustomWriter : public TPDFWriter {
 public:
  TPDFDocumentCustomWriter(IEncryptionInfo* encryption, TPDFDocumentRepositoryParent* objects);

 protected:
  virtual std::string GetHeader() = 0;
  virtual bool UseCrossReferenceTable() { return true; }
  virtual void FillTrailer(TPDFDictionary&) {}
  virtual void RegisterIndirectObjects() {}
  virtual void UpdateProgress(size_t) {}
  // Header, objects, cross-reference table and trailer.
  void WriteFile();

  TPDFWriteObjectList FWriteObjectList;
  TPDFDocumentWritingContext FContext;
  TPDFWriterHelper FHelper;
  std::vector<int64_t> FObjectsOffsets;
};

namespace detail {
// Made before the token writer, which encrypts through it.
struct TWriterEncryptionHolder {
  explicit TWriterEncryptionHolder(TPDFDocument& document);
  std::array<TBytes, 2> FID;
  std::unique_ptr<TPDFWriterEncryption> FOwnedEncryption;
};
}  // namespace detail

class TPDFDocumentWriter : private detail::TWriterEncryptionHolder, public TPDFDocumentCustomWriter {
 public:
  using TProgress = std::function<void(TPDFDocument&, int percent)>;
  // Every refusal of the security handler comes here, before anything is written.
  TPDFDocumentWriter(TPDFDocument& document, TProgress onProgress);
  // The whole document.
  TBytes Write(bool deleteEmbeddedSignatures);
  // The whole document into the sink, piece by piece; releaseStreamData: see TPDFWriterHelper.
  void Write(bool deleteEmbeddedSignatures, TSink sink, bool releaseStreamData);

 protected:
  std::string GetHeader() override;
  void FillTrailer(TPDFDictionary& trailer) override;
  void RegisterIndirectObjects() override;
  void UpdateProgress(size_t n) override;

 private:
  TPDFDocument& FDocument;
  int FCurrentProgress = 0;
  TProgress FOnProgress;
  TPDFWriterDataObject* FEncryption = nullptr;
};

// Copies pages of a source document into a target document: object numbers from the target's free
// range, every copied object entering the target's repository as a raw indirect object.
class TPDFCloningContext : public TPDFWritingContext {
 public:
  TPDFCloningContext(TPDFDocument& target, TPDFDocument& source);
  // The listed source pages, placed from insertIndex on (below 0: at the front).
  void Clone(const std::vector<int>& pageIndexes, bool copyDocumentData, int insertIndex);

  bool IsDocumentWriting() override { return false; }
  int32_t RegisterObject(TPDFObject* object) override;
  void AddResourceReference(TPDFDictionary& dictionary, TPDFObject* object, const std::string& key,
                            const std::string& resourceType) override;
  std::string GetColorSpaceName(const std::string& name) override { return Mapped(FColorSpaceNameMap, name); }
  std::string GetFontName(const std::string& name) override { return Mapped(FFontNameMap, name); }
  std::string GetGraphicsStateParametersName(const std::string& name) override {
    return Mapped(FGraphicsStateParametersNameMap, name);
  }
  std::string GetPatternName(const std::string& name) override { return Mapped(FPatternNameMap, name); }
  std::string GetShadingName(const std::string& name) override { return Mapped(FShadingNameMap, name); }
  std::string GetXObjectName(const std::string& name) override { return Mapped(FXObjectNameMap, name); }

 private:
  using TNameMap = std::map<std::string, std::string>;
  static std::string Mapped(const TNameMap& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? name : it->second;
  }
  // The new number of the copy, or NoNumber when an engine error stopped it.
  int32_t CloneObject(TPDFObject* object);
  bool IsShared(TPDFObject* object) const;

  TPDFDocument& FTarget;
  TPDFDocument& FSource;
  std::unordered_map<TPDFObject*, int32_t> FClonedObjects;
  TNameMap FColorSpaceNameMap, FFontNameMap, FFormFieldNameMap, FGraphicsStateParametersNameMap, FPatternNameMap,
      FShadingNameMap, FXObjectNameMap, FDestinationNameMap;
  std::unordered_map<TPDFObject*, int32_t> FSourceObjectToCloneNumberMap;
  std::vector<PObject> FSourceObjectToCloneList;
  std::vector<std::string> FSharedTypes{"Image"};
  std::set<std::string> FSavedDestinationNameList;
  std::set<TPDFObject*> FCopiedPages;
  int32_t FStartObjectNumber = 1;
  TPDFWriterHelper FWriterHelper;
};

}  // namespace lockwen::pdf
