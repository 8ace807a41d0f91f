#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelric {

enum class HashKind { Sha1, Sha256, Sha512 };

// What a seed text says: the key and how codes are made from it. The seed is either a bare
// base32 secret or the otpauth:// URI that the portal's QR code carries.
struct TotpSeed {
  std::vector<unsigned char> key;
  HashKind hash = HashKind::Sha1;
  int period = 30;
};

// RFC 4648 base32; blanks and hyphens are skipped, letter case is ignored, padding is optional.
std::optional<std::vector<unsigned char>> DecodeBase32(std::string_view text);
std::string EncodeBase32(const std::vector<unsigned char>& bytes);

std::optional<TotpSeed> ParseSeed(std::string_view text);

// HOTP (RFC 4226) of one counter value, truncated to `digits` decimal digits (1..9).
std::uint32_t Hotp(const std::vector<unsigned char>& key, HashKind hash, std::uint64_t counter,
                   int digits);

// The time step that holds the given Unix time.
std::uint64_t TimeStep(std::int64_t unixSeconds, int period);

}  // namespace quelric
