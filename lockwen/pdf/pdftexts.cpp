/*
 * Standalone text helpers. There are byte decoders that return an empty string instead of failing,
 * a UTF-16 appender the UTF-8 decoder feeds, a random hex name generator, a delimiter splitter
 * that SplitVersion wraps, and prefix/suffix tests that reject an empty affix.
 */
#include "lockwen/pdf/pdftexts.h"

#include <openssl/rand.h>

#include <random>

namespace lockwen::pdf {

std::u16string BytesToUnicode(const std::string& bytes, size_t index, size_t count) {
  // Compares count against the bytes left after index rather than summing index and count, so a
  // huge count cannot wrap around. The slice is then decoded by the one-argument overload.
  if (index > bytes.size() || count > bytes.size() - index) return {};
  return BytesToUnicode(bytes.substr(index, count));
}

std::u16string BytesToAscii(const std::string& bytes) {
  std::u16string out;
  for (unsigned char b : bytes) {
    if (b > 127) return {};
    out += static_cast<char16_t>(b);
  }
  return out;
}

void AppendUTF16(std::u16string& out, char32_t codePoint) {
  // Example: U+1F600 minus 0x10000 is 0xF600. 0xF600 >> 10 = 0x3D gives the high unit 0xD83D, and
  // 0xF600 & 0x3FF = 0x200 gives the low unit 0xDE00.
  if (codePoint >= 0x10000) {
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  } else {
    out += static_cast<char16_t>(codePoint);
  }
}

std::u16string BytesToUTF8String(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    int extra;
    uint32_t cp;
    // Lead bytes C0, C1 and F5 to FF fall to the else branch: C0 and C1 can only start overlong
    // forms, and F5 and up exceed U+10FFFF.
    if (b < 0x80) {
      extra = 0, cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07;
    } else {
      return {};
    }
    // The lead byte needs extra continuation bytes after it. A lone "\xC3" leaves 1 byte with
    // extra 1, so it fails.
    if (bytes.size() - i <= static_cast<size_t>(extra) && extra > 0) return {};
    for (int k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return {};
      // Each continuation byte adds six bits. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return {};
    AppendUTF16(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string CreateUniqueName() {
  unsigned char id[16];
  // RAND_bytes returns 1 on success. Otherwise std::random_device fills the identifier.
  if (RAND_bytes(id, sizeof id) != 1) {
    std::random_device device;
    for (auto& b : id) b = static_cast<unsigned char>(device());
  }
  id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);  // a version-4 identifier
  // Sets the top two bits of byte 8 to 10, the variant field of such identifiers.
  id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : id) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  // 16 bytes give 32 hex digits. The last digit is dropped, which keeps 31.
  return out.substr(0, 31);
}

std::vector<std::string> SplitByDelimiters(const std::string& text, const std::string& delimiters, int maxCount) {
  std::vector<std::string> parts;
  // A zero limit gives no parts at all. A negative limit never meets the check below, so it means
  // unlimited.
  if (maxCount == 0) return parts;
  size_t start = 0;
  for (;;) {
    // Once maxCount-1 parts exist, the last part takes the rest. For example, "a,b,c" with 2 gives
    // "a", then "b,c".
    if (maxCount > 0 && static_cast<int>(parts.size()) == maxCount - 1) {
      parts.push_back(text.substr(start));
      return parts;
    }
    const size_t at = text.find_first_of(delimiters, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    // Skips a single delimiter character, so ",," yields an empty part between them. A trailing
    // delimiter yields a trailing empty part.
    start = at + 1;
  }
}

// For example, "1.7.2" gives {"1", "7.2"}.
std::vector<std::string> SplitVersion(const std::string& text) { return SplitByDelimiters(text, ".", 2); }

bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return !suffix.empty() && suffix.size() <= text.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace lockwen::pdf
