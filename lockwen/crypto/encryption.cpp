/*
 * Implements the standard security handler's key and password machinery for PDF encryption
 * dictionaries: RC4-based revisions 2 to 4, AESV2 crypt filters, and AES-256 revisions 5 and 6.
 * TEncryptionAlgorithms::Create picks a handler class either from a read dictionary's V and then
 * calls Initialize, sets R and calls Read, or from a requested algorithm type and then calls
 * Initialize and SetUp. After reading, a password check fills FEncryptionKey, which Encrypt and
 * Decrypt turn into per-object RC4 or AES keys. SetUp computes O before U, because the file key
 * behind U hashes O in; Write copies the state back into a dictionary.
 */
#include "lockwen/crypto/encryption.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>

#include "lockwen/crypto/crypto.h"
#include "lockwen/crypto/crypto_error.h"
#include "lockwen/crypto/hash.h"
#include "lockwen/crypto/password_encoding.h"

namespace lockwen {

namespace {

// Sixteen zero bytes: the fixed IV for the encrypted file key copies and the permissions block of
// revisions 5 and 6.
const std::string kZeroIV(16, '\0');

// Least significant byte first, e.g. 0xFFFFF0C4 becomes C4 F0 FF FF.
std::string LittleEndian32(std::uint32_t AValue) {
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(AValue >> (8 * k));
  return out;
}

// The owner-key and file-key loops of R 3 and later: RC4 under each key byte XOR i.
std::string RC4Rounds(const std::string& AKey, std::string AData, bool ADownwards) {
  // Reused each round; every key byte is XORed with the round number, 0 to 19 upwards or 19 to 0
  // downwards.
  std::string key(AKey.size(), '\0');
  for (int round = 0; round < 20; ++round) {
    // Downwards applies the same twenty keys in reverse order, which undoes an upward run because
    // each RC4 pass is its own inverse.
    const int i = ADownwards ? 19 - round : round;
    for (std::size_t k = 0; k < AKey.size(); ++k) key[k] = static_cast<char>(AKey[k] ^ i);
    AData = RC4(key, AData);
  }
  return AData;
}

std::string FixedLength(std::string_view ABytes, std::size_t ALength) {
  // Cuts to ALength, or fills up to it with zero bytes.
  std::string out(ABytes.substr(0, ALength));
  out.resize(ALength, '\0');
  return out;
}

struct TPermissionValue {
  TPDFDocumentPermission Member;
  std::int32_t Revision2;
  std::int32_t Revision3;
};

// Each permission's bit at revision 2 and at revision 3 and later; at revision 2 pairs share one
// bit, e.g. print and high-resolution print both use 0x4, so they encode and decode together.
constexpr TPermissionValue kPermissionValues[] = {
    {TPDFDocumentPermission::pdpAllowPrint, 0x4, 0x4},
    {TPDFDocumentPermission::pdpAllowPrintHighResolution, 0x4, 0x800},
    {TPDFDocumentPermission::pdpAllowCopyContent, 0x10, 0x10},
    {TPDFDocumentPermission::pdpAllowEditContent, 0x8, 0x8},
    {TPDFDocumentPermission::pdpAllowExtractContent, 0x10, 0x200},
    {TPDFDocumentPermission::pdpAllowAddOrModifyTextAnnotations, 0x20, 0x20},
    {TPDFDocumentPermission::pdpAllowFillFields, 0x20, 0x100},
    {TPDFDocumentPermission::pdpAllowAssembleDocument, 0x8, 0x400},
};

[[noreturn]] void FormatError(const std::string& AWhat) {
  throw ESecurityHandlerFormatError("The document's encryption dictionary is invalid: " + AWhat);
}

std::string AESPayloadDecrypt(std::string_view AKey, std::string_view AData) {
  // Under 16 bytes there is no whole IV and nothing is decrypted; otherwise the first 16 bytes are
  // the IV and the rest is the padded cipher text.
  if (AData.size() < 16) return {};
  return AESDecrypt(AKey, AData.substr(0, 16), AData.substr(16), true);
}

}  // namespace

TRandomBytesProvider SystemRandomBytes() {
  return [](unsigned char* ABuffer, std::size_t ASize) {
    // A failure of OpenSSL's generator raises ECryptoError with OpenSSL's queued errors.
    if (RAND_bytes(ABuffer, static_cast<int>(ASize)) != 1) RaiseCryptoError("random bytes");
  };
}

// ---- base: the RC4 machinery -------------------------------------------------------------

const std::string& TPDFCustomEncryptionAlgorithm::PasswordPadding() {
  // The length is given because the 32 fixed bytes contain zero bytes, which would end a C string
  // early.
  static const std::string padding(
      "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
      "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
      32);
  return padding;
}

std::int32_t TPDFCustomEncryptionAlgorithm::EncodePermissions(TPDFDocumentPermissions APermissions,
                                                              std::int32_t ARevision) {
  // Below revision 2, or when IsInvalidInteger holds for the revision, no flags are encoded.
  if (ARevision < 2 || IsInvalidInteger(ARevision)) return 0;
  // The bits outside the permission table start set and the permission bits are ORed in, e.g.
  // revision 3 with print only gives 0xFFFFF0C4.
  std::uint32_t flags = ARevision >= 3 ? 0xFFFFF0C0u : 0xFFFFFFC0u;
  for (const TPermissionValue& value : kPermissionValues) {
    if (APermissions.Contains(value.Member)) {
      flags |= static_cast<std::uint32_t>(ARevision >= 3 ? value.Revision3 : value.Revision2);
    }
  }
  return static_cast<std::int32_t>(flags);
}

TPDFDocumentPermissions TPDFCustomEncryptionAlgorithm::DecodePermissions(std::int32_t AFlags, std::int32_t ARevision) {
  TPDFDocumentPermissions result;
  if (ARevision < 2 || IsInvalidInteger(ARevision)) return result;
  for (const TPermissionValue& value : kPermissionValues) {
    // A permission is included when its bit for the revision is set, so at revision 3 a set 0x800
    // with a clear 0x4 gives high-resolution printing without printing.
    if ((AFlags & (ARevision >= 3 ? value.Revision3 : value.Revision2)) != 0) result.Include(value.Member);
  }
  return result;
}

bool TPDFCustomEncryptionAlgorithm::AllowPrinting() const {
  // The owner key allows everything; otherwise both print permissions must be present, so a
  // revision 3 flag set with only one of them denies printing.
  return FIsOwnerKey || (FPermissions.Contains(TPDFDocumentPermission::pdpAllowPrint) &&
                         FPermissions.Contains(TPDFDocumentPermission::pdpAllowPrintHighResolution));
}

bool TPDFCustomEncryptionAlgorithm::AllowContentExtraction() const {
  return FIsOwnerKey || (FPermissions.Contains(TPDFDocumentPermission::pdpAllowCopyContent) &&
                         FPermissions.Contains(TPDFDocumentPermission::pdpAllowExtractContent));
}

void TPDFCustomEncryptionAlgorithm::Initialize(const TPDFDocumentID& ADocumentID) {
  // Metadata counts as encrypted until Read or a subclass says otherwise.
  FEncryptMetadata = true;
  FDocumentID = ADocumentID;
}

std::string TPDFCustomEncryptionAlgorithm::GetEmptyPassword() const { return PasswordPadding(); }

std::string TPDFCustomEncryptionAlgorithm::PreparePassword(const std::string& AText) const {
  // Encodes as Windows-1250, appends the fixed padding and keeps 32 bytes, e.g. a 5-byte encoded
  // password is followed by the first 27 padding bytes.
  return (EncodeWindows1250(AText) + PasswordPadding()).substr(0, 32);
}

std::string TPDFCustomEncryptionAlgorithm::ReadPasswordHash(std::string_view ABytes) const {
  if (ABytes.size() != 32) FormatError("O and U must be 32 bytes");
  return std::string(ABytes);
}

std::int32_t TPDFCustomEncryptionAlgorithm::ReadKeyLength(const TPDFEncryptDictionary& ADictionary) const {
  // A missing Length counts as 40 bits, and bits become bytes, e.g. 128 gives 16 and 40 gives 5.
  const std::int32_t length = IsInvalidInteger(ADictionary.Length) ? 40 : ADictionary.Length;
  return length / 8;
}

void TPDFCustomEncryptionAlgorithm::Read(const TPDFEncryptDictionary& ADictionary) {
  FSecurityHandlerRevision = ADictionary.R;
  FUserPasswordHash = ReadPasswordHash(ADictionary.U);
  FEncryptionFlags = ADictionary.P;
  // An absent EncryptMetadata means true.
  FEncryptMetadata = ADictionary.EncryptMetadata.value_or(true);
  FKeyLength = ReadKeyLength(ADictionary);
  FOwnerPasswordHash = ReadPasswordHash(ADictionary.O);
  FPermissions = DecodePermissions(FEncryptionFlags, FSecurityHandlerRevision);
  // RC4 for both streams and strings until a subclass reads crypt filters.
  FStreamMethod = FStringMethod = TPDFCryptFilterMethod::cfmRC4;
}

void TPDFCustomEncryptionAlgorithm::CheckRC4KeyLength() const {
  // The key comes from an MD5 digest: more than 16 bytes cannot be had, and an empty RC4
  // key has no meaning.
  if (FKeyLength < 5 || FKeyLength > 16) FormatError("unsupported key length " + std::to_string(FKeyLength * 8));
}

std::string TPDFCustomEncryptionAlgorithm::ComputeFileKey(const std::string& APaddedUser) const {
  TMD5HashAlgorithm md5;
  md5.Add(APaddedUser);
  md5.Add(FOwnerPasswordHash);
  md5.Add(LittleEndian32(static_cast<std::uint32_t>(FEncryptionFlags)));
  md5.Add(FDocumentID[0]);
  // From revision 4, four 0xFF bytes are hashed in only when metadata is left unencrypted.
  if (FSecurityHandlerRevision >= 4 && !FEncryptMetadata) md5.Add("\xFF\xFF\xFF\xFF", 4);
  std::string digest = md5.GetHash();
  const auto n = static_cast<std::size_t>(FKeyLength);
  if (FSecurityHandlerRevision >= 3) {
    // Each of the 50 rounds hashes only the first n bytes of the previous digest, e.g. 5 bytes for
    // a 40-bit key.
    for (int round = 0; round < 50; ++round) digest = TMD5HashAlgorithm::Calculate(digest.substr(0, n));
  }
  return digest.substr(0, n);
}

std::string TPDFCustomEncryptionAlgorithm::ComputeUserHash(const std::string& APaddedUser) {
  // Sets the file key as a side effect; CheckUserPassword relies on this and restores the old key
  // on a mismatch.
  FEncryptionKey = ComputeFileKey(APaddedUser);
  // Revision 2: the 32 padding bytes RC4-encrypted under the file key.
  if (FSecurityHandlerRevision <= 2) return RC4(FEncryptionKey, PasswordPadding());
  std::string h = TMD5HashAlgorithm::Calculate(PasswordPadding() + FDocumentID[0]);
  // Revision 3 and later: MD5 of the padding and the first document ID, run through the twenty RC4
  // rounds, then filled to 32 bytes with 16 padding bytes.
  return RC4Rounds(FEncryptionKey, h, false) + PasswordPadding().substr(0, 16);
}

std::string TPDFCustomEncryptionAlgorithm::ComputeOwnerKey(const std::string& APaddedOwner) const {
  // The owner key comes from the padded owner password alone; from revision 3 the 50 extra rounds
  // hash the whole previous 16-byte digest, unlike the file key's rounds.
  std::string digest = TMD5HashAlgorithm::Calculate(APaddedOwner);
  if (FSecurityHandlerRevision >= 3) {
    for (int round = 0; round < 50; ++round) digest = TMD5HashAlgorithm::Calculate(digest);
  }
  return digest.substr(0, static_cast<std::size_t>(FKeyLength));
}

std::string TPDFCustomEncryptionAlgorithm::ComputeOwnerHash(const std::string& APaddedOwner,
                                                            const std::string& APaddedUser) const {
  const std::string ownerKey = ComputeOwnerKey(APaddedOwner);
  // O is the padded user password encrypted under the owner key, once for revision 2 and through
  // twenty upward rounds from revision 3.
  if (FSecurityHandlerRevision <= 2) return RC4(ownerKey, APaddedUser);
  return RC4Rounds(ownerKey, APaddedUser, false);
}

bool TPDFCustomEncryptionAlgorithm::CheckUserPassword(const std::string& APassword) {
  // A wrong password must not take away the key an earlier one found.
  std::string previous = FEncryptionKey;
  const std::string computed = ComputeUserHash(APassword);
  // Revision 2 compares all 32 bytes; later revisions compare only the first 16, the part that
  // depends on the key.
  const std::size_t compared = FSecurityHandlerRevision == 2 ? 32 : 16;
  if (FUserPasswordHash.compare(0, compared, computed, 0, compared) == 0) return true;
  FEncryptionKey = std::move(previous);
  return false;
}

bool TPDFCustomEncryptionAlgorithm::CheckOwnerPassword(const std::string& APassword) {
  const std::string ownerKey = ComputeOwnerKey(APassword);
  // Decrypting O gives back the padded user password (downwards from revision 3), which must then
  // pass the user check; that check also sets the file key.
  const std::string user = FSecurityHandlerRevision <= 2 ? RC4(ownerKey, FOwnerPasswordHash)
                                                         : RC4Rounds(ownerKey, FOwnerPasswordHash, true);
  return CheckUserPassword(user);
}

bool TPDFCustomEncryptionAlgorithm::ValidatePassword(const std::string& AText) {
  // The owner test comes first, so FIsOwnerKey is set when the text is the owner password even if
  // it would also pass as the user password.
  const std::string password = PreparePassword(AText);
  if (CheckOwnerPassword(password)) {
    FIsOwnerKey = true;
    return true;
  }
  return CheckUserPassword(password);
}

bool TPDFCustomEncryptionAlgorithm::CheckPassword(int AAttemptLimit, const TGetPasswordEvent& AOnGetPasswordEvent) {
  const std::string empty = GetEmptyPassword();
  // The empty password is tried as owner and then as user; FIsOwnerKey keeps the owner result
  // whether or not the user test passes.
  FIsOwnerKey = CheckOwnerPassword(empty);
  if (CheckUserPassword(empty)) return true;
  // A limit of 0 means no limit; otherwise at most that many passwords are asked for, and a
  // missing callback or one returning false ends the search.
  for (int tries = 0; AAttemptLimit == 0 || tries < AAttemptLimit; ++tries) {
    if (!AOnGetPasswordEvent) return false;
    std::string password;
    if (!AOnGetPasswordEvent(*this, password)) return false;
    if (ValidatePassword(password)) return true;
  }
  return false;
}

std::string TPDFCustomEncryptionAlgorithm::ObjectKey(std::uint32_t ANumber, std::uint16_t AGeneration,
                                                     bool AAES) const {
  // The file key, then the low three bytes of the object number and the low two of the generation,
  // least significant first.
  std::string input = FEncryptionKey;
  input.push_back(static_cast<char>(ANumber));
  input.push_back(static_cast<char>(ANumber >> 8));
  input.push_back(static_cast<char>(ANumber >> 16));
  input.push_back(static_cast<char>(AGeneration));
  input.push_back(static_cast<char>(AGeneration >> 8));
  // Only AES object keys get these four bytes before hashing.
  if (AAES) input += "sAlT";
  // n + 5 bytes capped at 16, e.g. a 5-byte file key gives 10 and a 16-byte key gives 16.
  return TMD5HashAlgorithm::Calculate(input).substr(0, std::min<std::size_t>(FEncryptionKey.size() + 5, 16));
}

std::string TPDFCustomEncryptionAlgorithm::RandomBytes(std::size_t ASize) const {
  std::string out(ASize, '\0');
  // The provider given to SetUp, or the system generator when none was given.
  const TRandomBytesProvider& random = FRandom ? FRandom : SystemRandomBytes();
  random(reinterpret_cast<unsigned char*>(out.data()), ASize);
  return out;
}

std::string TPDFCustomEncryptionAlgorithm::Decrypt(std::string_view AData, TPDFEncryptedDataKind AKind,
                                                   std::uint32_t ANumber, std::uint16_t AGeneration) const {
  // Strings and streams can use different methods.
  switch (AKind == TPDFEncryptedDataKind::edkString ? FStringMethod : FStreamMethod) {
    case TPDFCryptFilterMethod::cfmIdentity: return std::string(AData);
    case TPDFCryptFilterMethod::cfmRC4:
      if (AData.empty()) return {};
      return RC4(ObjectKey(ANumber, AGeneration, false), AData);
    // AESV2 uses the per-object key; AESV3 uses the 32-byte file key directly.
    case TPDFCryptFilterMethod::cfmAESV2: return AESPayloadDecrypt(ObjectKey(ANumber, AGeneration, true), AData);
    case TPDFCryptFilterMethod::cfmAESV3: return AESPayloadDecrypt(FEncryptionKey, AData);
  }
  return {};
}

std::string TPDFCustomEncryptionAlgorithm::Encrypt(std::string_view AData, TPDFEncryptedDataKind AKind,
                                                   std::uint32_t ANumber, std::uint16_t AGeneration) const {
  const TPDFCryptFilterMethod method = AKind == TPDFEncryptedDataKind::edkString ? FStringMethod : FStreamMethod;
  switch (method) {
    case TPDFCryptFilterMethod::cfmIdentity: return std::string(AData);
    case TPDFCryptFilterMethod::cfmRC4:
      // Empty data stays empty, and no object key is built for it.
      if (AData.empty()) return {};
      return RC4(ObjectKey(ANumber, AGeneration, false), AData);
    case TPDFCryptFilterMethod::cfmAESV2:
    case TPDFCryptFilterMethod::cfmAESV3: {
      const std::string key =
          method == TPDFCryptFilterMethod::cfmAESV2 ? ObjectKey(ANumber, AGeneration, true) : FEncryptionKey;
      // The IV leads the data; both go into one buffer.
      const std::string iv = RandomBytes(16);
      std::string out = iv;
      // Appended after the IV with the final flag, so even empty data gives 32 bytes: 16 of IV and
      // one pad block.
      AESEncryptInto(key, iv, AData, true, out);
      return out;
    }
  }
  return {};
}

void TPDFCustomEncryptionAlgorithm::SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
                                          TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom) {
  // Kept for the IVs Encrypt draws later.
  FRandom = std::move(ARandom);
  FPermissions = APermissions;
  // FSecurityHandlerRevision must already be set by Initialize or a subclass SetUp, since the
  // flags and both hashes depend on it.
  FEncryptionFlags = EncodePermissions(APermissions, FSecurityHandlerRevision);
  const std::string user = PreparePassword(AUserPassword);
  // An empty owner password makes the owner password the same as the user password.
  const std::string owner = AOwnerPassword.empty() ? user : PreparePassword(AOwnerPassword);
  // O must come before U: ComputeUserHash derives the file key, which hashes O in, and stores that
  // key in FEncryptionKey.
  FOwnerPasswordHash = ComputeOwnerHash(owner, user);
  FUserPasswordHash = ComputeUserHash(user);
}

void TPDFCustomEncryptionAlgorithm::Write(TPDFEncryptDictionary& ADictionary) const {
  // Starts from an empty dictionary, so no field of an earlier one remains.
  ADictionary = TPDFEncryptDictionary{};
  ADictionary.Filter = "Standard";
  ADictionary.V = GetVersion();
  ADictionary.R = FSecurityHandlerRevision;
  ADictionary.Length = FKeyLength * 8;
  ADictionary.P = FEncryptionFlags;
  ADictionary.O = FOwnerPasswordHash;
  ADictionary.U = FUserPasswordHash;
  // Written only when false, since an absent entry is read as true.
  if (!FEncryptMetadata) ADictionary.EncryptMetadata = false;
  // The crypt filter and the OE, UE and Perms fields are written only for the AES methods; one
  // StdCF filter serves both streams and strings.
  if (FStreamMethod == TPDFCryptFilterMethod::cfmAESV2 || FStreamMethod == TPDFCryptFilterMethod::cfmAESV3) {
    const bool aes256 = FStreamMethod == TPDFCryptFilterMethod::cfmAESV3;
    ADictionary.CF.push_back(TPDFCryptFilter{"StdCF", aes256 ? "AESV3" : "AESV2", aes256 ? 32 : 16, "DocOpen"});
    ADictionary.StmF = "StdCF";
    ADictionary.StrF = "StdCF";
    ADictionary.OE = FEncodedOwnerPassword;
    ADictionary.UE = FEncodedUserPassword;
    ADictionary.Perms = FEncryptedPermissions;
  }
}

// ---- RC4 classes -------------------------------------------------------------------------

void TPDF40BitEncryptionAlgorithm::Initialize(const TPDFDocumentID& ADocumentID) {
  TPDFCustomEncryptionAlgorithm::Initialize(ADocumentID);
  // Writing defaults: revision 2 and a 5-byte key. On reading, Create replaces R and Read takes
  // the length from the dictionary.
  FSecurityHandlerRevision = 2;
  FKeyLength = 5;
}

void TPDFGreater40BitEncryptionAlgorithm::Initialize(const TPDFDocumentID& ADocumentID) {
  TPDFCustomEncryptionAlgorithm::Initialize(ADocumentID);
  // Writing defaults: revision 3 and a 16-byte key. On reading, R and Length from the dictionary
  // replace them.
  FSecurityHandlerRevision = 3;
  FKeyLength = 16;
}

void TPDFGreater40BitEncryptionAlgorithm::Read(const TPDFEncryptDictionary& ADictionary) {
  TPDFCustomEncryptionAlgorithm::Read(ADictionary);
  // Only 5 to 16 bytes pass; a missing Length gives 5.
  CheckRC4KeyLength();
}

// ---- crypt filters -----------------------------------------------------------------------

std::string TPDFAESBasedEncryptionAlgorithm::ReadPasswordHash(std::string_view ABytes) const {
  // R 5 and 6 hold 48 bytes: hash, validation salt, key salt. Some writers pad to 127.
  if (FSecurityHandlerRevision == 5 || FSecurityHandlerRevision == 6) return FixedLength(ABytes, 48);
  return TPDFCustomEncryptionAlgorithm::ReadPasswordHash(ABytes);
}

void TPDFAESBasedEncryptionAlgorithm::ReadCryptFilters(const TPDFEncryptDictionary& ADictionary) {
  FStreamFilterName = ADictionary.StmF;
  FStringFilterName = ADictionary.StrF;
  // OE, UE and Perms are taken only above revision 4.
  if (FSecurityHandlerRevision > 4) {
    FEncodedOwnerPassword = ADictionary.OE;
    FEncodedUserPassword = ADictionary.UE;
    FEncryptedPermissions = ADictionary.Perms;
  }
  bool keyLengthSet = false;
  auto resolve = [&](const std::string& AName) {
    // A missing StmF or StrF means Identity.
    if (AName.empty() || AName == "Identity") return TPDFCryptFilterMethod::cfmIdentity;
    auto filter = std::find_if(ADictionary.CF.begin(), ADictionary.CF.end(),
                               [&](const TPDFCryptFilter& AFilter) { return AFilter.Name == AName; });
    // A filter name that CF does not define is a format error, not Identity.
    if (filter == ADictionary.CF.end()) FormatError("crypt filter " + AName + " is not defined");
    TPDFCryptFilterMethod method;
    // None means no encryption and sets neither the method version nor the key length.
    if (filter->CFM == "None") return TPDFCryptFilterMethod::cfmIdentity;
    if (filter->CFM == "V2") {
      FCryptMethodVersion = TPDFCryptMethodVersion::cmvV2;
      method = TPDFCryptFilterMethod::cfmRC4;
    } else if (filter->CFM == "AESV2") {
      FCryptMethodVersion = TPDFCryptMethodVersion::cmvAESV2;
      method = TPDFCryptFilterMethod::cfmAESV2;
    } else {
      // Any method name other than None, V2 and AESV2 is taken as AESV3.
      FCryptMethodVersion = TPDFCryptMethodVersion::cmvAESV3;
      method = TPDFCryptFilterMethod::cfmAESV3;
    }
    // Only the first filter that is neither Identity nor None decides the key length; the second
    // is not checked against it.
    if (!keyLengthSet) {
      keyLengthSet = true;
      if (method == TPDFCryptFilterMethod::cfmAESV2) {
        FKeyLength = 16;
      } else if (method == TPDFCryptFilterMethod::cfmAESV3) {
        FKeyLength = 32;
      } else {
        // A V2 Length may be in bytes or in bits, bytes being tried first: with m 16, Length 16
        // and 128 both give 16 bytes, 40 gives 5, and 200 fails.
        const std::int32_t m = FSecurityHandlerRevision > 4 ? 32 : 16;
        const std::int32_t length = filter->Length;
        if (!IsInvalidInteger(length) && length >= 5 && length <= m) {
          FKeyLength = length;
        } else if (!IsInvalidInteger(length) && length >= 40 && length <= 8 * m && length % 8 == 0) {
          FKeyLength = length / 8;
        } else {
          FormatError("crypt filter " + AName + " has no valid Length");
        }
      }
    }
    return method;
  };
  // FCryptMethodVersion ends as the method of whichever filter resolves last, the string filter
  // after the stream filter.
  FStreamMethod = resolve(FStreamFilterName);
  FStringMethod = resolve(FStringFilterName);
}

void TPDFMixedEncryptionAlgorithm::Read(const TPDFEncryptDictionary& ADictionary) {
  TPDFCustomEncryptionAlgorithm::Read(ADictionary);
  // Crypt filters are read only for revision 4; other revisions keep RC4 and the dictionary's
  // Length.
  if (FSecurityHandlerRevision == 4) ReadCryptFilters(ADictionary);
  CheckRC4KeyLength();
}

void TPDFMixedEncryptionAlgorithm::SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
                                         TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom) {
  // Revision 4 with AESV2 for streams and strings is set before the base SetUp, which reads the
  // revision and the key length.
  FSecurityHandlerRevision = 4;
  FKeyLength = 16;
  FCryptMethodVersion = TPDFCryptMethodVersion::cmvAESV2;
  FStreamFilterName = FStringFilterName = "StdCF";
  FStreamMethod = FStringMethod = TPDFCryptFilterMethod::cfmAESV2;
  TPDFCustomEncryptionAlgorithm::SetUp(AUserPassword, AOwnerPassword, APermissions, std::move(ARandom));
}

// ---- AES-256 -----------------------------------------------------------------------------

std::string TPDFAESEncryptionAlgorithm::Hash(std::int32_t ARevision, std::string_view APassword,
                                             std::string_view ASalt, std::string_view AUserKey) {
  std::string input;
  // Revision 5 ends here with SHA-256 of password, salt and user key; the user key is the 48-byte
  // U for owner hashes and empty for user hashes.
  input.append(APassword).append(ASalt).append(AUserKey);
  std::string k = TSHA256HashAlgorithm::Calculate(input);
  if (ARevision < 6) return k;
  std::string k1;
  for (int round = 1;; ++round) {
    std::string block;
    // Each round joins the password, the current hash and the user key; the first hash is the
    // 32-byte SHA-256 above, later ones may be 48 or 64 bytes.
    block.append(APassword).append(k).append(AUserKey);
    k1.clear();
    k1.reserve(block.size() * 64);
    // 64 copies always make a multiple of 16 bytes, so the non-final AES call below never meets a
    // part block.
    for (int repeat = 0; repeat < 64; ++repeat) k1 += block;
    // AES-128-CBC keyed by the first 16 bytes of the hash, with the next 16 as the IV.
    const std::string e = AESEncrypt(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1, false);
    unsigned sum = 0;
    // Since 256 leaves 1 when divided by 3, this byte sum modulo 3 equals the first 16 cipher
    // bytes, read as one number, modulo 3; it picks SHA-256, SHA-384 or SHA-512.
    for (int i = 0; i < 16; ++i) sum += static_cast<std::uint8_t>(e[i]);
    // The rounds are most of a save's fixed cost (the e-mail run encrypts thousands of payslips):
    // they hash through OpenSSL's tuned digests rather than the portable ones.
    unsigned char digest[SHA512_DIGEST_LENGTH];
    const auto* data = reinterpret_cast<const unsigned char*>(e.data());
    switch (sum % 3) {
      case 0: ::SHA256(data, e.size(), digest), k.assign(reinterpret_cast<char*>(digest), SHA256_DIGEST_LENGTH); break;
      case 1: ::SHA384(data, e.size(), digest), k.assign(reinterpret_cast<char*>(digest), SHA384_DIGEST_LENGTH); break;
      default: ::SHA512(data, e.size(), digest), k.assign(reinterpret_cast<char*>(digest), SHA512_DIGEST_LENGTH); break;
    }
    // At least 64 rounds; from then on the loop stops once the last cipher byte is at most round
    // minus 32, e.g. in round 64 a last byte of 32 or less ends it.
    if (round >= 64 && static_cast<std::uint8_t>(e.back()) <= round - 32) break;
  }
  // The result is always 32 bytes, the start of the last digest.
  return k.substr(0, 32);
}

std::string TPDFAESEncryptionAlgorithm::PreparePassword(const std::string& AText) const {
  // Other readers and writers cut the UTF-8 password at 127 bytes; so must we, or a long
  // password would open nowhere else.
  return AText.substr(0, 127);
}

void TPDFAESEncryptionAlgorithm::Read(const TPDFEncryptDictionary& ADictionary) {
  TPDFCustomEncryptionAlgorithm::Read(ADictionary);
  // AES-256 for both until the revision is known; revisions other than 5 and 6 return with no
  // salts read, and their password checks then fail.
  FStreamMethod = FStringMethod = TPDFCryptFilterMethod::cfmAESV3;
  FCryptMethodVersion = TPDFCryptMethodVersion::cmvAESV3;
  FKeyLength = 32;
  if (FSecurityHandlerRevision != 5 && FSecurityHandlerRevision != 6) return;
  ReadCryptFilters(ADictionary);
  // The key is the 32-byte file key itself whatever the filter names; only Identity differs.
  for (TPDFCryptFilterMethod* method : {&FStreamMethod, &FStringMethod}) {
    if (*method != TPDFCryptFilterMethod::cfmIdentity) *method = TPDFCryptFilterMethod::cfmAESV3;
  }
  // Set again because ReadCryptFilters may have taken another length from a V2 filter.
  FKeyLength = 32;
  // Bytes 32 to 39 of O and U are the validation salts and 40 to 47 the key salts;
  // ReadPasswordHash made both 48 bytes long.
  FOwnerValidationSalt = FOwnerPasswordHash.substr(32, 8);
  FOwnerKeySalt = FOwnerPasswordHash.substr(40, 8);
  FUserValidationSalt = FUserPasswordHash.substr(32, 8);
  FUserKeySalt = FUserPasswordHash.substr(40, 8);
}

bool TPDFAESEncryptionAlgorithm::RecoverFileKey(std::string_view AKey, std::string_view AEncodedKey) {
  // Only a 32-byte OE or UE can hold the file key.
  if (AEncodedKey.size() != 32) return false;
  std::string previous = FEncryptionKey;
  // Two blocks under the zero IV and no padding; nothing in the decryption tells a wrong key, so
  // the Perms test below decides.
  FEncryptionKey = AESDecrypt(AKey, kZeroIV, AEncodedKey, false);
  if (CheckPermissions()) return true;
  // A failed attempt restores the key an earlier check found.
  FEncryptionKey = std::move(previous);
  return false;
}

bool TPDFAESEncryptionAlgorithm::CheckPermissions() const {
  if (FEncryptedPermissions.size() < 16 || FEncryptionKey.size() != 32) return false;
  const std::string perms =
      AESDecrypt(FEncryptionKey, kZeroIV, std::string_view(FEncryptedPermissions).substr(0, 16), false, CRYPT_MODE_ECB);
  // The decrypted block must hold these three bytes at offset 9, where SetUp writes them.
  if (perms.compare(9, 3, "adb") != 0) return false;
  const std::uint32_t low = static_cast<std::uint8_t>(perms[0]) | static_cast<std::uint8_t>(perms[1]) << 8 |
                            static_cast<std::uint8_t>(perms[2]) << 16;
  // The low 24 bits of P must match bytes 0 to 2, e.g. P 0xFFFFF0C4 needs C4 F0 FF.
  return low == (static_cast<std::uint32_t>(FEncryptionFlags) & 0xFFFFFF);
}

bool TPDFAESEncryptionAlgorithm::CheckUserPassword(const std::string& APassword) {
  if (FSecurityHandlerRevision != 5 && FSecurityHandlerRevision != 6) return false;
  // The user hash takes no user key; the first 32 bytes of U must match it.
  const std::string hash = Hash(FSecurityHandlerRevision, APassword, FUserValidationSalt, {});
  if (FUserPasswordHash.compare(0, 32, hash) != 0) return false;
  return RecoverFileKey(Hash(FSecurityHandlerRevision, APassword, FUserKeySalt, {}), FEncodedUserPassword);
}

bool TPDFAESEncryptionAlgorithm::CheckOwnerPassword(const std::string& APassword) {
  if (FSecurityHandlerRevision != 5 && FSecurityHandlerRevision != 6) return false;
  // Owner hashes mix in the whole 48-byte U.
  const std::string hash = Hash(FSecurityHandlerRevision, APassword, FOwnerValidationSalt, FUserPasswordHash);
  if (FOwnerPasswordHash.compare(0, 32, hash) != 0) return false;
  return RecoverFileKey(Hash(FSecurityHandlerRevision, APassword, FOwnerKeySalt, FUserPasswordHash),
                        FEncodedOwnerPassword);
}

void TPDFAESEncryptionAlgorithm::SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
                                       TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom) {
  FRandom = std::move(ARandom);
  FSecurityHandlerRevision = 6;
  FKeyLength = 32;
  FCryptMethodVersion = TPDFCryptMethodVersion::cmvAESV3;
  FStreamFilterName = FStringFilterName = "StdCF";
  FStreamMethod = FStringMethod = TPDFCryptFilterMethod::cfmAESV3;
  FPermissions = APermissions;
  FEncryptionFlags = EncodePermissions(APermissions, FSecurityHandlerRevision);
  const std::string user = PreparePassword(AUserPassword);
  const std::string owner = AOwnerPassword.empty() ? user : PreparePassword(AOwnerPassword);

  // Every SetUp draws a new file key and four new 8-byte salts.
  FEncryptionKey = RandomBytes(32);
  FUserValidationSalt = RandomBytes(8);
  FUserKeySalt = RandomBytes(8);
  FOwnerValidationSalt = RandomBytes(8);
  FOwnerKeySalt = RandomBytes(8);

  // U is 48 bytes: the hash, the validation salt and the key salt.
  FUserPasswordHash = Hash(6, user, FUserValidationSalt, {}) + FUserValidationSalt + FUserKeySalt;
  // UE is the file key under the key-salt hash with the zero IV and no padding, exactly 32 bytes.
  FEncodedUserPassword = AESEncrypt(Hash(6, user, FUserKeySalt, {}), kZeroIV, FEncryptionKey, false);
  // O comes after U because its hashes take the finished U.
  FOwnerPasswordHash =
      Hash(6, owner, FOwnerValidationSalt, FUserPasswordHash) + FOwnerValidationSalt + FOwnerKeySalt;
  FEncodedOwnerPassword =
      AESEncrypt(Hash(6, owner, FOwnerKeySalt, FUserPasswordHash), kZeroIV, FEncryptionKey, false);

  // The Perms block: P in 4 little-endian bytes, four 0xFF bytes, T or F for metadata at offset 8,
  // the three check bytes at 9, then 4 random bytes, 16 in all.
  std::string perms = LittleEndian32(static_cast<std::uint32_t>(FEncryptionFlags));
  perms += "\xFF\xFF\xFF\xFF";
  perms += FEncryptMetadata ? 'T' : 'F';
  perms += "adb";
  perms += RandomBytes(4);
  // One ECB block under the file key; CheckPermissions reads it back the same way.
  FEncryptedPermissions = AESEncrypt(FEncryptionKey, kZeroIV, perms, false, CRYPT_MODE_ECB);
}

// ---- choice of class ---------------------------------------------------------------------

std::unique_ptr<TPDFCustomEncryptionAlgorithm> TEncryptionAlgorithms::Create(const TPDFEncryptDictionary& ADictionary,
                                                                             const TPDFDocumentID& ADocumentID) {
  std::unique_ptr<TPDFCustomEncryptionAlgorithm> handler;
  // V 1, 2, 4 and 5 pick a class; V 3 and every other value are refused.
  switch (ADictionary.V) {
    case 1: handler = std::make_unique<TPDF40BitEncryptionAlgorithm>(); break;
    case 2: handler = std::make_unique<TPDFGreater40BitEncryptionAlgorithm>(); break;
    case 4: handler = std::make_unique<TPDFMixedEncryptionAlgorithm>(); break;
    case 5: handler = std::make_unique<TPDFAESEncryptionAlgorithm>(); break;
    default: throw ESecurityHandlerError(kUnsupportedHandlerText);
  }
  handler->Initialize(ADocumentID);
  // R decides how O and U are read, so it is known before them.
  handler->FSecurityHandlerRevision = ADictionary.R;
  handler->Read(ADictionary);
  return handler;
}

std::unique_ptr<TPDFCustomEncryptionAlgorithm> TEncryptionAlgorithms::Create(const TPDFDocumentID& ADocumentID,
                                                                             TEncryptionAlgorithmType AType,
                                                                             const std::string& AUserPassword,
                                                                             const std::string& AOwnerPassword,
                                                                             TPDFDocumentPermissions APermissions,
                                                                             TRandomBytesProvider ARandom) {
  std::unique_ptr<TPDFCustomEncryptionAlgorithm> handler;
  switch (AType) {
    // eatRC128Bit gives revision 3 RC4, eatAES revision 6 AES-256, eatAES128 revision 4 AESV2, and
    // any other type the revision 2 handler with a 5-byte key.
    case TEncryptionAlgorithmType::eatRC128Bit: handler = std::make_unique<TPDFGreater40BitEncryptionAlgorithm>(); break;
    case TEncryptionAlgorithmType::eatAES: handler = std::make_unique<TPDFAESEncryptionAlgorithm>(); break;
    case TEncryptionAlgorithmType::eatAES128: handler = std::make_unique<TPDFMixedEncryptionAlgorithm>(); break;
    default: handler = std::make_unique<TPDF40BitEncryptionAlgorithm>(); break;
  }
  // Initialize sets the document ID and the writing defaults before SetUp hashes with them.
  handler->Initialize(ADocumentID);
  handler->SetUp(AUserPassword, AOwnerPassword, APermissions, std::move(ARandom));
  return handler;
}

}  // namespace lockwen
