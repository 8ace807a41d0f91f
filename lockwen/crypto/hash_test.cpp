/*
 * Checks the digest classes against fixed known-answer vectors and against OpenSSL's own SHA-2 on
 * many input lengths and chunkings. It also checks the contract of finalising, reading repeatedly,
 * and resetting. Hex turns a raw digest into the text form that is compared with the vector
 * strings, while the OpenSSL comparison works on raw bytes.
 */
#include "lockwen/crypto/hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "lockwen/crypto/test_bytes.h"

namespace lockwen {
namespace {

using test::Hex;

struct TVector {
  std::string Input;
  // The expected digest as lowercase hex text.
  const char* Digest;
};

TEST(Hash, MD5MatchesRfc1321Suite) {
  const TVector vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const TVector& v : vectors) EXPECT_EQ(Hex(TMD5HashAlgorithm::Calculate(v.Input)), v.Digest) << v.Input;
}

// This string is 56 bytes, so the 0x80 byte pushes the index to 57, above 64 - 8, and SHA-256
// needs a second padding block.
const std::string kTwoBlock448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// This string is 112 bytes, the same case for 128-byte blocks: 113 exceeds 128 - 16.
const std::string kTwoBlock896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

TEST(Hash, SHA2MatchesFips180Vectors) {
  // One Add of a million bytes runs the fast path. SHA-256 processes exactly 15625 blocks and pads
  // in a fresh one; SHA-512 processes 7812 blocks and leaves 64 bytes pending.
  const std::string million(1000000, 'a');
  const TVector sha256[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {kTwoBlock448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const TVector& v : sha256) EXPECT_EQ(Hex(TSHA256HashAlgorithm::Calculate(v.Input)), v.Digest);

  const TVector sha384[] = {
      {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
      {kTwoBlock896, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
  };
  for (const TVector& v : sha384) EXPECT_EQ(Hex(TSHA384HashAlgorithm::Calculate(v.Input)), v.Digest);

  const TVector sha512[] = {
      {"abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e"
       "2a9ac94fa54ca49f"},
      {"",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81"
       "a538327af927da3e"},
      {kTwoBlock896,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd2654"
       "5e96e55b874be909"},
      {million,
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e"
       "4eadb217ad8cc09b"},
  };
  for (const TVector& v : sha512) EXPECT_EQ(Hex(TSHA512HashAlgorithm::Calculate(v.Input)), v.Digest);
}

// Computes the reference digest in one platform call and returns raw bytes, like Calculate.
std::string OpenSSLDigest(const EVP_MD* AMD, const std::string& AData) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(AData.data(), AData.size(), out, &size, AMD, nullptr);
  return std::string(reinterpret_cast<char*>(out), size);
}

// Our SHA-2 against the platform's on every length around the block and padding
// boundaries, and on random inputs up to 1 MiB fed in random pieces.
TEST(Hash, SHA2EqualsOpenSSLOnRandomInputs) {
  // The fixed seed keeps the inputs and piece sizes the same on every run, so failures reproduce.
  std::mt19937_64 random(20261215);
  auto bytes = [&](std::size_t ASize) {
    std::string s(ASize, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  std::vector<std::string> inputs;
  // Every length from 0 to 300 covers both padding thresholds (56 and 112 pending bytes) and
  // several whole blocks.
  for (std::size_t n = 0; n <= 300; ++n) inputs.push_back(bytes(n));
  // Adds twelve random lengths, each from 1 byte to 1 MiB.
  for (int k = 0; k < 12; ++k) inputs.push_back(bytes(random() % (1 << 20) + 1));
  inputs.push_back(bytes(1 << 20));

  for (const std::string& input : inputs) {
    ASSERT_EQ(TSHA256HashAlgorithm::Calculate(input), OpenSSLDigest(EVP_sha256(), input)) << input.size();
    ASSERT_EQ(TSHA384HashAlgorithm::Calculate(input), OpenSSLDigest(EVP_sha384(), input)) << input.size();
    ASSERT_EQ(TSHA512HashAlgorithm::Calculate(input), OpenSSLDigest(EVP_sha512(), input)) << input.size();
  }
  // inputs holds 301 + 12 + 1 = 314 strings, so starting at 314 - 13 = 301 picks the twelve random
  // ones and the 1 MiB one.
  for (std::size_t k = inputs.size() - 13; k < inputs.size(); ++k) {
    const std::string& input = inputs[k];
    TSHA512HashAlgorithm sha512;
    TSHA256HashAlgorithm sha256;
    for (std::size_t at = 0; at < input.size();) {
      // Pieces of 0 to 299 bytes split the input at arbitrary offsets inside blocks, exercising
      // the buffering path; a zero-length piece changes nothing.
      std::size_t piece = std::min<std::size_t>(random() % 300, input.size() - at);
      sha512.Add(input.data() + at, piece);
      sha256.Add(input.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(sha512.GetHash(), OpenSSLDigest(EVP_sha512(), input));
    EXPECT_EQ(sha256.GetHash(), OpenSSLDigest(EVP_sha256(), input));
  }
}

TEST(Hash, FinalizedDigestIsStableUntilReset) {
  TSHA256HashAlgorithm sha;
  TMD5HashAlgorithm md5;
  // Runs the same contract through the base interface for both the SHA-2 and the EVP
  // implementation.
  for (THashAlgorithm* hash : {static_cast<THashAlgorithm*>(&sha), static_cast<THashAlgorithm*>(&md5)}) {
    hash->Add("ab");
    const std::string first = hash->GetHash();
    EXPECT_EQ(hash->GetHash(), first);
    EXPECT_EQ(first.size(), hash->GetHashSize());
    // Add after GetHash must throw rather than silently extend the message.
    EXPECT_THROW(hash->Add("c"), std::logic_error);
    hash->Reset();
    hash->Add("abc");
    EXPECT_NE(hash->GetHash(), first);
  }
  // After the loop both objects hold "abc", so matching the known digests shows Reset fully
  // discarded "ab".
  EXPECT_EQ(Hex(sha.GetHash()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(md5.GetHash()), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace lockwen
