// The exported calls of our one-time-password library.
#include "tools/quelric/totp.h"
#include "ui/controls/quelric_abi.h"

#include <openssl/rand.h>

#include <ctime>
#include <optional>
#include <string>

namespace {

// Every code this library hands out or checks has six digits, including the codes Validate
// compares against.
constexpr int kDigits = 6;

// Copies the UTF-16 text unit by unit into a narrow string. A null pointer or any unit above 0x7E
// yields no value, so the seed parser only ever sees ASCII.
std::optional<std::string> Ascii(const char16_t* text) {
  if (!text) return std::nullopt;
  std::string out;
  for (; *text; ++text) {
    if (*text > 0x7E) return std::nullopt;
    out += static_cast<char>(*text);
  }
  return out;
}

std::optional<std::uint32_t> CodeOf(const char16_t* seedText, std::int64_t step) {
  const auto text = Ascii(seedText);
  if (!text) return std::nullopt;
  const auto seed = quelric::ParseSeed(*text);
  if (!seed) return std::nullopt;
  // A negative step means the seed's current time step. Calculate, the only caller, lets -1
  // through for this.
  const std::uint64_t counter =
      step < 0 ? quelric::TimeStep(std::time(nullptr), seed->period) : std::uint64_t(step);
  return quelric::Hotp(seed->key, seed->hash, counter, kDigits);
}

std::int32_t CopyOut(const std::string& text, char16_t* out, std::int32_t outLength) {
  // The buffer must hold the text plus a terminating zero, so outLength has to be larger than the
  // length: a six-digit code needs at least 7. Returns the number of characters written without
  // the zero, or -1.
  if (!out || outLength <= static_cast<std::int32_t>(text.size())) return -1;
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  out[text.size()] = 0;
  return static_cast<std::int32_t>(text.size());
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t Calculate(const char16_t* seed,
                                                              std::int32_t step) {
  // -1 asks for the current time step, and any lower step is rejected. The code is returned as a
  // number, so its leading zeros are lost, or -1 for a bad seed.
  if (step < -1) return -1;
  const auto code = CodeOf(seed, step);
  return code ? static_cast<std::int32_t>(*code) : -1;
}

__attribute__((visibility("default"))) std::int32_t CalculateS(const char16_t* seed,
                                                               std::int32_t step, char16_t* out,
                                                               std::int32_t outLength) {
  const std::int32_t code = Calculate(seed, step);
  if (code < 0) return -1;
  std::string digits = std::to_string(code);
  // Restores the leading zeros that the number lost: 1234 becomes "001234".
  digits.insert(0, kDigits - digits.size(), '0');
  return CopyOut(digits, out, outLength);
}

__attribute__((visibility("default"))) std::int32_t Validate(const char16_t* seedText,
                                                             std::int32_t code,
                                                             std::int32_t window) {
  const auto text = Ascii(seedText);
  if (!text) return -1;
  const auto seed = quelric::ParseSeed(*text);
  if (!seed || window < 0) return -1;
  const std::int64_t now =
      static_cast<std::int64_t>(quelric::TimeStep(std::time(nullptr), seed->period));
  // Accepts a code from any step within window steps on either side of now: with window 1 and step
  // 100, steps 99, 100 and 101 are tried. Steps below zero are skipped. A negative code never
  // matches, since Hotp stays below 1000000.
  for (std::int64_t step = now - window; step <= now + window; ++step) {
    if (step < 0) continue;
    if (quelric::Hotp(seed->key, seed->hash, std::uint64_t(step), kDigits) ==
        static_cast<std::uint32_t>(code))
      return 1;
  }
  return 0;
}

__attribute__((visibility("default"))) std::int32_t Generate(char16_t* out,
                                                             std::int32_t outLength) {
  // Twenty random bytes encode to exactly 32 base32 characters, so outLength must be at least 33.
  // Returns -1 if the random source fails or the buffer is short.
  std::vector<unsigned char> key(20);
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return -1;
  return CopyOut(quelric::EncodeBase32(key), out, outLength);
}

}  // extern "C"
