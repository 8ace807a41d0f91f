// The structure of a PDF file held in memory and the repository that resolves its objects by number.
//
// TPDFDocumentParser reads the header, the chain of cross-reference sections (classic tables,
// cross-reference streams and the hidden streams of hybrid files) and the trailers; when they cannot
// be read it recovers from one index of object headers built in a single pass over the file.
// TPDFDocumentRepository loads each object on first access: from its offset, from an object stream,
// or, when the offset is wrong, from where the header index found it.
#pragma once

#include <memory>
#include <set>
#include <unordered_map>

#include "lockwen/pdf/pdffilters.h"
#include "lockwen/pdf/pdfinput.h"
#include "lockwen/pdf/pdfparser.h"

namespace lockwen::pdf {

struct TXRefEntry {
  enum TKind : uint8_t { Free, InUse, Compressed } Kind = Free;
  int64_t Offset = 0;      // InUse: byte offset as written
  int32_t Generation = 0;
  int32_t StreamNumber = 0;  // Compressed: the object stream
  int32_t Index = 0;         // Compressed: position inside it
};

class TPDFDocumentRepository : public TPDFCustomRepository {
 public:
  explicit TPDFDocumentRepository(TBytes data);
  explicit TPDFDocumentRepository(TPDFInputData input);
  ~TPDFDocumentRepository() override;

  // Reads the structure; throws EPDFException when the file is no readable PDF even after recovery.
  void Load();

  TPDFVersion Version() const { return FVersion; }
  TPDFDictionary* Trailer() const { return FTrailer.get(); }
  bool Recovered() const { return FRecovered; }
  const std::map<int32_t, TXRefEntry>& Entries() const { return FEntries; }
  std::string_view FileData() const { return FData; }
  // The file's pages read so far go back to the system (see TPDFInputData); parsed objects stay.
  void ReleaseInputPages();

  // From now on strings and streams are decrypted (the encryption dictionary itself never is).
  void SetEncryption(IEncryptionInfo* info, int32_t encryptObjectNumber);
  IEncryptionInfo* Encryption() const { return FEncryption; }

  // A stream's data decrypted and decoded through its filters.
  TBytes DecodedData(const TPDFStream& stream, size_t limit = DefaultDecodeLimit);
  // The stream's data decrypted only (still filtered).
  TBytes DecryptedData(const TPDFStream& stream);
  // The pages of the page tree, in order; cycles and repeated nodes end the walk there.
  std::vector<TPDFDictionary*> Pages();

 protected:
  TPDFBase* FetchObject(int32_t number) override;

 private:
  struct TObjectStream;
  void ReadChain(int64_t startxref);
  bool ReadSection(int64_t offset, PDictionary& trailer, std::set<int64_t>& visited);
  bool ReadTable(size_t at, PDictionary& trailer, bool fromHybrid);
  bool ReadXRefStream(int64_t offset, PDictionary& trailer, bool replaceFree);
  void Recover();
  void BuildHeaderIndex();
  void AddEntry(int32_t number, const TXRefEntry& entry, bool replaceFree = false);
  PBase LoadAt(size_t offset, int32_t number);
  PBase LoadCompressed(const TXRefEntry& entry, int32_t number);
  bool HeaderAt(size_t offset, int32_t number) ;
  void MergeTrailer(TPDFDictionary* older);

  TPDFInputData FInput;
  std::string_view FData;  // FInput's bytes
  // The part of the input read since its pages were last given back.
  size_t FTouchedLow = SIZE_MAX, FTouchedHigh = 0;
  void Touched(size_t from, size_t to);
  size_t FHeader = 0;
  TPDFVersion FVersion = TPDFVersion::v1_7;
  PDictionary FTrailer;
  bool FRecovered = false;
  std::map<int32_t, TXRefEntry> FEntries;
  bool FIndexBuilt = false;
  std::unordered_map<int32_t, size_t> FHeaderIndex;  // number -> offset of its last header
  std::set<int32_t> FLoading;
  std::unordered_map<int32_t, std::unique_ptr<TObjectStream>> FObjectStreams;
  IEncryptionInfo* FEncryption = nullptr;
  int32_t FEncryptNumber = NoNumber;
};

}  // namespace lockwen::pdf
