// The document front end: reads a whole PDF into memory, builds its skeleton (catalog, pages,
// information), holds the security options and saves the whole document through the writer.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lockwen/pdf/pdfinput.h"
#include "lockwen/pdf/pdfskeleton.h"

namespace lockwen::pdf {

// The settings of one encryption, as the boundary hands them over. Algorithm: 0 RC4 40-bit, 1 RC4
// 128-bit, 2 AES-256, 3 AES-128; Permissions: bit n is permission n of the boundary.
struct TPDFEncryptOptions {
  std::u16string UserPassword;
  std::u16string OwnerPassword;  // empty: the user password
  uint8_t Algorithm = 2;
  uint8_t Permissions = 0xFF;
};

inline constexpr const char* AlreadyEncryptedText = "A PDF documentum már titkosítva van!";
inline constexpr const char* NoPagesText = "A PDF dokumentumnak nincs oldala, nem készült titkosított fájl.";
inline constexpr const char* WrongPasswordText = "The password you supplied is not correct.";
inline constexpr const char* SignatureText =
    "The document has a digital signature and cannot be saved. To remove the signature and save the document, "
    "call the method again and pass True for the AAllowSignatureRemoval parameter.";

// What the next save encrypts with.
class TPDFSecurityOptions {
 public:
  TPDFSecurityOptions() { Reset(); }
  void Reset() {
    FAlgorithm = 1;
    FEnabled = false;
    FOwnerPassword.clear();
    FPermissions = 0xFF;
    FUserPassword.clear();
  }
  void Assign(const TPDFSecurityOptions& other) { *this = other; }

  uint8_t FAlgorithm;  // the values of TPDFEncryptOptions::Algorithm
  bool FEnabled;
  std::u16string FOwnerPassword;
  uint8_t FPermissions;
  std::u16string FUserPassword;
};

// For the tests: the clock and the random bytes that go into the output.
struct TPDFWriteEnvironment {
  std::function<std::time_t()> Now;
  std::function<void(unsigned char*, size_t)> Random;
};

class TPDFDocument;
class TPDFWriterEncryption;

// Page operations on a document, each within one document update.
class TPDFPages {
 public:
  explicit TPDFPages(TPDFDocument& document) : FDocument(document) {}
  void Add(TPDFDocument& source, int sourceIndex) { Insert(Count(), source, std::vector<int>{sourceIndex}); }
  void Add(TPDFDocument& source, const std::vector<int>& sourceIndexes) { Insert(Count(), source, sourceIndexes); }
  void Insert(int index, TPDFDocument& source);
  void Insert(int index, TPDFDocument& source, int sourceIndex) { Insert(index, source, std::vector<int>{sourceIndex}); }
  void Insert(int index, TPDFDocument& source, const std::vector<int>& sourceIndexes);
  void Delete(int index);
  void Move(int currentIndex, int newIndex);
  void Move(const std::vector<int>& currentIndexes, int newIndex);
  int Count() const;

 private:
  TPDFDocument& FDocument;
};

class TPDFDocument {
 public:
  explicit TPDFDocument(TPDFWriteEnvironment environment = {});
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  void LoadFromFile(const std::string& fileName);
  // The whole data, whatever a stream's position was.
  void LoadFromStream(TBytes data) { LoadFromBuffer(TPDFInputData(std::move(data)), std::string()); }
  // A document without pages, a signed one and every refusal of the security handler throw before
  // anything is written; the file is replaced only once it is complete.
  void SaveToFile(const std::string& fileName, bool allowSignatureRemoval, bool resetModified);
  // Appends the whole document to output.
  void SaveToStream(TBytes& output, bool allowSignatureRemoval, bool resetModified);
  void Clear();

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  // All pages of another document after the last page.
  void Append(TPDFDocument& other);
  // An empty document loads the file or data itself; otherwise their pages are appended.
  void AppendFile(const std::string& fileName);
  void AppendStream(const TBytes& data);

  size_t PageCount() const { return FCatalog->Pages().GetCount(); }
  TPDFPage* PageInfo(size_t index) const { return FCatalog->Pages().GetPage(index); }
  TPDFPages& Pages() { return FPages; }
  TPDFCatalog& Catalog() const { return *FCatalog; }
  TPDFDocumentInformation& Information() const { return *FInformation; }
  TPDFDocumentRepository& Repository() const { return *FRepository; }
  TPDFDocumentRepositoryParent& Objects() const { return *FObjects; }
  TPDFSecurityOptions& SecurityOptions() { return FSecurityOptions; }
  void SetSecurityOptions(const TPDFSecurityOptions& options) { FSecurityOptions.Assign(options); }
  const std::array<TBytes, 2>& ID() const { return FID; }
  bool Modified() const { return FModified; }
  const std::string& FileName() const { return FInformation->FileName; }

  // Asked for a password when the empty one does not open the document; false gives up.
  std::function<bool(std::string& password)> OnGetPassword;
  int FPasswordAttemptsLimit = 3;
  std::function<void(TPDFDocument&, int)> OnSaveProgress;
  // For a document saved once and then thrown away (the encryption road): each input stream's data
  // is given up as it is written, and the document is cleared after the save, failed or not.
  bool ReleaseDataOnSave = false;

  // For the writer: the security handler of the next save, the ID it writes (the input's first part,
  // a random one when there is none, and a fresh second part), and the clock.
  std::unique_ptr<TPDFWriterEncryption> CreateEncryptionInfo(const std::array<TBytes, 2>& id) const;
  std::array<TBytes, 2> NewWriteID();
  TPDFVersion WriteVersion() const;
  TPDFDateTime Now() const;

 private:
  void LoadFromBuffer(TPDFInputData data, const std::string& fileName);
  // An empty document loads itself; otherwise a second one loads and its pages are appended.
  void AppendLoaded(const std::function<void(TPDFDocument&)>& load);
  void Read();
  void Create(TPDFInputData data);
  void CheckSavable(bool allowSignatureRemoval) const;
  // The save behind both public ones: the bytes go to the sink in pieces.
  void Save(const TPDFWriter::TSink& sink, bool allowSignatureRemoval, bool resetModified);
  void Changed(const TPDFDocumentChanges& changes);

  TPDFPtr<TPDFCatalog> FCatalog;
  int32_t FEncryptionDictionaryNumber = NoNumber;
  std::array<TBytes, 2> FID;
  int32_t FInfoObjectNumber = NoNumber;
  TPDFPtr<TPDFDocumentInformation> FInformation;
  TPDFPages FPages;
  std::unique_ptr<TPDFDocumentRepository> FRepository;
  TPDFPtr<TPDFDocumentRepositoryParent> FObjects;
  int32_t FRootObjectNumber = NoNumber;
  TPDFSecurityOptions FSecurityOptions;
  std::shared_ptr<IEncryptionInfo> FReading;
  TPDFDocumentChanges FChanges;
  int32_t FLockCount = 0;
  bool FModified = false;
  TPDFWriteEnvironment FEnvironment;
};

// The input rewritten and encrypted; throws EPDFException (or another exception) with the message
// for the caller. An input that needs a password, has no pages or holds a signature is refused.
TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options);
TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options, const TPDFWriteEnvironment& environment);

class TPDFDocumentRepository;
// Switches on the decryption of an encrypted document with the password (the empty one first when
// it is given); none for a document without encryption. Refuses with AlreadyEncryptedText when the
// password does not open it. The repository decrypts through the result while it is alive.
std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repository,
                                                        const std::string& password);
// The same with the empty password first, then up to limit passwords asked for; WrongPasswordText
// when none opens it (an exception of the asking function passes on).
std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repository,
                                                        const std::function<bool(std::string&)>& ask, int limit);

}  // namespace lockwen::pdf
