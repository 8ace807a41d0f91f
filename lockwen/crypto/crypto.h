#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace lockwen {

// ---- RC4 ---------------------------------------------------------------------------------
// Our own: OpenSSL 3 keeps RC4 only in its legacy provider.

struct TRC4State {
  std::array<std::uint8_t, 256> S{};
  std::uint8_t I = 0;
  std::uint8_t J = 0;
};

// Key set-up over the whole key; an empty key is refused (it has no permutation to give).
TRC4State RC4SetKey(std::string_view AKey);
// Continues from the state the previous call left; encrypting and decrypting are the same.
std::string RC4Crypt(TRC4State& AState, std::string_view AData);
// One-shot form with a fresh state.
std::string RC4(std::string_view AKey, std::string_view AData);

// ---- platform algorithms -----------------------------------------------------------------

// Platform provider types and algorithm identifiers. They are the numbers the handler has
// always named its algorithms by; here they only select the OpenSSL cipher.
enum : std::uint32_t {
  PROV_RSA_FULL = 1,
  PROV_RSA_AES = 24,
  CALG_RC4 = 0x6801,
  CALG_AES_128 = 0x660E,
  CALG_AES_192 = 0x660F,
  CALG_AES_256 = 0x6610,
  CALG_SHA1 = 0x8004,
  CALG_SHA_256 = 0x800C,
  CALG_SHA_384 = 0x800D,
  CALG_SHA_512 = 0x800E,
};

enum : std::uint32_t { CRYPT_MODE_CBC = 1, CRYPT_MODE_ECB = 2 };

class TCryptoAlgorithms {
public:
  struct TMapItem {
    const char* Name;
    std::uint32_t Provider;
    std::uint32_t Algorithm;
    std::uint32_t KeySize;
  };
  static const std::array<TMapItem, 8>& Map();
  // The first row of that name (case-sensitive) and key size in bits; false, with the
  // outputs untouched, when there is none.
  static bool GetInfo(std::string_view AName, std::uint32_t AKeySize, std::uint32_t& AAlgorithmID,
                      std::uint32_t& AProviderID);
};

class ICryptoProvider {
public:
  virtual ~ICryptoProvider() = default;
  virtual std::uint32_t GetHandle() const = 0;
};

// OpenSSL needs no provider context for the default algorithms; the object stays so a key
// keeps the provider it was made with, and so an unknown provider type fails where the
// platform failed.
class TCryptoProvider final : public ICryptoProvider {
public:
  TCryptoProvider(std::string_view ACSPName, std::uint32_t AProviderType);
  std::uint32_t GetHandle() const override { return FHandle; }

private:
  std::uint32_t FHandle;
};

class ICryptoKey {
public:
  virtual ~ICryptoKey() = default;
  virtual std::size_t GetBlockSize() const = 0;
  virtual std::uint32_t GetChainingMode() const = 0;
  virtual EVP_CIPHER_CTX* GetHandle() = 0;
  virtual void SetChainingMode(std::uint32_t AMode) = 0;
  virtual std::string GetIV() const = 0;
  virtual std::shared_ptr<ICryptoProvider> GetProvider() const = 0;
  virtual void SetIV(std::string_view AIV) = 0;
};

// An imported raw AES key with its chaining mode and IV. The cipher context keeps the CBC
// chain from one TCipher call to the next until a call with the final flag ends the message.
class TCryptoKey final : public ICryptoKey {
public:
  TCryptoKey(std::shared_ptr<ICryptoProvider> AProvider, std::uint32_t AAlgorithm, std::string_view AKey);
  ~TCryptoKey() override;
  TCryptoKey(const TCryptoKey&) = delete;
  TCryptoKey& operator=(const TCryptoKey&) = delete;

  std::size_t GetBlockSize() const override { return 16; }
  std::uint32_t GetChainingMode() const override { return FMode; }
  EVP_CIPHER_CTX* GetHandle() override { return FHandle; }
  void SetChainingMode(std::uint32_t AMode) override;
  std::string GetIV() const override { return FIV; }
  std::shared_ptr<ICryptoProvider> GetProvider() const override { return FProvider; }
  void SetIV(std::string_view AIV) override;

  // Starts the cipher context for a message when none is running.
  void Begin(bool AEncrypt);
  void End() { FRunning = false; }

private:
  EVP_CIPHER_CTX* FHandle = nullptr;
  std::shared_ptr<ICryptoProvider> FProvider;
  std::uint32_t FAlgorithm;
  std::string FKey;
  std::string FIV;
  std::uint32_t FMode = CRYPT_MODE_CBC;
  bool FRunning = false;
  bool FEncrypting = false;
};

class TCipher {
public:
  // With AIsFinalBlock the last block is PKCS #7 padded (encrypting) or unpadded
  // (decrypting); without it the data must be whole blocks and passes unpadded.
  // A padding fault found when decrypting is not an error: the last block is kept as
  // decrypted, because readers meet files whose writers padded wrongly.
  static std::string Encrypt(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock);
  // The same, appended to AOut.
  static void EncryptInto(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock, std::string& AOut);
  static std::string Decrypt(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock);
};

// AES in the mode given with a raw key of 16, 24 or 32 bytes: the road the security handler
// takes (table row, provider, key, chaining mode, IV, cipher).
std::string AESEncrypt(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                       std::uint32_t AMode = CRYPT_MODE_CBC);
void AESEncryptInto(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                    std::string& AOut, std::uint32_t AMode = CRYPT_MODE_CBC);
std::string AESDecrypt(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                       std::uint32_t AMode = CRYPT_MODE_CBC);

}  // namespace lockwen
