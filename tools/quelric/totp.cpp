/*
 * Turns seed text into a key plus code settings, and computes one-time codes from them with
 * OpenSSL's HMAC. ParseSeed trims the text, sends anything containing "://" to the otpauth URI
 * parser and everything else to the base32 decoder; the URI parser decodes its secret with the
 * same decoder. Hotp works on a counter that TimeStep derives from Unix time and the seed's
 * period. EncodeBase32 is the inverse of DecodeBase32 and writes no padding.
 */
#include "tools/quelric/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quelric {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// SHA-1 is the fallback: any value not listed above also maps to it.
const EVP_MD* Digest(HashKind hash) {
  switch (hash) {
    case HashKind::Sha256: return EVP_sha256();
    case HashKind::Sha512: return EVP_sha512();
    case HashKind::Sha1: break;
  }
  return EVP_sha1();
}

// Characters pass through unsigned char because toupper on a negative char value is undefined.
std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns "%40" into '@' and '+' into a space. A '%' not followed by two hex digits is kept as it
// is.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i] == '+' ? ' ' : text[i];
  }
  return out;
}

std::optional<TotpSeed> ParseUri(std::string_view uri) {
  constexpr std::string_view kScheme = "otpauth://";
  // The scheme and the "totp/" type match regardless of case. The label between "totp/" and '?' is
  // not read.
  if (Upper(uri.substr(0, kScheme.size())) != "OTPAUTH://") return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  if (Upper(rest.substr(0, 5)) != "TOTP/") return std::nullopt;
  const auto query = rest.find('?');
  if (query == std::string_view::npos) return std::nullopt;

  TotpSeed seed;
  bool haveSecret = false;
  std::string_view params = rest.substr(query + 1);
  // Pairs are split on '&'. Pairs without '=' and unknown names such as issuer or digits are
  // ignored, and a repeated name overrides the earlier one.
  while (!params.empty()) {
    const auto amp = params.find('&');
    std::string_view pair = params.substr(0, amp);
    params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string name = Upper(pair.substr(0, eq));
    const std::string value = PercentDecode(pair.substr(eq + 1));
    if (name == "SECRET") {
      auto key = DecodeBase32(value);
      // A secret that fails to decode, like an unknown algorithm, rejects the whole URI rather
      // than falling back to defaults.
      if (!key) return std::nullopt;
      seed.key = std::move(*key);
      haveSecret = true;
    } else if (name == "ALGORITHM") {
      const std::string algo = Upper(value);
      if (algo == "SHA1") seed.hash = HashKind::Sha1;
      else if (algo == "SHA256") seed.hash = HashKind::Sha256;
      else if (algo == "SHA512") seed.hash = HashKind::Sha512;
      else return std::nullopt;
    } else if (name == "PERIOD") {
      int period = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), period);
      // The whole value must be a positive decimal: "60" is taken, while "60s", "0" and "-5"
      // reject the URI.
      if (ec != std::errc() || end != value.data() + value.size() || period <= 0)
        return std::nullopt;
      seed.period = period;
    }
  }
  if (!haveSecret || seed.key.empty()) return std::nullopt;
  return seed;
}

}  // namespace

std::optional<std::vector<unsigned char>> DecodeBase32(std::string_view text) {
  std::vector<unsigned char> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding) return std::nullopt;  // data after padding
    const auto pos = kAlphabet.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (pos == std::string_view::npos) return std::nullopt;
    // Each symbol adds five bits, and once eight or more are held the top eight leave as a byte.
    // "MZXW6" gives 25 bits, so three bytes ("foo") and one leftover bit, which is dropped. Empty
    // or blank-only text yields an empty key, not a failure.
    buffer = (buffer << 5) | static_cast<std::uint32_t>(pos);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string EncodeBase32(const std::vector<unsigned char>& bytes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kAlphabet[(buffer >> bits) & 0x1F];
    }
  }
  // A last partial group is padded with zero bits, and no '=' is written. Three bytes give 24
  // bits: four full symbols plus one from the last 4 bits, so "foo" encodes to "MZXW6".
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 0x1F];
  return out;
}

std::optional<TotpSeed> ParseSeed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Any "://" sends the text to the URI parser, so a URI with another scheme fails there instead
  // of being read as base32.
  if (text.find("://") != std::string_view::npos) return ParseUri(text);
  auto key = DecodeBase32(text);
  if (!key || key->empty()) return std::nullopt;
  TotpSeed seed;
  seed.key = std::move(*key);
  return seed;
}

std::uint32_t Hotp(const std::vector<unsigned char>& key, HashKind hash, std::uint64_t counter,
                   int digits) {
  // The counter goes into the message as eight bytes, most significant first.
  unsigned char message[8];
  for (int i = 7; i >= 0; --i) {
    message[i] = static_cast<unsigned char>(counter & 0xFF);
    counter >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  HMAC(Digest(hash), key.data(), static_cast<int>(key.size()), message, sizeof message, mac,
       &macLength);
  // The low four bits of the last MAC byte pick an offset from 0 to 15. The four bytes from there,
  // with the top bit cleared, give a 31-bit number. With SHA-1's 20-byte MAC the last byte read is
  // at most index 18.
  const int offset = mac[macLength - 1] & 0x0F;
  const std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                               (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                               (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                               static_cast<std::uint32_t>(mac[offset + 3]);
  std::uint32_t modulus = 1;
  // digits 6 gives a modulus of 1000000, and digits up to 9 keep the modulus within 32 bits.
  for (int i = 0; i < digits; ++i) modulus *= 10;
  return binary % modulus;
}

std::uint64_t TimeStep(std::int64_t unixSeconds, int period) {
  // Times before the epoch map to step 0; otherwise 59 s with period 30 gives step 1. The period
  // must be positive, and seeds from ParseSeed hold 30 or a positive parsed value.
  if (unixSeconds < 0) return 0;
  return static_cast<std::uint64_t>(unixSeconds) / static_cast<std::uint64_t>(period);
}

}  // namespace quelric
