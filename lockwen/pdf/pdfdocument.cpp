/*
 * Manages one PDF document from loading to saving, and brings encrypted documents into that path.
 * On load, the repository is read, the trailer's root, information, identifier and encryption
 * entries are taken, a security handler is opened behind the IEncryptionInfo interface, and then
 * the catalog and information are read. On save, the information and metadata are updated and
 * TPDFDocumentWriter streams pieces to a sink, using a fresh second identifier half and, when
 * security is enabled, a handler made from FSecurityOptions. Change notices pile up while an
 * update is open and are turned into the modified flag when it ends. Builds without crypto refuse
 * any input that has an Encrypt entry and any save with security enabled.
 */
#include "lockwen/pdf/pdfdocument.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "lockwen/pdf/pdfrepository.h"
#include "lockwen/pdf/pdfwriter.h"

#if LOCKWEN_HAVE_CRYPTO
#include "lockwen/crypto/encryption.h"
#endif

#include "lockwen/replacingfile.h"

namespace lockwen {
std::string Utf16ToUtf8(const std::u16string& value);
}  // namespace lockwen

namespace lockwen::pdf {

#if LOCKWEN_HAVE_CRYPTO

namespace {

using THandler = TPDFCustomEncryptionAlgorithm;

// The security handler behind the engine's encryption interface.
class THandlerInfo final : public IEncryptionInfo {
 public:
  // Holds the handler by reference, so the handler must outlive it. Each call narrows the object
  // number to uint32_t and the generation to uint16_t, and tags the data as string or stream.
  explicit THandlerInfo(const THandler& handler) : FHandler(handler) {}
  TBytes Decrypt(const TBytes& d, int32_t n, int32_t g) override {
    return FHandler.Decrypt(d, TPDFEncryptedDataKind::edkString, static_cast<uint32_t>(n), static_cast<uint16_t>(g));
  }
  TBytes Encrypt(const TBytes& d, int32_t n) override {
    return FHandler.Encrypt(d, TPDFEncryptedDataKind::edkString, static_cast<uint32_t>(n));
  }
  TBytes DecryptStream(const TBytes& d, int32_t n, int32_t g) override {
    return FHandler.Decrypt(d, TPDFEncryptedDataKind::edkStream, static_cast<uint32_t>(n), static_cast<uint16_t>(g));
  }
  TBytes EncryptStream(std::string_view d, int32_t n) override {
    return FHandler.Encrypt(d, TPDFEncryptedDataKind::edkStream, static_cast<uint32_t>(n));
  }
  bool GetEncryptMetadata() override { return FHandler.GetEncryptMetadata(); }

 private:
  const THandler& FHandler;
};

// Gives kInvalidInteger when the key is missing, is not an integer, or lies outside int32_t; for
// example, 4294967296 is read as invalid rather than cut down.
int32_t IntegerOr(const TPDFDictionary& d, const char* key) {
  const TPDFBase* v = d.GetObject(key);
  if (!v || v->ObjectType() != otInteger) return kInvalidInteger;
  const int64_t i = static_cast<const TPDFInteger*>(v)->Value();
  return i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max() ? kInvalidInteger
                                                                                            : static_cast<int32_t>(i);
}

TPDFEncryptDictionary ReadEncryptDictionary(const TPDFDictionary& d) {
  TPDFEncryptDictionary e;
  e.Filter = d.GetName("Filter");
  e.V = IntegerOr(d, "V");
  e.R = IntegerOr(d, "R");
  e.Length = IntegerOr(d, "Length");
  e.P = IntegerOr(d, "P");
  e.O = d.GetBytes("O");
  e.U = d.GetBytes("U");
  e.OE = d.GetBytes("OE");
  e.UE = d.GetBytes("UE");
  e.Perms = d.GetBytes("Perms");
  // EncryptMetadata is set only from a boolean; otherwise the field stays as default-constructed.
  if (const TPDFBase* m = d.GetObject("EncryptMetadata"); m && m->ObjectType() == otBoolean)
    e.EncryptMetadata = static_cast<const TPDFBoolean*>(m)->Value();
  if (const TPDFDictionary* cf = d.GetDictionary("CF")) {
    for (const auto& [name, value] : cf->Entries()) {
      const TPDFBase* v = cf->GetObject(name);
      // Crypt filters that are not dictionaries are skipped rather than refused.
      if (!v || v->ObjectType() != otDictionary) continue;
      const auto* f = static_cast<const TPDFDictionary*>(v);
      e.CF.push_back({name, f->GetName("CFM"), IntegerOr(*f, "Length"), f->GetName("AuthEvent")});
    }
  }
  e.StmF = d.GetName("StmF");
  e.StrF = d.GetName("StrF");
  e.EFF = d.GetName("EFF");
  return e;
}

// Integers still marked invalid are left out of the written dictionary, and a missing Filter is
// written as Standard.
PDictionary WriteEncryptDictionary(const TPDFEncryptDictionary& e) {
  auto d = New<TPDFDictionary>();
  auto integer = [&](const char* key, int32_t v) {
    if (!IsInvalidInteger(v)) d->Add(key, int64_t{v});
  };
  d->AddName("Filter", e.Filter.empty() ? std::string("Standard") : e.Filter);
  integer("V", e.V);
  integer("R", e.R);
  integer("Length", e.Length);
  integer("P", e.P);
  d->AddBytes("O", e.O, true);
  d->AddBytes("U", e.U, true);
  if (e.EncryptMetadata) d->Add("EncryptMetadata", *e.EncryptMetadata);
  if (!e.CF.empty()) {
    auto cf = New<TPDFDictionary>();
    for (const auto& f : e.CF) {
      auto one = New<TPDFDictionary>();
      one->AddName("Type", "CryptFilter");
      one->AddName("CFM", f.CFM, true);
      if (!IsInvalidInteger(f.Length)) one->Add("Length", int64_t{f.Length});
      one->AddName("AuthEvent", f.AuthEvent, true);
      cf->Add(f.Name, PBase(one));
    }
    d->Add("CF", PBase(cf));
  }
  d->AddName("StmF", e.StmF, true);
  d->AddName("StrF", e.StrF, true);
  d->AddBytes("OE", e.OE, true);
  d->AddBytes("UE", e.UE, true);
  d->AddBytes("Perms", e.Perms, true);
  return d;
}

// Only 0, 1 and 3 have their own cases, so 2 and any larger value select AES-256.
TEncryptionAlgorithmType AlgorithmOf(uint8_t value) {
  switch (value) {
    case 0: return TEncryptionAlgorithmType::eatRC40Bit;
    case 1: return TEncryptionAlgorithmType::eatRC128Bit;
    case 3: return TEncryptionAlgorithmType::eatAES128;
    // AES-256, also for a value the boundary does not know: never fall back to a weaker cipher.
    default: return TEncryptionAlgorithmType::eatAES;
  }
}

// The version is raised only as far as the cipher needs: input 1.5 with AES-128 gives 1.6, while
// input 1.7 with 40-bit RC4 stays at 1.7. The comparison relies on the enum's integer order.
TPDFVersion VersionFor(TEncryptionAlgorithmType type, TPDFVersion input) {
  TPDFVersion needed = TPDFVersion::v1_4;
  if (type == TEncryptionAlgorithmType::eatAES128) needed = TPDFVersion::v1_6;
  if (type == TEncryptionAlgorithmType::eatAES) needed = TPDFVersion::v1_7;
  return static_cast<int>(input) > static_cast<int>(needed) ? input : needed;
}


TPDFDocumentID DocumentID(TPDFDocumentRepository& repo) {
  TPDFDocumentID id;
  // With no ID array, or fewer than two elements, both halves stay empty.
  if (TPDFArray* a = repo.Trailer()->GetArray("ID"); a && a->Count() >= 2) {
    id[0] = ToText(repo.ResolveReference(a->GetElement(0)));
    id[1] = ToText(repo.ResolveReference(a->GetElement(1)));
  }
  return id;
}

// The reading handler together with the interface the repository decrypts through.
struct TOwnedHandlerInfo : IEncryptionInfo {
  // Info refers into Handler. Members are destroyed in reverse order, so Info goes first and
  // Handler is still alive while it does.
  std::unique_ptr<THandler> Handler;
  std::unique_ptr<THandlerInfo> Info;
  TBytes Decrypt(const TBytes& d, int32_t n, int32_t g) override { return Info->Decrypt(d, n, g); }
  TBytes Encrypt(const TBytes& d, int32_t n) override { return Info->Encrypt(d, n); }
  TBytes DecryptStream(const TBytes& d, int32_t n, int32_t g) override { return Info->DecryptStream(d, n, g); }
  TBytes EncryptStream(std::string_view d, int32_t n) override { return Info->EncryptStream(d, n); }
  bool GetEncryptMetadata() override { return Info->GetEncryptMetadata(); }
};

// The handler of one save with the dictionary it writes.
class TOwnedWriterEncryption final : public TPDFWriterEncryption {
 public:
  // FHandler is declared before FInfo and so is set first; this makes *FHandler valid when FInfo
  // binds to it.
  explicit TOwnedWriterEncryption(std::unique_ptr<THandler> handler) : FHandler(std::move(handler)), FInfo(*FHandler) {}
  TBytes Decrypt(const TBytes& d, int32_t n, int32_t g) override { return FInfo.Decrypt(d, n, g); }
  TBytes Encrypt(const TBytes& d, int32_t n) override { return FInfo.Encrypt(d, n); }
  TBytes DecryptStream(const TBytes& d, int32_t n, int32_t g) override { return FInfo.DecryptStream(d, n, g); }
  TBytes EncryptStream(std::string_view d, int32_t n) override { return FInfo.EncryptStream(d, n); }
  bool GetEncryptMetadata() override { return FInfo.GetEncryptMetadata(); }
  // The handler fills in the plain structure, and WriteEncryptDictionary turns it into the
  // dictionary the writer stores.
  PDictionary EncryptDictionary() const override {
    TPDFEncryptDictionary written;
    FHandler->Write(written);
    return WriteEncryptDictionary(written);
  }

 private:
  std::unique_ptr<THandler> FHandler;
  THandlerInfo FInfo;
};

}  // namespace

// An unencrypted file gives a null pointer. An Encrypt entry that does not resolve to a dictionary
// is a format error, and handler errors become EEncryptionException. The repository gets only a
// raw pointer, so the caller must keep the returned owner alive as long as the repository
// decrypts.
std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo,
                                                        const std::function<bool(std::string&)>& ask, int limit) {
  TPDFDictionary& trailer = *repo.Trailer();
  const TPDFBase* e = trailer.TryGetObject("Encrypt");
  if (!e) return {};
  const TPDFDictionary* d = trailer.GetDictionary("Encrypt");
  if (!d) RaiseFormatError();
  auto owned = std::make_shared<TOwnedHandlerInfo>();
  try {
    owned->Handler = TEncryptionAlgorithms::Create(ReadEncryptDictionary(*d), DocumentID(repo));
  } catch (const ESecurityHandlerFormatError&) {
    RaiseFormatError();
  } catch (const ESecurityHandlerError& x) {
    throw EEncryptionException(x.what());
  }
  TGetPasswordEvent event;
  if (ask) event = [&](TPDFCustomEncryptionAlgorithm&, std::string& p) { return ask(p); };
  // A limit of zero or below still allows one attempt; a failed check ends with the wrong-password
  // text.
  if (!owned->Handler->CheckPassword(std::max(limit, 1), event)) throw EEncryptionException(WrongPasswordText);
  // The interface is made only after the password check succeeds, so a refused file never gets a
  // decryptor.
  owned->Info = std::make_unique<THandlerInfo>(*owned->Handler);
  // A direct encryption dictionary has no object number to pass, so NoNumber is passed instead.
  repo.SetEncryption(owned.get(), e->ObjectType() == otIndirectReference ? e->Number() : NoNumber);
  return owned;
}

std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo, const std::string& password) {
  bool asked = false;
  try {
    // The callback hands over the given password at most once and declines at once when it is
    // empty. A wrong password is reported as an already-encrypted input; other errors pass through
    // unchanged.
    return OpenDocumentEncryption(
        repo,
        [&](std::string& p) {
          if (asked || password.empty()) return false;
          asked = true;
          p = password;
          return true;
        },
        1);
  } catch (const EEncryptionException& x) {
    if (std::string(x.what()) == WrongPasswordText) throw EEncryptionException(AlreadyEncryptedText);
    throw;
  }
}

// Returns nothing when security is off. Otherwise builds a new handler from both identifier
// halves, the passwords converted from UTF-16, the permissions and the environment's random
// source, and maps handler errors to EEncryptionException.
std::unique_ptr<TPDFWriterEncryption> TPDFDocument::CreateEncryptionInfo(const std::array<TBytes, 2>& id) const {
  if (!FSecurityOptions.FEnabled) return {};
  const TPDFSecurityOptions& o = FSecurityOptions;
  try {
    return std::make_unique<TOwnedWriterEncryption>(TEncryptionAlgorithms::Create(
        {id[0], id[1]}, AlgorithmOf(o.FAlgorithm), Utf16ToUtf8(o.FUserPassword),
        // An empty owner password is the user password, as the standard reads it.
        Utf16ToUtf8(o.FOwnerPassword.empty() ? o.FUserPassword : o.FOwnerPassword),
        TPDFDocumentPermissions(o.FPermissions), FEnvironment.Random));
  } catch (const ESecurityHandlerError& x) {
    throw EEncryptionException(x.what());
  }
}

namespace {
// The algorithm and permissions an encrypted input was opened with.
void ReadSecurityOptions(IEncryptionInfo* reading, TPDFSecurityOptions& options) {
  // Only an interface made by OpenDocumentEncryption carries a handler; any other leaves the
  // options as reset.
  auto* owned = dynamic_cast<TOwnedHandlerInfo*>(reading);
  if (!owned || !owned->Handler) return;
  options.FEnabled = true;
  options.FAlgorithm = static_cast<uint8_t>(owned->Handler->GetType());
  options.FPermissions = owned->Handler->Permissions().Bits();
}
}  // namespace

TPDFVersion TPDFDocument::WriteVersion() const {
  const TPDFVersion input = FInformation->Version();
  return FSecurityOptions.FEnabled ? VersionFor(AlgorithmOf(FSecurityOptions.FAlgorithm), input) : input;
}

#else

// Without crypto, any Encrypt entry, direct or referenced, makes the input refused.
std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo,
                                                        const std::function<bool(std::string&)>&, int) {
  if (repo.Trailer()->TryGetObject("Encrypt")) throw EEncryptionException(AlreadyEncryptedText);
  return {};
}

std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo, const std::string&) {
  return OpenDocumentEncryption(repo, {}, 1);
}

std::unique_ptr<TPDFWriterEncryption> TPDFDocument::CreateEncryptionInfo(const std::array<TBytes, 2>&) const {
  if (!FSecurityOptions.FEnabled) return {};
  throw EEncryptionException("A PDF titkosítás ebben a változatban nem érhető el.");
}

TPDFVersion TPDFDocument::WriteVersion() const { return FInformation->Version(); }

namespace {
void ReadSecurityOptions(IEncryptionInfo*, TPDFSecurityOptions&) {}
}  // namespace

#endif

// ---- document ----

TPDFDocument::TPDFDocument(TPDFWriteEnvironment environment) : FPages(*this), FEnvironment(std::move(environment)) {
  // Missing clock and random sources get system defaults, so Now and NewWriteID can always call
  // them in a crypto build.
  if (!FEnvironment.Now) FEnvironment.Now = [] { return std::time(nullptr); };
#if LOCKWEN_HAVE_CRYPTO
  if (!FEnvironment.Random) {
    const TRandomBytesProvider random = SystemRandomBytes();
    FEnvironment.Random = [random](unsigned char* b, size_t n) { random(b, n); };
  }
#endif
  // Even a new document has a repository, catalog and information, built from empty input.
  Create(TPDFInputData());
}

TPDFDocument::~TPDFDocument() {
  if (FObjects) FObjects->Clear();
}

// The old objects are cleared before the repository they belong to is replaced. The new repository
// must exist before FObjects takes its raw pointer, and the catalog and information are attached
// only after that.
void TPDFDocument::Create(TPDFInputData data) {
  if (FObjects) FObjects->Clear();
  FCatalog = {};
  FInformation = {};
  FReading.reset();
  FRepository = std::make_unique<TPDFDocumentRepository>(std::move(data));
  FObjects = New<TPDFDocumentRepositoryParent>(FRepository.get());
  FObjects->OnChanged = [this](const TPDFDocumentChanges& c) { Changed(c); };
  FCatalog = New<TPDFCatalog>(FObjects.get());
  FInformation = New<TPDFDocumentInformation>(FObjects.get());
}

// Clears the identifier, object numbers and security options as well, which Create alone keeps.
void TPDFDocument::Clear() {
  FID = {};
  FEncryptionDictionaryNumber = NoNumber;
  FRootObjectNumber = FInfoObjectNumber = NoNumber;
  Create(TPDFInputData());
  FSecurityOptions.Reset();
  FChanges.clear();
}

// While an update is open, changes only pile up. Once unlocked, a pending dcModified sets
// FModified, and the set is emptied either way.
void TPDFDocument::Changed(const TPDFDocumentChanges& changes) {
  FChanges.insert(changes.begin(), changes.end());
  if (FLockCount > 0) return;
  if (FChanges.count(TPDFDocumentChange::dcModified)) FModified = true;
  FChanges.clear();
}

void TPDFDocument::EndUpdate() {
  // Extra calls cannot push the count below zero. The last close with pending changes flushes them
  // through Changed with nothing new.
  if (FLockCount > 0) --FLockCount;
  if (FLockCount == 0 && !FChanges.empty()) Changed({});
}

void TPDFDocument::LoadFromFile(const std::string& fileName) {
  LoadFromBuffer(TPDFInputData::FromFile(fileName), fileName);
}

void TPDFDocument::LoadFromBuffer(TPDFInputData data, const std::string& fileName) {
  Clear();
  // The repository takes the input over: it is held once.
  const auto size = static_cast<int64_t>(data.View().size());
  Create(std::move(data));
  try {
    Read();
  } catch (...) {
    // A failed read leaves an empty document instead of a half-read one.
    Clear();
    throw;
  }
  // Reading the page tree touched most of a file; what a save needs again it reads again.
  FRepository->ReleaseInputPages();
  FInformation->FileName = fileName;
  FInformation->FileSize = size;
  // Changes raised while reading are discarded, so a freshly loaded document does not count as
  // modified.
  FChanges.clear();
  FModified = false;
}

void TPDFDocument::Read() {
  // The repository reads the cross-reference chain and, when it cannot, scans the whole buffer.
  try {
    FRepository->Load();
  } catch (const EPDFAbortException&) {
    RaiseFormatError();
  }
  TPDFDictionary& trailer = *FRepository->Trailer();
  // Only a referenced root or information dictionary gives an object number; the information
  // number is kept only when it resolves to a dictionary.
  if (const TPDFBase* root = trailer.TryGetObject("Root"); root && root->ObjectType() == otIndirectReference)
    FRootObjectNumber = root->Number();
  if (const TPDFBase* info = trailer.TryGetObject("Info"); info && info->ObjectType() == otIndirectReference &&
                                                            FRepository->GetDictionary(info->Number()))
    FInfoObjectNumber = info->Number();
  if (TPDFArray* a = trailer.GetArray("ID"); a && a->Count() >= 2) {
    FID[0] = ToText(FRepository->ResolveReference(a->GetElement(0)));
    FID[1] = ToText(FRepository->ResolveReference(a->GetElement(1)));
  }
  if (const TPDFBase* e = trailer.TryGetObject("Encrypt"); e && e->ObjectType() == otIndirectReference)
    FEncryptionDictionaryNumber = e->Number();

  // Open: the empty password first; the encryption dictionary itself is never written back.
  FReading = OpenDocumentEncryption(*FRepository, OnGetPassword, FPasswordAttemptsLimit);
  FObjects->SetSkipNumber(FEncryptionDictionaryNumber);

  TPDFDictionary* root = trailer.GetDictionary("Root");
  if (!root) RaiseFormatError();
  try {
    FObjects->Register(root->Number(), FCatalog.get());
    FCatalog->Read(root);
    // A direct information dictionary in the trailer is read as well as a referenced one.
    TPDFDictionary* info = IsValidNumber(FInfoObjectNumber) ? FRepository->GetDictionary(FInfoObjectNumber)
                                                            : trailer.GetDictionary("Info");
    if (info) {
      FInformation->Read(info);
      // For a direct information dictionary, FInfoObjectNumber is still NoNumber when it is
      // registered.
      FObjects->Register(FInfoObjectNumber, FInformation.get());
    }
  } catch (const EPDFAbortException&) {
    RaiseFormatError();
  }
  // The version is taken from the repository after reading, then the security options are reset
  // and filled from the handler the input was opened with.
  FInformation->SetVersion(FRepository->Version());
  FSecurityOptions.Reset();
  ReadSecurityOptions(FReading.get(), FSecurityOptions);
}

TPDFDateTime TPDFDocument::Now() const { return LocalDateTime(FEnvironment.Now()); }

std::array<TBytes, 2> TPDFDocument::NewWriteID() {
  unsigned char random[32] = {};
  // Without a random source, the 32 bytes stay zero.
  if (FEnvironment.Random) FEnvironment.Random(random, sizeof random);
  // A document without an identifier gets a permanent one; every save gets a new second half.
  if (FID[0].empty()) FID[0] = TBytes(reinterpret_cast<char*>(random), 16);
  // Bytes 0 to 15 are used only the first time the first half is set; bytes 16 to 31 always become
  // the second half.
  return {FID[0], TBytes(reinterpret_cast<char*>(random) + 16, 16)};
}

void TPDFDocument::CheckSavable(bool allowSignatureRemoval) const {
  // Refuses a document with no pages, and a signed one unless signature removal is allowed.
  if (PageCount() == 0) throw EPDFException(NoPagesText);
  if (!allowSignatureRemoval && FCatalog->IsSigned()) throw EPDFException(SignatureText);
}

void TPDFDocument::Save(const TPDFWriter::TSink& sink, bool allowSignatureRemoval, bool resetModified) {
  CheckSavable(allowSignatureRemoval);
  try {
    // The modification date and the metadata are set before writing, so both appear in the output.
    FInformation->SetModificationDate(Now());
    FCatalog->Metadata().Update(*FInformation);
    TPDFDocumentWriter writer(*this, OnSaveProgress);
    // Each piece written is past what the input's pages read so far were needed for.
    writer.Write(
        true,
        [this, &sink](const TBytes& piece) {
          sink(piece);
          FRepository->ReleaseInputPages();
        },
        ReleaseDataOnSave);
  } catch (...) {
    // With ReleaseDataOnSave the writer may already have released the input's data, so a failed
    // save also leaves an empty document.
    if (ReleaseDataOnSave) Clear();
    throw;
  }
  if (resetModified) FModified = false;
  // Its streams are gone: a second save must not write them empty.
  if (ReleaseDataOnSave) Clear();
}

void TPDFDocument::SaveToStream(TBytes& output, bool allowSignatureRemoval, bool resetModified) {
  // The output is about the input's size (streams are carried as stored): room for it up front
  // saves the growth copies of a large file.
  const size_t input = FRepository ? FRepository->FileData().size() : 0;
  // For an input of 800000 bytes, this reserves 800000 + 100000 + 4096 bytes on top of what the
  // output already holds.
  output.reserve(output.size() + input + input / 8 + 4096);
  Save([&output](const TBytes& piece) { output += piece; }, allowSignatureRemoval, resetModified);
}

void TPDFDocument::SaveToFile(const std::string& fileName, bool allowSignatureRemoval, bool resetModified) {
  // Written under a temporary name and renamed when complete: a refusal or a failure leaves an
  // existing file as it was, also when it is the file the document was loaded from (the input
  // stays readable until the document is cleared: a buffer is its own, and a mapped file outlives
  // its name).
  CheckSavable(allowSignatureRemoval);
  TReplacingFile file(fileName);
  Save([&file](const TBytes& piece) { file.Write(piece.data(), piece.size()); }, allowSignatureRemoval,
       resetModified);
  // Commit is reached only when Save returns; if Save throws, the commit is skipped.
  file.Commit();
}

void TPDFDocument::Append(TPDFDocument& other) {
  BeginUpdate();
  try {
    std::vector<int> all(other.PageCount());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    // All of the other document's pages are cloned after the last page, inside one update;
    // EndUpdate runs on both the normal and the failing path.
    TPDFCloningContext(*this, other).Clone(all, true, static_cast<int>(PageCount()));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TPDFDocument::AppendFile(const std::string& fileName) {
  AppendLoaded([&fileName](TPDFDocument& d) { d.LoadFromFile(fileName); });
}

void TPDFDocument::AppendStream(const TBytes& data) {
  AppendLoaded([&data](TPDFDocument& d) { d.LoadFromStream(data); });
}

void TPDFDocument::AppendLoaded(const std::function<void(TPDFDocument&)>& load) {
  // An empty document loads the input into itself, which clears it and takes the input's state,
  // security options included.
  if (PageCount() == 0) {
    load(*this);
    return;
  }
  // The second document shares the environment and password callback, so it opens encrypted input
  // the same way this one would.
  TPDFDocument other(FEnvironment);
  other.OnGetPassword = OnGetPassword;
  load(other);
  Append(other);
}

// ---- pages ----

int TPDFPages::Count() const { return static_cast<int>(FDocument.PageCount()); }

void TPDFPages::Insert(int index, TPDFDocument& source) {
  std::vector<int> all(source.PageCount());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  Insert(index, source, all);
}

void TPDFPages::Insert(int index, TPDFDocument& source, const std::vector<int>& sourceIndexes) {
  // An empty source changes nothing. A negative index is clamped to 0 before cloning.
  if (source.PageCount() == 0) return;
  FDocument.BeginUpdate();
  try {
    TPDFCloningContext(FDocument, source).Clone(sourceIndexes, false, std::max(index, 0));
  } catch (...) {
    FDocument.EndUpdate();
    throw;
  }
  FDocument.EndUpdate();
}

void TPDFPages::Delete(int index) {
  // An index out of range is ignored; Move passes its indexes on unchecked.
  if (index >= 0 && index < Count()) FDocument.Catalog().Pages().Delete(static_cast<size_t>(index));
}

void TPDFPages::Move(int currentIndex, int newIndex) { FDocument.Catalog().Pages().Move(currentIndex, newIndex); }

void TPDFPages::Move(const std::vector<int>& currentIndexes, int newIndex) {
  FDocument.Catalog().Pages().Move(currentIndexes, newIndex);
}

// ---- the encryption road ----

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options, const TPDFWriteEnvironment& env) {
  TPDFDocument document(env);
  // An encrypted input is opened with the empty password or refused; it is never asked for one.
  document.OnGetPassword = [](std::string&) -> bool { throw EEncryptionException(AlreadyEncryptedText); };
  document.LoadFromStream(input);
  // The callback is cleared after loading so that the refusing handler does not stay on the
  // document.
  document.OnGetPassword = nullptr;
  document.ReleaseDataOnSave = true;
  TPDFSecurityOptions& security = document.SecurityOptions();
  security.FUserPassword = options.UserPassword;
  // An empty owner password is replaced by the user password here as well as in
  // CreateEncryptionInfo.
  security.FOwnerPassword = options.OwnerPassword.empty() ? options.UserPassword : options.OwnerPassword;
  security.FAlgorithm = options.Algorithm;
  security.FPermissions = options.Permissions;
  security.FEnabled = true;
  TBytes output;
  // Signature removal is not allowed, so a signed input is refused rather than re-saved without
  // its signature.
  document.SaveToStream(output, false, true);
  return output;
}

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options) {
  // Uses a default environment, so the constructor fills in the system clock and random source.
  return EncryptPdf(input, options, TPDFWriteEnvironment{});
}

}  // namespace lockwen::pdf
