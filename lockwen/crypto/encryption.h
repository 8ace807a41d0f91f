#pragma once

// The PDF standard security handler: RC4 (40 to 128 bit), the V 4 crypt filters (RC4 or
// AES-128) and AES-256 (R 5 and 6), for reading and for writing.
//
// It knows nothing of the PDF object model: the caller reads the Encrypt dictionary into a
// TPDFEncryptDictionary and writes the one Write fills back out. Byte strings are
// std::string; passwords are UTF-8 text.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lockwen {

// The engine's mark for a number that is absent (a missing integer entry).
inline constexpr std::int32_t kInvalidInteger = -2147483647;
inline constexpr bool IsInvalidInteger(std::int64_t AValue) {
  return AValue >= std::int64_t{kInvalidInteger} - 1 && AValue <= std::int64_t{kInvalidInteger} + 1;
}

// The security handler's own algorithm and permission types. The library's interface has types of
// the same names for its callers (plain enums, without AES-128); this namespace keeps the two apart
// for the linker, while code that sees only this header still names them as lockwen::….
inline namespace handler {

// eatAES is AES-256 (V 5, R 6) and the library's default; eatAES128 is AES-128 (V 4, R 4).
// The RC4 members keep their values for callers who ask for them.
enum class TEncryptionAlgorithmType : std::uint8_t { eatRC40Bit = 0, eatRC128Bit = 1, eatAES = 2, eatAES128 = 3 };
inline constexpr TEncryptionAlgorithmType kDefaultEncryptionAlgorithm = TEncryptionAlgorithmType::eatAES;

enum class TPDFDocumentPermission : std::uint8_t {
  pdpAllowPrint = 0,
  pdpAllowPrintHighResolution = 1,
  pdpAllowCopyContent = 2,
  pdpAllowEditContent = 3,
  pdpAllowExtractContent = 4,
  pdpAllowAddOrModifyTextAnnotations = 5,
  pdpAllowFillFields = 6,
  pdpAllowAssembleDocument = 7,
};

// A set of permissions; bit n is member n.
class TPDFDocumentPermissions {
public:
  constexpr TPDFDocumentPermissions() = default;
  constexpr explicit TPDFDocumentPermissions(std::uint8_t ABits) : FBits(ABits) {}
  constexpr TPDFDocumentPermissions(std::initializer_list<TPDFDocumentPermission> AMembers) {
    for (TPDFDocumentPermission member : AMembers) FBits |= Bit(member);
  }
  static constexpr TPDFDocumentPermissions All() { return TPDFDocumentPermissions(0xFF); }

  constexpr bool Contains(TPDFDocumentPermission AMember) const { return (FBits & Bit(AMember)) != 0; }
  constexpr void Include(TPDFDocumentPermission AMember) { FBits |= Bit(AMember); }
  constexpr void Exclude(TPDFDocumentPermission AMember) { FBits &= static_cast<std::uint8_t>(~Bit(AMember)); }
  constexpr std::uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TPDFDocumentPermissions, TPDFDocumentPermissions) = default;

private:
  static constexpr std::uint8_t Bit(TPDFDocumentPermission AMember) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AMember));
  }
  std::uint8_t FBits = 0;
};

}  // namespace handler

enum class TPDFCryptMethodVersion : std::uint8_t { cmvV2 = 0, cmvAESV2 = 1, cmvAESV3 = 2 };

// How the strings or the streams of a document are encrypted, after the crypt filters
// StrF and StmF were resolved.
enum class TPDFCryptFilterMethod : std::uint8_t { cfmIdentity, cfmRC4, cfmAESV2, cfmAESV3 };

// Strings and streams may use different crypt filters (StrF, StmF), so every call says which.
enum class TPDFEncryptedDataKind : std::uint8_t { edkString, edkStream };

// The two elements of the trailer's ID; only the first takes part in key derivation.
using TPDFDocumentID = std::array<std::string, 2>;

// One entry of the CF dictionary.
struct TPDFCryptFilter {
  std::string Name;                        // the key in CF, e.g. "StdCF"
  std::string CFM;                         // name value, empty when missing
  std::int32_t Length = kInvalidInteger;
  std::string AuthEvent;                   // name value, empty when missing
};

// The values of an Encrypt dictionary. Integers missing from the dictionary are
// kInvalidInteger; names and byte strings missing are empty.
// A writer emits what Write filled in this order, each entry only when present: V, R,
// Filter, O, U, EncryptMetadata, P, Length, then CF, StmF, StrF, OE, UE, Perms. O, U, OE, UE
// and Perms are written as hexadecimal strings and never encrypted; so are the two
// elements of the trailer's ID.
struct TPDFEncryptDictionary {
  std::string Filter;
  std::int32_t V = kInvalidInteger;
  std::int32_t R = kInvalidInteger;
  std::int32_t Length = kInvalidInteger;
  std::int32_t P = kInvalidInteger;
  std::string O;
  std::string U;
  std::string OE;
  std::string UE;
  std::string Perms;
  std::optional<bool> EncryptMetadata;
  std::vector<TPDFCryptFilter> CF;
  std::string StmF;
  std::string StrF;
  std::string EFF;
};

// A refusal of the security handler (the engine reports it as its encryption exception).
class ESecurityHandlerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The Encrypt dictionary is malformed (the engine answers it with its abort signal, as for
// any other malformed input).
class ESecurityHandlerFormatError : public ESecurityHandlerError {
public:
  using ESecurityHandlerError::ESecurityHandlerError;
};

inline constexpr const char* kUnsupportedHandlerText = "The document is encrypted with an unsupported security handler.";

class TPDFCustomEncryptionAlgorithm;

// Asked for a password when the empty one does not open the document; false gives up.
using TGetPasswordEvent = std::function<bool(TPDFCustomEncryptionAlgorithm& Sender, std::string& Password)>;

// Fills a buffer with random bytes; must be safe to call from several threads at once.
using TRandomBytesProvider = std::function<void(unsigned char* ABuffer, std::size_t ASize)>;
TRandomBytesProvider SystemRandomBytes();

class TPDFCustomEncryptionAlgorithm {
public:
  virtual ~TPDFCustomEncryptionAlgorithm() = default;
  TPDFCustomEncryptionAlgorithm(const TPDFCustomEncryptionAlgorithm&) = delete;
  TPDFCustomEncryptionAlgorithm& operator=(const TPDFCustomEncryptionAlgorithm&) = delete;

  virtual TEncryptionAlgorithmType GetType() const = 0;
  virtual std::int32_t GetVersion() const = 0;

  // The empty password first, then up to AAttemptLimit passwords from the event (0: no
  // limit; negative: none). True leaves the file key in place for Decrypt.
  bool CheckPassword(int AAttemptLimit, const TGetPasswordEvent& AOnGetPasswordEvent);
  // Owner password first, then user password.
  virtual bool ValidatePassword(const std::string& AText);

  // Thread-safe: each call forms its own object key. The generation number is the one the
  // object was stored with; the writer numbers every object with generation 0.
  std::string Decrypt(std::string_view AData, TPDFEncryptedDataKind AKind, std::uint32_t ANumber,
                      std::uint16_t AGeneration = 0) const;
  // AES output starts with a fresh random IV per call.
  std::string Encrypt(std::string_view AData, TPDFEncryptedDataKind AKind, std::uint32_t ANumber,
                      std::uint16_t AGeneration = 0) const;

  void Write(TPDFEncryptDictionary& ADictionary) const;

  TPDFDocumentPermissions Permissions() const { return FPermissions; }
  std::int32_t EncryptionFlags() const { return FEncryptionFlags; }
  bool IsOwnerKey() const { return FIsOwnerKey; }
  bool GetEncryptMetadata() const { return FEncryptMetadata; }
  std::int32_t Revision() const { return FSecurityHandlerRevision; }
  std::int32_t KeyLength() const { return FKeyLength; }
  // The file key the last successful password check (or the writing set-up) derived.
  const std::string& FileKey() const { return FEncryptionKey; }
  const std::string& OwnerPasswordHash() const { return FOwnerPasswordHash; }
  const std::string& UserPasswordHash() const { return FUserPasswordHash; }
  const std::string& EncodedOwnerPassword() const { return FEncodedOwnerPassword; }
  const std::string& EncodedUserPassword() const { return FEncodedUserPassword; }
  const std::string& EncryptedPermissions() const { return FEncryptedPermissions; }
  TPDFCryptFilterMethod StreamMethod() const { return FStreamMethod; }
  TPDFCryptFilterMethod StringMethod() const { return FStringMethod; }
  TPDFCryptMethodVersion CryptMethodVersion() const { return FCryptMethodVersion; }
  bool AllowPrinting() const;
  bool AllowContentExtraction() const;

  // The 32-byte padding string of the standard (algorithm 2, step a).
  static const std::string& PasswordPadding();
  static std::int32_t EncodePermissions(TPDFDocumentPermissions APermissions, std::int32_t ARevision);
  static TPDFDocumentPermissions DecodePermissions(std::int32_t AFlags, std::int32_t ARevision);

protected:
  friend class TEncryptionAlgorithms;
  TPDFCustomEncryptionAlgorithm() = default;

  virtual bool CheckOwnerPassword(const std::string& APassword);
  virtual bool CheckUserPassword(const std::string& APassword);
  virtual std::string PreparePassword(const std::string& AText) const;
  virtual std::string ReadPasswordHash(std::string_view ABytes) const;
  virtual void Initialize(const TPDFDocumentID& ADocumentID);
  virtual std::string GetEmptyPassword() const;
  virtual void Read(const TPDFEncryptDictionary& ADictionary);
  virtual std::int32_t ReadKeyLength(const TPDFEncryptDictionary& ADictionary) const;
  // The writing constructor's work, after Initialize.
  virtual void SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
                     TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom);

  // ISO 32000-1 algorithms 2 to 5 over padded passwords.
  std::string ComputeFileKey(const std::string& APaddedUser) const;
  std::string ComputeUserHash(const std::string& APaddedUser);
  std::string ComputeOwnerKey(const std::string& APaddedOwner) const;
  std::string ComputeOwnerHash(const std::string& APaddedOwner, const std::string& APaddedUser) const;
  std::string ObjectKey(std::uint32_t ANumber, std::uint16_t AGeneration, bool AAES) const;
  // Rejects key lengths the MD5-based derivation cannot give.
  void CheckRC4KeyLength() const;
  std::string RandomBytes(std::size_t ASize) const;

  TPDFDocumentPermissions FPermissions;
  TPDFCryptMethodVersion FCryptMethodVersion = TPDFCryptMethodVersion::cmvV2;
  TPDFDocumentID FDocumentID;
  bool FEncryptMetadata = true;
  bool FIsOwnerKey = false;
  std::string FStreamFilterName;
  std::string FStringFilterName;
  std::string FEncodedOwnerPassword;
  std::string FEncodedUserPassword;
  std::string FEncryptedPermissions;
  std::int32_t FEncryptionFlags = 0;
  std::string FEncryptionKey;
  std::int32_t FKeyLength = 0;
  std::string FOwnerPasswordHash;
  std::int32_t FSecurityHandlerRevision = kInvalidInteger;
  std::string FUserPasswordHash;
  TPDFCryptFilterMethod FStreamMethod = TPDFCryptFilterMethod::cfmRC4;
  TPDFCryptFilterMethod FStringMethod = TPDFCryptFilterMethod::cfmRC4;
  TRandomBytesProvider FRandom;
};

// V 1: RC4 with a 40-bit key, R 2.
class TPDF40BitEncryptionAlgorithm : public TPDFCustomEncryptionAlgorithm {
public:
  TEncryptionAlgorithmType GetType() const override { return TEncryptionAlgorithmType::eatRC40Bit; }
  std::int32_t GetVersion() const override { return 1; }

protected:
  void Initialize(const TPDFDocumentID& ADocumentID) override;
  std::int32_t ReadKeyLength(const TPDFEncryptDictionary&) const override { return 5; }
};

// V 2: RC4 with keys of 40 to 128 bits, R 3 when written.
class TPDFGreater40BitEncryptionAlgorithm : public TPDFCustomEncryptionAlgorithm {
public:
  TEncryptionAlgorithmType GetType() const override { return TEncryptionAlgorithmType::eatRC128Bit; }
  std::int32_t GetVersion() const override { return 2; }

protected:
  void Initialize(const TPDFDocumentID& ADocumentID) override;
  void Read(const TPDFEncryptDictionary& ADictionary) override;
};

// What the crypt-filter handlers share: CF, StmF and StrF, and the 48-byte hashes of R 5, 6.
class TPDFAESBasedEncryptionAlgorithm : public TPDFCustomEncryptionAlgorithm {
protected:
  std::string ReadPasswordHash(std::string_view ABytes) const override;
  void ReadCryptFilters(const TPDFEncryptDictionary& ADictionary);
};

// V 4: crypt filters with RC4 or AES-128, R 4.
class TPDFMixedEncryptionAlgorithm : public TPDFAESBasedEncryptionAlgorithm {
public:
  TEncryptionAlgorithmType GetType() const override { return TEncryptionAlgorithmType::eatAES128; }
  std::int32_t GetVersion() const override { return 4; }

protected:
  void Read(const TPDFEncryptDictionary& ADictionary) override;
  void SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
             TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom) override;
};

// V 5: AES-256, R 6 (and the deprecated R 5 for reading).
class TPDFAESEncryptionAlgorithm : public TPDFAESBasedEncryptionAlgorithm {
public:
  TEncryptionAlgorithmType GetType() const override { return TEncryptionAlgorithmType::eatAES; }
  std::int32_t GetVersion() const override { return 5; }

  // The hash of ISO 32000-2 algorithm 2.B (R 6) or plain SHA-256 (R 5) over password, salt
  // and user key (the 48-byte U for the owner hashes, empty for the user hashes).
  static std::string Hash(std::int32_t ARevision, std::string_view APassword, std::string_view ASalt,
                          std::string_view AUserKey);

protected:
  bool CheckOwnerPassword(const std::string& APassword) override;
  bool CheckUserPassword(const std::string& APassword) override;
  std::string PreparePassword(const std::string& AText) const override;
  std::string GetEmptyPassword() const override { return {}; }
  void Read(const TPDFEncryptDictionary& ADictionary) override;
  void SetUp(const std::string& AUserPassword, const std::string& AOwnerPassword,
             TPDFDocumentPermissions APermissions, TRandomBytesProvider ARandom) override;

private:
  bool RecoverFileKey(std::string_view AKey, std::string_view AEncodedKey);
  bool CheckPermissions() const;

  std::string FOwnerKeySalt;
  std::string FOwnerValidationSalt;
  std::string FUserKeySalt;
  std::string FUserValidationSalt;
};

class TEncryptionAlgorithms {
public:
  // The handler the dictionary's V names (1, 2, 4 or 5). Any other V is refused with
  // ESecurityHandlerError: reading such a document undecrypted would give garbage.
  // A malformed dictionary raises ESecurityHandlerFormatError.
  static std::unique_ptr<TPDFCustomEncryptionAlgorithm> Create(const TPDFEncryptDictionary& ADictionary,
                                                               const TPDFDocumentID& ADocumentID);
  // A handler for writing: O, U (and for AES-256 OE, UE, Perms) and the file key are
  // computed here. An empty owner password means the user password. ARandom defaults to
  // the system's generator; RC4 draws nothing from it.
  static std::unique_ptr<TPDFCustomEncryptionAlgorithm> Create(const TPDFDocumentID& ADocumentID,
                                                               TEncryptionAlgorithmType AType,
                                                               const std::string& AUserPassword,
                                                               const std::string& AOwnerPassword,
                                                               TPDFDocumentPermissions APermissions,
                                                               TRandomBytesProvider ARandom = {});
};

}  // namespace lockwen
