/*
 * Computes message digests in two ways: MD5 through an OpenSSL EVP digest context, and SHA-256,
 * SHA-384 and SHA-512 in plain code. The EVP path keeps one context per object. That context is
 * set up at construction and by Reset, fed by Add, and closed once by GetHash, which caches the
 * result. The SHA-2 path collects input in TSHA2HashAlgorithm until a full block is ready and
 * passes each block to the word-size subclass's ProcessBlock, which updates FHash. FinalizeHash
 * pads the last block, and CopyHash writes the state out big-endian. In both paths, Add after
 * GetHash throws until Reset starts over.
 */
#include "lockwen/crypto/hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "lockwen/crypto/crypto_error.h"

namespace lockwen {

// ---- platform digests --------------------------------------------------------------------

TCustomCryptoHashAlgorithm::TCustomCryptoHashAlgorithm(const EVP_MD* AAlgorithm) : FAlgorithm(AAlgorithm) {
  // Failing here on a null algorithm means the later EVP calls never receive one.
  if (FAlgorithm == nullptr) RaiseCryptoError("digest algorithm unavailable");
  // The context is created during construction, so every constructed object is ready for Add.
  InitializeHash();
}

// EVP_MD_CTX_free accepts null, so this also holds when no handle was ever created.
TCustomCryptoHashAlgorithm::~TCustomCryptoHashAlgorithm() { EVP_MD_CTX_free(FHandle); }

void TCustomCryptoHashAlgorithm::InitializeHash() {
  // The context is allocated only on first use; Reset reuses it and only reinitialises the digest.
  if (FHandle == nullptr) {
    FHandle = EVP_MD_CTX_new();
    if (FHandle == nullptr) RaiseCryptoError("digest context");
  }
  // EVP_DigestInit_ex on an existing context drops any data added so far, which is how Reset
  // restarts the digest.
  if (EVP_DigestInit_ex(FHandle, FAlgorithm, nullptr) != 1) RaiseCryptoError("digest init");
  // Clearing the flag and the cache lets GetHash finalise again after a Reset.
  FFinalized = false;
  FDigest.clear();
}

std::size_t TCustomCryptoHashAlgorithm::GetHashSize() const {
  // The size comes from the algorithm itself, 16 bytes for MD5, and it matches the length GetHash
  // returns.
  return static_cast<std::size_t>(EVP_MD_get_size(FAlgorithm));
}

void TCustomCryptoHashAlgorithm::Add(const void* P, std::size_t ASize) {
  // Once the digest has been finalised, further input is refused instead of being passed to the
  // closed context.
  if (FFinalized) throw std::logic_error("Hash is already finalized");
  // Zero-length input changes nothing, so the method returns before calling EVP.
  if (ASize == 0) return;
  if (EVP_DigestUpdate(FHandle, P, ASize) != 1) RaiseCryptoError("digest update");
}

std::string TCustomCryptoHashAlgorithm::GetHash() {
  // The digest is taken once and kept in FDigest, so later calls return the same bytes without
  // touching the finalised context.
  if (!FFinalized) {
    // EVP_MAX_MD_SIZE bounds every EVP digest; size then receives the real length.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(FHandle, digest, &size) != 1) RaiseCryptoError("digest final");
    FDigest.assign(reinterpret_cast<const char*>(digest), size);
    FFinalized = true;
  }
  return FDigest;
}

// Unlike a fresh object, Reset keeps the existing context and only reinitialises it.
void TCustomCryptoHashAlgorithm::Reset() { InitializeHash(); }

// Binds the EVP path to MD5.
TMD5HashAlgorithmBase::TMD5HashAlgorithmBase() : TCustomCryptoHashAlgorithm(EVP_md5()) {}

// ---- SHA-2 ---------------------------------------------------------------------------------

void TSHA2HashAlgorithm::Start() {
  // Empties the pending-block buffer and zeroes the bit count, so a restarted hash begins like a
  // new object.
  std::memset(FBuffer, 0, sizeof FBuffer);
  FBufferIndex = 0;
  FBitLength = 0;
  FFinalized = false;
  // InitializeState is pure virtual in this class, so Start is called from the leaf base
  // constructors, where the subclass override is already reachable.
  InitializeState();
}

void TSHA2HashAlgorithm::Reset() { Start(); }

void TSHA2HashAlgorithm::Add(const void* P, std::size_t ASize) {
  if (FFinalized) throw std::logic_error("Hash is already finalized");
  const auto* data = static_cast<const std::uint8_t*>(P);
  const std::size_t block = GetBlockSize();
  // The bit count for the whole call is added up front; FinalizeHash later writes it into the
  // padding.
  FBitLength += static_cast<std::uint64_t>(ASize) * 8;
  while (ASize > 0) {
    // Fast path: with nothing pending, whole blocks are compressed straight from the caller's
    // memory without copying.
    if (FBufferIndex == 0 && ASize >= block) {
      ProcessBlock(data);
      data += block;
      ASize -= block;
      continue;
    }
    // Otherwise the buffer is topped up. For SHA-256 with 10 bytes pending and 100 added, take is
    // min(54, 100) = 54, the buffer fills and is processed, and the remaining 46 bytes are copied
    // in, leaving FBufferIndex at 46.
    std::size_t take = std::min(block - FBufferIndex, ASize);
    std::memcpy(FBuffer + FBufferIndex, data, take);
    FBufferIndex += take;
    data += take;
    ASize -= take;
    // FBufferIndex stays below the block size between calls, which FinalizeHash relies on to have
    // room for the 0x80 byte.
    if (FBufferIndex == block) {
      ProcessBlock(FBuffer);
      FBufferIndex = 0;
    }
  }
}

void TSHA2HashAlgorithm::FinalizeHash() {
  const std::size_t block = GetBlockSize();
  // The length field is 8 bytes for SHA-256 and 16 for the 64-bit variants, whose upper half
  // stays zero: no input here reaches 2^64 bits.
  const std::size_t lengthField = block == 64 ? 8 : 16;
  const std::uint64_t bits = FBitLength;
  // 0x80 appends the single 1 bit after the message; because FBufferIndex is below the block size
  // here, this write always fits.
  FBuffer[FBufferIndex++] = 0x80;
  // When the 1 bit leaves no room for the length field, this block is zero-filled and processed,
  // and padding continues in a fresh block. For SHA-256, 55 pending bytes become 56, which is not
  // above 64 - 8, so one block suffices; 56 pending bytes become 57 and need a second block.
  if (FBufferIndex > block - lengthField) {
    std::memset(FBuffer + FBufferIndex, 0, block - FBufferIndex);
    ProcessBlock(FBuffer);
    FBufferIndex = 0;
  }
  std::memset(FBuffer + FBufferIndex, 0, block - FBufferIndex);
  // Writes the bit count big-endian into the last 8 bytes; for 128-byte blocks the 8 bytes before
  // them stay zero from the memset.
  for (int i = 0; i < 8; ++i) FBuffer[block - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  ProcessBlock(FBuffer);
  FBufferIndex = 0;
  // Once this flag is set, Add throws until Reset.
  FFinalized = true;
}

std::string TSHA2HashAlgorithm::GetHash() {
  // FHash no longer changes after finalising, so repeated calls rebuild the same bytes from it.
  if (!FFinalized) FinalizeHash();
  std::string result;
  CopyHash(result);
  return result;
}

namespace {

// Constants for the 64 rounds of the 32-bit compression, indexed by round number t.
constexpr std::uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Constants for the 80 rounds of the 64-bit compression, indexed by round number t.
constexpr std::uint64_t kK512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// Rotate right: n must lie strictly between 0 and the word width, because a shift by the full
// width is undefined, and every caller passes a fixed amount in that range.
constexpr std::uint32_t Rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr std::uint64_t Rotr64(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

}  // namespace

void TSHA2HashAlgorithm32Bit::ProcessBlock(const std::uint8_t* ABlock) {
  std::uint32_t w[64];
  // The block's 16 words are read big-endian regardless of host byte order; for example, bytes 61
  // 62 63 80 give 0x61626380.
  for (int t = 0; t < 16; ++t) {
    w[t] = (std::uint32_t(ABlock[4 * t]) << 24) | (std::uint32_t(ABlock[4 * t + 1]) << 16) |
           (std::uint32_t(ABlock[4 * t + 2]) << 8) | std::uint32_t(ABlock[4 * t + 3]);
  }
  // Expands the schedule to 64 words, where each word depends on four earlier ones, so t must run
  // upward.
  for (int t = 16; t < 64; ++t) {
    std::uint32_t s0 = Rotr32(w[t - 15], 7) ^ Rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
    std::uint32_t s1 = Rotr32(w[t - 2], 17) ^ Rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  // The rounds work on copies, so FHash keeps the previous chaining value until the block is fully
  // mixed.
  std::uint32_t a = FHash[0], b = FHash[1], c = FHash[2], d = FHash[3];
  std::uint32_t e = FHash[4], f = FHash[5], g = FHash[6], h = FHash[7];
  for (int t = 0; t < 64; ++t) {
    std::uint32_t t1 = h + (Rotr32(e, 6) ^ Rotr32(e, 11) ^ Rotr32(e, 25)) + ((e & f) ^ (~e & g)) + kK256[t] + w[t];
    std::uint32_t t2 = (Rotr32(a, 2) ^ Rotr32(a, 13) ^ Rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The eight working variables shift down one place per round.
    h = g; g = f; f = e; e = d + t1;
    d = c; c = b; b = a; a = t1 + t2;
  }
  // Adding the mixed values back into the previous state chains this block to all earlier ones.
  FHash[0] += a; FHash[1] += b; FHash[2] += c; FHash[3] += d;
  FHash[4] += e; FHash[5] += f; FHash[6] += g; FHash[7] += h;
}

void TSHA2HashAlgorithm32Bit::CopyHash(std::string& ATarget) const {
  // Writes each word high byte first. For i = 5 the code takes FHash[1] >> 16, the second byte of
  // word 1; GetHashSize limits the output to 32 bytes.
  for (std::size_t i = 0; i < GetHashSize(); ++i) {
    ATarget.push_back(static_cast<char>(FHash[i / 4] >> (24 - 8 * (i % 4))));
  }
}

void TSHA2HashAlgorithm64Bit::ProcessBlock(const std::uint8_t* ABlock) {
  std::uint64_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = 0;
    // Packs 8 bytes big-endian into each 64-bit word.
    for (int k = 0; k < 8; ++k) w[t] = (w[t] << 8) | ABlock[8 * t + k];
  }
  for (int t = 16; t < 80; ++t) {
    std::uint64_t s0 = Rotr64(w[t - 15], 1) ^ Rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
    std::uint64_t s1 = Rotr64(w[t - 2], 19) ^ Rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint64_t a = FHash[0], b = FHash[1], c = FHash[2], d = FHash[3];
  std::uint64_t e = FHash[4], f = FHash[5], g = FHash[6], h = FHash[7];
  for (int t = 0; t < 80; ++t) {
    std::uint64_t t1 = h + (Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41)) + ((e & f) ^ (~e & g)) + kK512[t] + w[t];
    std::uint64_t t2 = (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g; g = f; f = e; e = d + t1;
    d = c; c = b; b = a; a = t1 + t2;
  }
  FHash[0] += a; FHash[1] += b; FHash[2] += c; FHash[3] += d;
  FHash[4] += e; FHash[5] += f; FHash[6] += g; FHash[7] += h;
}

void TSHA2HashAlgorithm64Bit::CopyHash(std::string& ATarget) const {
  // Uses the same big-endian order on 64-bit words. SHA-384 asks for 48 bytes, so only FHash[0] to
  // FHash[5] appear in the output.
  for (std::size_t i = 0; i < GetHashSize(); ++i) {
    ATarget.push_back(static_cast<char>(FHash[i / 8] >> (56 - 8 * (i % 8))));
  }
}

void TSHA256HashAlgorithmBase::InitializeState() {
  static constexpr std::uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Start loads this on construction and on every Reset.
  std::memcpy(FHash, kInit, sizeof FHash);
}

void TSHA384HashAlgorithmBase::InitializeState() {
  // SHA-384 shares all block processing with SHA-512; only these starting words and its shorter
  // output differ.
  static constexpr std::uint64_t kInit[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                             0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                             0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  std::memcpy(FHash, kInit, sizeof FHash);
}

void TSHA512HashAlgorithmBase::InitializeState() {
  static constexpr std::uint64_t kInit[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                             0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                             0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  std::memcpy(FHash, kInit, sizeof FHash);
}

}  // namespace lockwen
