/*
 * Supplies the ciphers the security handler uses: RC4 written out here, and AES through OpenSSL's
 * EVP interface behind a key and provider model keyed by platform algorithm numbers. AESEncrypt
 * and AESDecrypt build a TCryptoKey from the table row matching the key size, set its mode and IV,
 * and hand it to TCipher. A TCryptoKey keeps one cipher context running across TCipher calls until
 * a final-block call ends the message, so chained calls continue the CBC chain. The padding is
 * added and removed here, with OpenSSL's own padding turned off.
 */
#include "lockwen/crypto/crypto.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "lockwen/crypto/crypto_error.h"

namespace lockwen {

// ---- RC4 ---------------------------------------------------------------------------------

TRC4State RC4SetKey(std::string_view AKey) {
  // The key index below is taken modulo the key size, which needs at least one byte.
  if (AKey.empty()) throw ECryptoError("Cryptographic operation failed: RC4 key is empty");
  TRC4State state;
  for (int i = 0; i < 256; ++i) state.S[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // j is a uint8_t, so the sum wraps modulo 256; the key repeats cyclically, e.g. a 5-byte key
    // is used 51 whole times plus one byte over the 256 steps.
    j = static_cast<std::uint8_t>(j + state.S[i] + static_cast<std::uint8_t>(AKey[i % AKey.size()]));
    std::swap(state.S[i], state.S[j]);
  }
  return state;
}

std::string RC4Crypt(TRC4State& AState, std::string_view AData) {
  std::string out(AData.size(), '\0');
  // Works on copies of the counters and stores them back at the end, so the next call on the same
  // state continues the key stream.
  std::uint8_t i = AState.I, j = AState.J;
  for (std::size_t k = 0; k < AData.size(); ++k) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + AState.S[i]);
    std::swap(AState.S[i], AState.S[j]);
    // The data byte is XORed with the state byte at S[i] + S[j] modulo 256; XORing the same stream
    // again restores the input.
    std::uint8_t key = AState.S[static_cast<std::uint8_t>(AState.S[i] + AState.S[j])];
    out[k] = static_cast<char>(static_cast<std::uint8_t>(AData[k]) ^ key);
  }
  AState.I = i;
  AState.J = j;
  return out;
}

std::string RC4(std::string_view AKey, std::string_view AData) {
  TRC4State state = RC4SetKey(AKey);
  return RC4Crypt(state, AData);
}

// ---- algorithm table ---------------------------------------------------------------------

const std::array<TCryptoAlgorithms::TMapItem, 8>& TCryptoAlgorithms::Map() {
  // Built once on first use; GetInfo scans it in order, so the three AES rows are told apart only
  // by key size.
  static const std::array<TMapItem, 8> map = {{
      {"RC4", PROV_RSA_FULL, CALG_RC4, 64},
      {"AES", PROV_RSA_AES, CALG_AES_128, 128},
      {"AES", PROV_RSA_AES, CALG_AES_192, 192},
      {"AES", PROV_RSA_AES, CALG_AES_256, 256},
      {"SHA1", PROV_RSA_AES, CALG_SHA1, 160},
      {"SHA256", PROV_RSA_AES, CALG_SHA_256, 256},
      {"SHA384", PROV_RSA_AES, CALG_SHA_384, 384},
      {"SHA512", PROV_RSA_AES, CALG_SHA_512, 512},
  }};
  return map;
}

bool TCryptoAlgorithms::GetInfo(std::string_view AName, std::uint32_t AKeySize, std::uint32_t& AAlgorithmID,
                                std::uint32_t& AProviderID) {
  for (const TMapItem& item : Map()) {
    if (AName == item.Name && AKeySize == item.KeySize) {
      AAlgorithmID = item.Algorithm;
      AProviderID = item.Provider;
      return true;
    }
  }
  return false;
}

// The name is ignored; the type is kept as the handle, and only the two provider types in the
// table are accepted.
TCryptoProvider::TCryptoProvider(std::string_view, std::uint32_t AProviderType) : FHandle(AProviderType) {
  if (AProviderType != PROV_RSA_FULL && AProviderType != PROV_RSA_AES) {
    throw ECryptoError("Cryptographic operation failed: unknown provider type " + std::to_string(AProviderType));
  }
}

// ---- AES key -----------------------------------------------------------------------------

namespace {

const EVP_CIPHER* CipherOf(std::uint32_t AAlgorithm, std::uint32_t AMode) {
  // Any mode other than ECB picks CBC; SetChainingMode admits only these two.
  const bool ecb = AMode == CRYPT_MODE_ECB;
  switch (AAlgorithm) {
    case CALG_AES_128: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case CALG_AES_192: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case CALG_AES_256: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: return nullptr;
  }
}

std::size_t KeyBytesOf(std::uint32_t AAlgorithm) {
  switch (AAlgorithm) {
    case CALG_AES_128: return 16;
    case CALG_AES_192: return 24;
    case CALG_AES_256: return 32;
    default: return 0;
  }
}

}  // namespace

TCryptoKey::TCryptoKey(std::shared_ptr<ICryptoProvider> AProvider, std::uint32_t AAlgorithm, std::string_view AKey)
    : FProvider(std::move(AProvider)), FAlgorithm(AAlgorithm), FKey(AKey), FIV(16, '\0') {
  // The algorithm is checked before the length, so an unknown algorithm is reported as such rather
  // than as a length mismatch.
  if (KeyBytesOf(AAlgorithm) == 0) {
    throw ECryptoError("Cryptographic operation failed: unsupported key algorithm " + std::to_string(AAlgorithm));
  }
  if (AKey.size() != KeyBytesOf(AAlgorithm)) {
    throw ECryptoError("Cryptographic operation failed: key length " + std::to_string(AKey.size()) +
                       " does not fit the algorithm");
  }
  FHandle = EVP_CIPHER_CTX_new();
  if (FHandle == nullptr) RaiseCryptoError("cipher context");
}

TCryptoKey::~TCryptoKey() { EVP_CIPHER_CTX_free(FHandle); }

void TCryptoKey::SetChainingMode(std::uint32_t AMode) {
  if (AMode != CRYPT_MODE_CBC && AMode != CRYPT_MODE_ECB) {
    throw ECryptoError("Cryptographic operation failed: unsupported chaining mode " + std::to_string(AMode));
  }
  FMode = AMode;
  // Clearing FRunning makes the next Begin start a new message under the new mode; SetIV does the
  // same for a new IV.
  FRunning = false;
}

void TCryptoKey::SetIV(std::string_view AIV) {
  if (AIV.size() != 16) throw ECryptoError("Cryptographic operation failed: the IV must be 16 bytes");
  FIV.assign(AIV);
  FRunning = false;
}

void TCryptoKey::Begin(bool AEncrypt) {
  // A running context in the same direction is left alone, which keeps the CBC chain between
  // calls; no running message, or a change of direction, reinitialises from the key and the stored
  // IV.
  if (FRunning && FEncrypting == AEncrypt) return;
  const auto* key = reinterpret_cast<const unsigned char*>(FKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(FIV.data());
  if (EVP_CipherInit_ex(FHandle, CipherOf(FAlgorithm, FMode), nullptr, key, iv, AEncrypt ? 1 : 0) != 1) {
    RaiseCryptoError("cipher init");
  }
  // Padding is ours: the final flag decides it per call, and a bad pad is not an error.
  EVP_CIPHER_CTX_set_padding(FHandle, 0);
  FRunning = true;
  FEncrypting = AEncrypt;
}

namespace {

// Appends the cipher's output for AData to AOut.
void UpdateInto(EVP_CIPHER_CTX* ACtx, std::string_view AData, std::string& AOut) {
  if (AData.empty()) return;
  const std::size_t at = AOut.size();
  // Room for the whole input is made first; with padding off and whole blocks fed in, written
  // equals the input size, and the last resize trims to what OpenSSL reported.
  AOut.resize(at + AData.size());
  int written = 0;
  if (EVP_CipherUpdate(ACtx, reinterpret_cast<unsigned char*>(AOut.data() + at), &written,
                       reinterpret_cast<const unsigned char*>(AData.data()), static_cast<int>(AData.size())) != 1) {
    // Puts the old length back, so a failed call leaves nothing half-written in AOut.
    AOut.resize(at);
    RaiseCryptoError("cipher update");
  }
  AOut.resize(at + static_cast<std::size_t>(written));
}

std::string Update(EVP_CIPHER_CTX* ACtx, std::string_view AData) {
  std::string out;
  UpdateInto(ACtx, AData, out);
  return out;
}

}  // namespace

std::string TCipher::Encrypt(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock) {
  std::string out;
  EncryptInto(AKey, ASource, AIsFinalBlock, out);
  return out;
}

void TCipher::EncryptInto(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock, std::string& AOut) {
  const std::size_t block = AKey.GetBlockSize();
  if (!AIsFinalBlock && ASource.size() % block != 0) {
    throw ECryptoError("Cryptographic operation failed: data is not a whole number of cipher blocks");
  }
  // The whole blocks are encrypted where they lie; only the padded last block is put together, so a
  // large stream is not copied before it is encrypted.
  const std::size_t whole = ASource.size() - ASource.size() % block;
  AOut.reserve(AOut.size() + whole + block);
  AKey.Begin(true);
  UpdateInto(AKey.GetHandle(), ASource.substr(0, whole), AOut);
  if (AIsFinalBlock) {
    std::string last(ASource.substr(whole));
    // pad runs from 1 to 16: a source that is already whole blocks gets a full block of sixteen
    // 0x10 bytes, so 16 bytes of input become 32.
    const std::size_t pad = block - last.size();
    last.append(pad, static_cast<char>(pad));
    UpdateInto(AKey.GetHandle(), last, AOut);
    // Ends the message, so the next call on this key restarts from the IV.
    AKey.End();
  }
}

std::string TCipher::Decrypt(TCryptoKey& AKey, std::string_view ASource, bool AIsFinalBlock) {
  const std::size_t block = AKey.GetBlockSize();
  // For 35 bytes whole is 32; the three bytes beyond it are dropped on a final call and refused on
  // any other.
  std::size_t whole = ASource.size() - ASource.size() % block;
  if (whole != ASource.size() && !AIsFinalBlock) {
    throw ECryptoError("Cryptographic operation failed: data is not a whole number of cipher blocks");
  }
  // A trailing part block cannot be decrypted; it is dropped rather than handed on as if it
  // were plain text.
  AKey.Begin(false);
  std::string out = Update(AKey.GetHandle(), ASource.substr(0, whole));
  if (AIsFinalBlock) {
    AKey.End();
    if (!out.empty()) {
      const std::size_t pad = static_cast<std::uint8_t>(out.back());
      // The last byte names the pad length: it must be 1 to 16, no longer than the output, and
      // every pad byte must equal it, e.g. a block ending 03 03 03 loses three bytes.
      bool valid = pad >= 1 && pad <= block && pad <= out.size();
      for (std::size_t k = 0; valid && k < pad; ++k) {
        valid = static_cast<std::uint8_t>(out[out.size() - 1 - k]) == pad;
      }
      if (valid) out.resize(out.size() - pad);
    }
  }
  return out;
}

namespace {

std::unique_ptr<TCryptoKey> MakeAESKey(std::string_view AKey, std::string_view AIV, std::uint32_t AMode) {
  std::uint32_t algorithm = 0, provider = 0;
  // GetInfo's result is not checked: a size with no row leaves both numbers 0, and TCryptoProvider
  // then throws for provider type 0, e.g. for a 20-byte (160-bit) key.
  TCryptoAlgorithms::GetInfo("AES", static_cast<std::uint32_t>(AKey.size() * 8), algorithm, provider);
  // A new provider and key per call, so every call starts a fresh message from the IV.
  auto key = std::make_unique<TCryptoKey>(std::make_shared<TCryptoProvider>("", provider), algorithm, AKey);
  key->SetChainingMode(AMode);
  // ECB keeps the sixteen zero bytes the constructor set; the ECB cipher does not use an IV.
  if (AMode == CRYPT_MODE_CBC) key->SetIV(AIV);
  return key;
}

}  // namespace

std::string AESEncrypt(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                       std::uint32_t AMode) {
  std::string out;
  AESEncryptInto(AKey, AIV, ASource, AIsFinalBlock, out, AMode);
  return out;
}

void AESEncryptInto(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                    std::string& AOut, std::uint32_t AMode) {
  auto key = MakeAESKey(AKey, AIV, AMode);
  TCipher::EncryptInto(*key, ASource, AIsFinalBlock, AOut);
}

std::string AESDecrypt(std::string_view AKey, std::string_view AIV, std::string_view ASource, bool AIsFinalBlock,
                       std::uint32_t AMode) {
  auto key = MakeAESKey(AKey, AIV, AMode);
  return TCipher::Decrypt(*key, ASource, AIsFinalBlock);
}

}  // namespace lockwen
