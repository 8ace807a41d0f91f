#include "lockwen/pdf/pdfdocument.h"

#include <ctime>
#include <deque>
#include <limits>
#include <unordered_map>

#include "lockwen/pdf/pdfrepository.h"

#if LOCKWEN_HAVE_CRYPTO
#include "lockwen/crypto/encryption.h"
#endif

namespace lockwen {
std::string Utf16ToUtf8(const std::u16string& value);
}

namespace lockwen::pdf {

#if LOCKWEN_HAVE_CRYPTO

namespace {

using THandler = TPDFCustomEncryptionAlgorithm;

// The security handler behind the engine's encryption interface.
class THandlerInfo final : public IEncryptionInfo {
 public:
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
  TBytes EncryptStream(const TBytes& d, int32_t n) override {
    return FHandler.Encrypt(d, TPDFEncryptedDataKind::edkStream, static_cast<uint32_t>(n));
  }
  bool GetEncryptMetadata() override { return FHandler.GetEncryptMetadata(); }

 private:
  const THandler& FHandler;
};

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
  if (const TPDFBase* m = d.GetObject("EncryptMetadata"); m && m->ObjectType() == otBoolean)
    e.EncryptMetadata = static_cast<const TPDFBoolean*>(m)->Value();
  if (const TPDFDictionary* cf = d.GetDictionary("CF")) {
    for (const auto& [name, value] : cf->Entries()) {
      const TPDFBase* v = cf->GetObject(name);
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

TEncryptionAlgorithmType AlgorithmOf(uint8_t value) {
  switch (value) {
    case 0: return TEncryptionAlgorithmType::eatRC40Bit;
    case 1: return TEncryptionAlgorithmType::eatRC128Bit;
    case 3: return TEncryptionAlgorithmType::eatAES128;
    // AES-256, also for a value the boundary does not know: never fall back to a weaker cipher.
    default: return TEncryptionAlgorithmType::eatAES;
  }
}

TPDFVersion VersionFor(TEncryptionAlgorithmType type, TPDFVersion input) {
  TPDFVersion needed = TPDFVersion::v1_4;
  if (type == TEncryptionAlgorithmType::eatAES128) needed = TPDFVersion::v1_6;
  if (type == TEncryptionAlgorithmType::eatAES) needed = TPDFVersion::v1_7;
  return static_cast<int>(input) > static_cast<int>(needed) ? input : needed;
}

// Writes every object reachable from the trailer's /Root and /Info, renumbered from 1 in the order
// they are met, each stream's data carried over as stored (decrypted, then encrypted anew).
class TDocumentWriter {
 public:
  TDocumentWriter(TPDFDocumentRepository& repo, IEncryptionInfo* encryption, int32_t skipNumber)
      : FRepo(repo), FWriter(encryption), FEncryption(encryption), FSkip(skipNumber) {}

  TBytes Write(TPDFVersion version, const TPDFDictionary& trailer, PDictionary encrypt, const TBytes id0,
               const TBytes id1, const TPDFDateTime& now) {
    FWriter.WriteBytes("%PDF-");
    FWriter.WriteBytes(VersionToText(version));
    FWriter.WriteLineFeed();
    FWriter.WriteBytes("%\xE2\xE3\xCF\xD3");
    FWriter.WriteLineFeed();

    const TPDFBase* root = trailer.TryGetObject("Root");
    const TPDFBase* info = trailer.TryGetObject("Info");
    const int32_t rootNumber = Renumber(root);
    int32_t infoNumber = 0;
    if (info && info->ObjectType() == otIndirectReference && FRepo.GetDictionary(info->Number()))
      infoNumber = Renumber(info);
    while (!FQueue.empty()) {
      const int32_t old = FQueue.front();
      FQueue.pop_front();
      WriteObject(old);
    }
    if (infoNumber == 0) {
      // No document information yet: one with the modification date.
      auto d = New<TPDFDictionary>();
      d->AddDate("ModDate", now);
      infoNumber = Next();
      WriteNew(infoNumber, *d);
    }
    int32_t encryptNumber = 0;
    if (encrypt) {
      encryptNumber = Next();
      WriteNew(encryptNumber, *encrypt);
    }
    const int64_t xref = FWriter.Position();
    CheckOffset(xref);
    FWriter.WriteBytes("xref");
    FWriter.WriteLineFeed();
    FWriter.WriteBytes(("0 " + std::to_string(FOffsets.size() + 1)).c_str());
    FWriter.WriteLineFeed();
    FWriter.WriteBytes("0000000000 65535 f\r\n");
    char entry[24];
    for (int32_t n = 1; n <= static_cast<int32_t>(FOffsets.size()); ++n) {
      std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(FOffsets.at(n)));
      FWriter.WriteBytes(entry);
    }
    TPDFDictionary t;
    t.Add("Size", static_cast<int64_t>(FOffsets.size() + 1));
    t.AddReference("Root", rootNumber);
    t.AddReference("Info", infoNumber);
    if (encryptNumber) t.AddReference("Encrypt", encryptNumber);
    auto ids = New<TPDFArray>();
    ids->Add(PBase(new TPDFBytes(id0, true)));
    ids->Add(PBase(new TPDFBytes(id1, true)));
    t.Add("ID", PBase(ids));
    FWriter.WriteBytes("trailer");
    FWriter.WriteLineFeed();
    t.Write(FWriter);
    FWriter.WriteLineFeed();
    FWriter.WriteBytes("startxref");
    FWriter.WriteLineFeed();
    FWriter.WriteInteger(xref);
    FWriter.WriteLineFeed();
    FWriter.WriteBytes("%%EOF");
    FWriter.WriteLineFeed();
    return FWriter.TakeData();
  }

  void SetModDate(const TPDFDateTime& now) { FNow = now; }

 private:
  int32_t Next() {
    const int32_t n = static_cast<int32_t>(FOffsets.size()) + 1;
    FOffsets.emplace(n, 0);
    return n;
  }

  static void CheckOffset(int64_t offset) {
    if (offset > std::numeric_limits<int32_t>::max())
      throw EPDFException("A titkosított PDF dokumentum nagyobb lenne 2 GiB-nál, ezt nem lehet kiírni.");
  }

  // The new number of an old object, queued for writing when first met; 0 when it does not exist.
  int32_t Renumber(const TPDFBase* reference) {
    if (!reference || reference->ObjectType() != otIndirectReference) return 0;
    const int32_t old = reference->Number();
    if (old == FSkip) return 0;
    auto it = FNumbers.find(old);
    if (it != FNumbers.end()) return it->second;
    TPDFBase* object = FRepo.GetObject(old);
    if (!object || IsStructureStream(object)) {
      FNumbers.emplace(old, 0);
      return 0;
    }
    const int32_t n = Next();
    FNumbers.emplace(old, n);
    FQueue.push_back(old);
    return n;
  }

  static bool IsStructureStream(TPDFBase* object) {
    if (object->ObjectType() != otStream) return false;
    const std::string type = static_cast<TPDFStream*>(object)->Dictionary()->GetName("Type");
    return type == "XRef" || type == "ObjStm";
  }

  // A copy of the value with its references renumbered (a reference to nothing becomes null, as
  // ISO 32000 reads it).
  PBase Copy(const TPDFBase* value) {
    switch (value->ObjectType()) {
      case otIndirectReference: {
        const int32_t n = Renumber(value);
        return n ? PBase(new TPDFReference(n, 0)) : PBase(new TPDFNull());
      }
      case otArray: {
        auto a = New<TPDFArray>();
        for (const auto& e : static_cast<const TPDFArray*>(value)->ElementList()) a->Add(Copy(e.get()));
        return PBase(a);
      }
      case otDictionary: {
        auto d = New<TPDFDictionary>();
        for (const auto& [key, v] : static_cast<const TPDFDictionary*>(value)->Entries()) d->Add(key, Copy(v.get()));
        return PBase(d);
      }
      default:
        return PBase(const_cast<TPDFBase*>(value));
    }
  }

  void WriteObject(int32_t old) {
    TPDFBase* object = FRepo.GetObject(old);
    const int32_t n = FNumbers.at(old);
    if (object->ObjectType() == otStream) {
      auto* stream = static_cast<TPDFStream*>(object);
      // The data as stored once the old encryption is taken off; it must still decode, so that no
      // page content is carried over broken without anyone noticing.
      TBytes data = stream->DecryptedData();
      if (CanDecode(*stream->Dictionary())) {
        try {
          DecodeStreamData(*stream->Dictionary(), data);
        } catch (const EPDFException& e) {
          throw EPDFException("A PDF dokumentum " + std::to_string(old) + ". objektumának adatfolyama nem olvasható: " +
                              e.what());
        }
      }
      // The length is written anew, so an indirect /Length object of the input is not carried over.
      auto d = New<TPDFDictionary>();
      for (const auto& [key, v] : stream->Dictionary()->Entries())
        if (key != "Length") d->Add(key, Copy(v.get()));
      if (FEncryption) data = FEncryption->EncryptStream(data, n);
      d->Add("Length", static_cast<int64_t>(data.size()));
      Begin(n);
      d->Write(FWriter);
      FWriter.WriteLineFeed();
      FWriter.WriteBytes("stream");
      FWriter.WriteLineFeed();
      FWriter.WriteBytes(data);
      FWriter.WriteLineFeed();
      FWriter.WriteBytes("endstream");
      FWriter.EndWriteObject();
      return;
    }
    PBase copy = Copy(object);
    if (FNow.Year && copy->ObjectType() == otDictionary && FRepo.Trailer()->TryGetObject("Info") &&
        FRepo.Trailer()->TryGetObject("Info")->Number() == old)
      static_cast<TPDFDictionary*>(copy.get())->AddDate("ModDate", FNow);
    Begin(n);
    copy->Write(FWriter);
    FWriter.EndWriteObject();
  }

  void Begin(int32_t n) {
    CheckOffset(FWriter.Position());
    FOffsets[n] = FWriter.Position();
    FWriter.BeginWriteObject(n);
  }

  // An object of our own (the encryption dictionary's strings stay as they are: they are raw bytes).
  void WriteNew(int32_t n, const TPDFDictionary& d) {
    Begin(n);
    d.Write(FWriter);
    FWriter.EndWriteObject();
  }

  TPDFDocumentRepository& FRepo;
  TPDFWriter FWriter;
  IEncryptionInfo* FEncryption;
  int32_t FSkip;
  std::unordered_map<int32_t, int32_t> FNumbers;
  std::map<int32_t, int64_t> FOffsets;
  std::deque<int32_t> FQueue;
  TPDFDateTime FNow;
};

TPDFDocumentID DocumentID(TPDFDocumentRepository& repo) {
  TPDFDocumentID id;
  if (TPDFArray* a = repo.Trailer()->GetArray("ID"); a && a->Count() == 2) {
    id[0] = ToText(repo.ResolveReference(a->GetElement(0)));
    id[1] = ToText(repo.ResolveReference(a->GetElement(1)));
  }
  return id;
}

// The reading handler together with the interface the repository decrypts through.
struct TOwnedHandlerInfo : IEncryptionInfo {
  std::unique_ptr<THandler> Handler;
  std::unique_ptr<THandlerInfo> Info;
  TBytes Decrypt(const TBytes& d, int32_t n, int32_t g) override { return Info->Decrypt(d, n, g); }
  TBytes Encrypt(const TBytes& d, int32_t n) override { return Info->Encrypt(d, n); }
  TBytes DecryptStream(const TBytes& d, int32_t n, int32_t g) override { return Info->DecryptStream(d, n, g); }
  TBytes EncryptStream(const TBytes& d, int32_t n) override { return Info->EncryptStream(d, n); }
  bool GetEncryptMetadata() override { return Info->GetEncryptMetadata(); }
};

}  // namespace

std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo, const std::string& password) {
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
  bool asked = false;
  const bool open = owned->Handler->CheckPassword(password.empty() ? -1 : 1, [&](TPDFCustomEncryptionAlgorithm&, std::string& p) {
    if (asked) return false;
    asked = true;
    p = password;
    return true;
  });
  if (!open) throw EEncryptionException(AlreadyEncryptedText);
  owned->Info = std::make_unique<THandlerInfo>(*owned->Handler);
  repo.SetEncryption(owned.get(), e->ObjectType() == otIndirectReference ? e->Number() : NoNumber);
  return owned;
}

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options, const TPDFWriteEnvironment& env) {
  TPDFDocumentRepository repo(input);
  try {
    repo.Load();
  } catch (const EPDFAbortException&) {
    RaiseFormatError();
  }
  TPDFDictionary& trailer = *repo.Trailer();

  TPDFDocumentID oldId = DocumentID(repo);
  // An encrypted input is opened with the empty password or refused; it is never asked for one.
  const std::shared_ptr<IEncryptionInfo> reading = OpenDocumentEncryption(repo, std::string());
  const TPDFBase* e = trailer.TryGetObject("Encrypt");
  const int32_t encryptNumber = e && e->ObjectType() == otIndirectReference ? e->Number() : NoNumber;

  if (repo.Pages().empty()) throw EPDFException(NoPagesText);
  if (const TPDFDictionary* root = trailer.GetDictionary("Root"))
    if (const TPDFDictionary* form = root->GetDictionary("AcroForm"))
      if (form->GetInteger("SigFlags", 0) & 1) throw EPDFException(SignatureText);

  // A new document gets a new identifier; an existing one keeps its permanent first half.
  unsigned char random[32];
  env.Random(random, sizeof random);
  TBytes id0 = oldId[0].empty() ? TBytes(reinterpret_cast<char*>(random), 16) : oldId[0];
  TBytes id1(reinterpret_cast<char*>(random) + 16, 16);

  const TEncryptionAlgorithmType type = AlgorithmOf(options.Algorithm);
  std::unique_ptr<THandler> writing;
  try {
    writing = TEncryptionAlgorithms::Create(
        {id0, id1}, type, Utf16ToUtf8(options.UserPassword),
        Utf16ToUtf8(options.OwnerPassword.empty() ? options.UserPassword : options.OwnerPassword),
        TPDFDocumentPermissions(options.Permissions), env.Random);
  } catch (const ESecurityHandlerError& x) {
    throw EEncryptionException(x.what());
  }
  TPDFEncryptDictionary written;
  writing->Write(written);
  THandlerInfo writingInfo(*writing);

  TDocumentWriter writer(repo, &writingInfo, encryptNumber);
  writer.SetModDate(LocalDateTime(env.Now()));
  return writer.Write(VersionFor(type, repo.Version()), trailer, WriteEncryptDictionary(written), id0, id1,
                      LocalDateTime(env.Now()));
}

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options) {
  TPDFWriteEnvironment env;
  env.Now = [] { return std::time(nullptr); };
  const TRandomBytesProvider random = SystemRandomBytes();
  env.Random = [random](unsigned char* b, size_t n) { random(b, n); };
  return EncryptPdf(input, options, env);
}

#else

std::shared_ptr<IEncryptionInfo> OpenDocumentEncryption(TPDFDocumentRepository& repo, const std::string&) {
  if (repo.Trailer()->TryGetObject("Encrypt")) throw EEncryptionException(AlreadyEncryptedText);
  return {};
}

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions&, const TPDFWriteEnvironment&) {
  // Without the security handler a readable file is still told apart from an unreadable one.
  TPDFDocumentRepository repo(input);
  try {
    repo.Load();
  } catch (const EPDFAbortException&) {
    RaiseFormatError();
  }
  throw EEncryptionException("A PDF titkosítás ebben a változatban nem érhető el.");
}

TBytes EncryptPdf(const TBytes& input, const TPDFEncryptOptions& options) {
  return EncryptPdf(input, options, TPDFWriteEnvironment{});
}

#endif

}  // namespace lockwen::pdf
