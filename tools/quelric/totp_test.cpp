/*
 * Checks the quelric functions with Google Test. HOTP over TimeStep is tested against published
 * TOTP vectors for all three hashes. The tests also cover base32 encoding and its tolerant
 * decoding, and seed parsing from a bare secret, from an otpauth URI and from inputs that must be
 * rejected.
 */
#include "tools/quelric/totp.h"

#include <gtest/gtest.h>

#include <string>

using namespace quelric;

namespace {

// Keys are the ASCII bytes of the digit strings, 20, 32 and 64 bytes long for SHA-1, SHA-256 and
// SHA-512.
std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// The test vectors of RFC 6238, appendix B: eight-digit codes, 30-second steps from T0 = 0.
struct Vector {
  // Times reach 20000000000 seconds, beyond a 32-bit value, so the field is 64-bit.
  std::int64_t time;
  HashKind hash;
  std::uint32_t code;
};

}  // namespace

TEST(Totp, Rfc6238Vectors) {
  const auto sha1Key = Bytes("12345678901234567890");
  const auto sha256Key = Bytes("12345678901234567890123456789012");
  const auto sha512Key =
      Bytes("1234567890123456789012345678901234567890123456789012345678901234");
  const Vector vectors[] = {
      {59, HashKind::Sha1, 94287082},          {59, HashKind::Sha256, 46119246},
      {59, HashKind::Sha512, 90693936},        {1111111109, HashKind::Sha1, 7081804},
      {1111111109, HashKind::Sha256, 68084774}, {1111111109, HashKind::Sha512, 25091201},
      {1111111111, HashKind::Sha1, 14050471},  {1234567890, HashKind::Sha1, 89005924},
      {2000000000, HashKind::Sha1, 69279037},  {20000000000, HashKind::Sha1, 65353130},
      {20000000000, HashKind::Sha256, 77737706}, {20000000000, HashKind::Sha512, 47863826},
  };
  for (const auto& v : vectors) {
    // Each vector picks the key whose length belongs to its hash.
    const auto& key = v.hash == HashKind::Sha1     ? sha1Key
                      : v.hash == HashKind::Sha256 ? sha256Key
                                                   : sha512Key;
    EXPECT_EQ(Hotp(key, v.hash, TimeStep(v.time, 30), 8), v.code) << "time " << v.time;
    // The six-digit code is the low six digits of the eight-digit one.
    EXPECT_EQ(Hotp(key, v.hash, TimeStep(v.time, 30), 6), v.code % 1000000) << "time " << v.time;
  }
}

TEST(Totp, Base32RoundTripAndForgivingInput) {
  const auto key = Bytes("12345678901234567890");
  // 20 bytes are 160 bits, exactly 32 symbols, so no partial group or padding is involved.
  EXPECT_EQ(EncodeBase32(key), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
  // Lower case, spaces and hyphens decode to the same key.
  EXPECT_EQ(DecodeBase32("gezd gnbv-gy3t qojq gezd gnbv gy3t qojq"), key);
  EXPECT_EQ(DecodeBase32("MZXW6==="), Bytes("foo"));
  EXPECT_FALSE(DecodeBase32("GEZ1"));       // 1 is not in the alphabet
  EXPECT_FALSE(DecodeBase32("MZXW6===A"));  // data after padding
}

TEST(Totp, SeedFromBareSecretOrQrCodeUri) {
  const auto key = Bytes("12345678901234567890");
  auto bare = ParseSeed("  GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\n");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->key, key);
  EXPECT_EQ(bare->hash, HashKind::Sha1);
  EXPECT_EQ(bare->period, 30);

  // The label's %40 and the issuer and digits pairs are ignored, while algorithm and period
  // override the defaults.
  auto uri = ParseSeed(
      "otpauth://totp/NAV:ceg%40pelda.hu?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
      "&issuer=NAV&algorithm=SHA256&digits=6&period=60");
  ASSERT_TRUE(uri);
  EXPECT_EQ(uri->key, key);
  EXPECT_EQ(uri->hash, HashKind::Sha256);
  EXPECT_EQ(uri->period, 60);

  // Rejected in turn: empty text, blank text, a URI without a secret, the hotp type, an unknown
  // algorithm, and a bare secret containing '!', which is outside the alphabet.
  for (const char* bad : {"", "   ", "otpauth://totp/NAV?issuer=NAV", "otpauth://hotp/x?secret=GEZD",
                          "otpauth://totp/x?secret=GEZD&algorithm=MD5", "nem kulcs!"}) {
    EXPECT_FALSE(ParseSeed(bad)) << bad;
  }
}
