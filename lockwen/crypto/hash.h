/*
 * Declares the digest interface and its two families: an OpenSSL EVP-backed class used for MD5,
 * and in-library SHA-2 classes split first by word size, then by output length. Only the final
 * leaf classes can be constructed from outside. They inherit a static Calculate from
 * THashCalculator for one-shot hashing, while the object form takes Add calls, then GetHash, then
 * Reset to reuse. OpenSSL types are only forward-declared here.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Digests of the security handler. Byte strings are std::string throughout lockwen's crypto:
// any byte value, length carried by the string.

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_md_st EVP_MD;

namespace lockwen {

class THashAlgorithm {
public:
  virtual ~THashAlgorithm() = default;
  // Copying is deleted because TCustomCryptoHashAlgorithm owns a raw EVP context that its
  // destructor frees, so a copy would free it twice.
  THashAlgorithm(const THashAlgorithm&) = delete;
  THashAlgorithm& operator=(const THashAlgorithm&) = delete;

  virtual std::size_t GetHashSize() const = 0;
  virtual void Add(const void* P, std::size_t ASize) = 0;
  // String literals bind to this overload, as the tests' Add("ab") shows.
  void Add(std::string_view ABytes) { Add(ABytes.data(), ABytes.size()); }
  // The first call finalises; later calls return the same bytes, and Add throws std::logic_error
  // until Reset.
  virtual std::string GetHash() = 0;
  virtual void Reset() = 0;

protected:
  THashAlgorithm() = default;
};

// Gives a concrete digest class the one-shot form the security handler hashes with:
// TSHA256HashAlgorithm::Calculate(bytes).
template <class Self, class Base>
class THashCalculator : public Base {
public:
  // Self is the final leaf class, so each call builds a fresh object, feeds the whole input once
  // and finalises it.
  static std::string Calculate(std::string_view ABytes) {
    Self hash;
    // Empty input skips Add and yields the empty-message digest.
    if (!ABytes.empty()) hash.Add(ABytes.data(), ABytes.size());
    return hash.GetHash();
  }
};

// A digest computed by the platform (OpenSSL EVP).
class TCustomCryptoHashAlgorithm : public THashAlgorithm {
public:
  ~TCustomCryptoHashAlgorithm() override;
  std::size_t GetHashSize() const override;
  // Overriding Add hides THashAlgorithm's string_view overload; the using declaration after it
  // brings that overload back.
  void Add(const void* P, std::size_t ASize) override;
  using THashAlgorithm::Add;
  std::string GetHash() override;
  void Reset() override;

protected:
  explicit TCustomCryptoHashAlgorithm(const EVP_MD* AAlgorithm);

private:
  void InitializeHash();

  const EVP_MD* FAlgorithm;
  // Created lazily by InitializeHash, reused across Reset, and freed in the destructor.
  EVP_MD_CTX* FHandle = nullptr;
  bool FFinalized = false;
  // Holds the cached result of the single finalisation.
  std::string FDigest;
};

class TMD5HashAlgorithmBase : public TCustomCryptoHashAlgorithm {
protected:
  TMD5HashAlgorithmBase();
};

class TMD5HashAlgorithm final : public THashCalculator<TMD5HashAlgorithm, TMD5HashAlgorithmBase> {};

// SHA-2 computed in the library (FIPS 180-4).
class TSHA2HashAlgorithm : public THashAlgorithm {
public:
  void Add(const void* P, std::size_t ASize) override;
  using THashAlgorithm::Add;
  std::string GetHash() override;
  void Reset() override;

protected:
  TSHA2HashAlgorithm() = default;
  // Returns 64 or 128; FinalizeHash derives the length-field size from it.
  virtual std::size_t GetBlockSize() const = 0;
  // Appends the first GetHashSize() bytes of the big-endian state.
  virtual void CopyHash(std::string& ATarget) const = 0;
  virtual void InitializeState() = 0;
  virtual void ProcessBlock(const std::uint8_t* ABlock) = 0;
  void FinalizeHash();
  void Start();

private:
  // Sized for the larger 128-byte block; the 32-bit variant uses only the first 64 bytes.
  std::uint8_t FBuffer[128] = {};
  // Counts the bytes pending in FBuffer, which stays below GetBlockSize() between calls.
  std::size_t FBufferIndex = 0;
  // Total message length in bits, written into the final padding.
  std::uint64_t FBitLength = 0;
  bool FFinalized = false;
};

class TSHA2HashAlgorithm32Bit : public TSHA2HashAlgorithm {
protected:
  std::size_t GetBlockSize() const override { return 64; }
  void CopyHash(std::string& ATarget) const override;
  void ProcessBlock(const std::uint8_t* ABlock) override;
  // The chaining state: ProcessBlock updates all eight words per block, and CopyHash reads them
  // out.
  std::uint32_t FHash[8] = {};
};

class TSHA2HashAlgorithm64Bit : public TSHA2HashAlgorithm {
protected:
  std::size_t GetBlockSize() const override { return 128; }
  void CopyHash(std::string& ATarget) const override;
  void ProcessBlock(const std::uint8_t* ABlock) override;
  std::uint64_t FHash[8] = {};
};

class TSHA256HashAlgorithmBase : public TSHA2HashAlgorithm32Bit {
public:
  std::size_t GetHashSize() const override { return 32; }

protected:
  // Start runs here rather than in TSHA2HashAlgorithm, so its InitializeState call reaches this
  // class's override.
  TSHA256HashAlgorithmBase() { Start(); }
  void InitializeState() override;
};

class TSHA384HashAlgorithmBase : public TSHA2HashAlgorithm64Bit {
public:
  std::size_t GetHashSize() const override { return 48; }

protected:
  TSHA384HashAlgorithmBase() { Start(); }
  void InitializeState() override;
};

class TSHA512HashAlgorithmBase : public TSHA2HashAlgorithm64Bit {
public:
  std::size_t GetHashSize() const override { return 64; }

protected:
  TSHA512HashAlgorithmBase() { Start(); }
  void InitializeState() override;
};

// The final leaf classes: THashCalculator supplies Calculate, and their implicit public
// constructors reach the protected base ones.
class TSHA256HashAlgorithm final : public THashCalculator<TSHA256HashAlgorithm, TSHA256HashAlgorithmBase> {};
class TSHA384HashAlgorithm final : public THashCalculator<TSHA384HashAlgorithm, TSHA384HashAlgorithmBase> {};
class TSHA512HashAlgorithm final : public THashCalculator<TSHA512HashAlgorithm, TSHA512HashAlgorithmBase> {};

}  // namespace lockwen
