/*
 * Checks RC4 and AES against fixed reference key streams and cipher texts, and checks what the
 * security handler relies on: continued RC4 state, padding chosen by the final flag, tolerant
 * unpadding, the CBC chain one key keeps across calls, and the table lookup by key size.
 */
#include "lockwen/crypto/crypto.h"

#include <gtest/gtest.h>

#include "lockwen/crypto/crypto_error.h"
#include "lockwen/crypto/test_bytes.h"

namespace lockwen {
namespace {

using test::Hex;
using test::Unhex;

// RC4 over zero bytes gives the bare key stream, because XOR with zero leaves it unchanged.
std::string KeyStream(const std::string& AKey, std::size_t ALength) { return RC4(AKey, std::string(ALength, '\0')); }

TEST(RC4, MatchesRfc6229KeyStreams) {
  const std::string key40 = Unhex("0102030405");
  const std::string key128 = Unhex("0102030405060708090a0b0c0d0e0f10");
  const std::string stream40 = KeyStream(key40, 32);
  EXPECT_EQ(Hex(stream40), "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
  const std::string stream128 = KeyStream(key128, 32);
  EXPECT_EQ(Hex(stream128), "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c");
}

TEST(RC4, ClassicVectorsAndContinuedState) {
  EXPECT_EQ(Hex(RC4("Key", "Plaintext")), "bbf316e8d940af0ad3");
  EXPECT_EQ(Hex(RC4("Wiki", "pedia")), "1021bf0420");
  EXPECT_EQ(Hex(RC4("Secret", "Attack at dawn")), "4543cb48deea40ac797757fb1333");

  // A second call on the same state continues the key stream.
  TRC4State state = RC4SetKey("Secret");
  // Splitting after six bytes must give the one-shot result, which holds only because RC4Crypt
  // stores I, J and S back into the state.
  std::string split = RC4Crypt(state, "Attack");
  split += RC4Crypt(state, " at dawn");
  EXPECT_EQ(split, RC4("Secret", "Attack at dawn"));
  // Fresh states from the same key undo each other.
  EXPECT_EQ(RC4("k", RC4("k", "round trip")), "round trip");
  // The empty key is refused before the key loop, which takes the index modulo the key size.
  EXPECT_THROW(RC4SetKey(""), ECryptoError);
}

const std::string kIV = Unhex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = Unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

TEST(AES, CBCMatchesSP80038A) {
  struct {
    const char* Key;
    const char* Cipher;
  } const vectors[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const auto& v : vectors) {
    const std::string key = Unhex(v.Key);
    // Without the final flag the 64-byte plaintext passes unpadded, so the result is exactly the
    // four reference blocks.
    EXPECT_EQ(Hex(AESEncrypt(key, kIV, kPlain, false)), v.Cipher);
    EXPECT_EQ(AESDecrypt(key, kIV, Unhex(v.Cipher), false), kPlain);
  }
}

TEST(AES, FinalFlagDecidesThePadding) {
  const std::string key(16, 'k');
  const std::string block(16, 'b');
  // A whole block without the flag stays 16 bytes; with the flag a full pad block makes it 32.
  EXPECT_EQ(AESEncrypt(key, kIV, block, false).size(), 16u);
  const std::string padded = AESEncrypt(key, kIV, block, true);
  EXPECT_EQ(padded.size(), 32u);
  EXPECT_EQ(AESDecrypt(key, kIV, padded, true), block);
  // Decrypting without the flag keeps the pad block as data.
  EXPECT_EQ(AESDecrypt(key, kIV, padded, false).size(), 32u);
  EXPECT_EQ(AESDecrypt(key, kIV, AESEncrypt(key, kIV, "short", true), true), "short");
  // Five bytes are not a whole block, so only a final call accepts them.
  EXPECT_THROW(AESEncrypt(key, kIV, "short", false), ECryptoError);

  // A wrong pad is kept as decrypted rather than refused; a part block at the end is dropped.
  const std::string unpadded = AESEncrypt(key, kIV, std::string(15, 'x') + "\x07", false);
  EXPECT_EQ(AESDecrypt(key, kIV, unpadded, true), std::string(15, 'x') + "\x07");
  // The 3 extra bytes make 35; the part block is dropped and the remaining 32 unpad to the
  // original block.
  EXPECT_EQ(AESDecrypt(key, kIV, padded + "abc", true), block);
}

TEST(AES, KeyKeepsTheChainBetweenCalls) {
  const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  std::uint32_t algorithm = 0, provider = 0;
  ASSERT_TRUE(TCryptoAlgorithms::GetInfo("AES", 128, algorithm, provider));
  TCryptoKey aes(std::make_shared<TCryptoProvider>("", provider), algorithm, key);
  aes.SetChainingMode(CRYPT_MODE_CBC);
  aes.SetIV(kIV);
  // Two non-final calls on one key must chain: the second continues from the first call's last
  // cipher block, not from the IV.
  std::string cipher = TCipher::Encrypt(aes, kPlain.substr(0, 32), false);
  cipher += TCipher::Encrypt(aes, kPlain.substr(32), false);
  EXPECT_EQ(cipher, AESEncrypt(key, kIV, kPlain, false));
}

TEST(AES, KeyLengthSelectsTheTableRow) {
  // Seeded with 7 so the test can see whether a failed lookup writes the outputs.
  std::uint32_t algorithm = 7, provider = 7;
  EXPECT_TRUE(TCryptoAlgorithms::GetInfo("AES", 256, algorithm, provider));
  EXPECT_EQ(algorithm, CALG_AES_256);
  EXPECT_EQ(provider, PROV_RSA_AES);
  EXPECT_TRUE(TCryptoAlgorithms::GetInfo("AES", 128, algorithm, provider));
  EXPECT_EQ(algorithm, CALG_AES_128);
  algorithm = provider = 7;
  EXPECT_FALSE(TCryptoAlgorithms::GetInfo("AES", 160, algorithm, provider));
  EXPECT_FALSE(TCryptoAlgorithms::GetInfo("aes", 128, algorithm, provider));
  EXPECT_EQ(algorithm, 7u);
  EXPECT_EQ(provider, 7u);
  // A 20-byte key has no table row, and the failure surfaces as ECryptoError from the provider.
  EXPECT_THROW(AESEncrypt(std::string(20, 'k'), kIV, kPlain, false), ECryptoError);
}

}  // namespace
}  // namespace lockwen
