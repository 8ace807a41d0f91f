/*
 * Converts text between the UTF-16 of the interface, the UTF-8 used inside and ISO-8859-2, and
 * turns header values into what a message may carry. SingleLine runs first on each header value.
 * EncodeIn picks the bytes and their charset, Base64 encodes them, and EncodedWords cuts them into
 * RFC 2047 words, which EncodeHeaderText and EncodeDisplayName use for long or non-ASCII values.
 */
#include "platform/mail/mimetext.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace postrin {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte, which
// the UTF-16 conversion never produces).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool IsPrintableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encoded words of at most `firstWidth` characters for the first, 75 for the rest, never
// splitting one character's bytes.
std::string EncodedWords(const std::string& utf8, const std::string& charset, size_t firstWidth) {
  const TEncodedText encoded = EncodeIn(utf8, charset);
  // Bytes are split by UTF-8 sequence only for UTF-8; ISO-8859-2 has one byte per character, so
  // any cut keeps characters whole.
  const bool multiByte = encoded.Charset == "UTF-8";
  const std::string head = "=?" + encoded.Charset + "?B?";
  const size_t overhead = head.size() + 2;
  std::string out;
  size_t width = firstWidth;
  size_t pos = 0;
  const std::string& bytes = encoded.Bytes;
  while (pos < bytes.size() || out.empty()) {
    // Room is the raw bytes that fit, since 3 bytes take 4 base64 characters. For UTF-8 the
    // overhead is 12, so a width of 75 gives (75 - 12) / 4 * 3 = 45 bytes, 60 characters plus 12,
    // 72 in all; a width too small for one group still gets 3.
    size_t room = width > overhead + 4 ? (width - overhead) / 4 * 3 : 3;
    size_t end = pos;
    while (end < bytes.size()) {
      const size_t step = multiByte ? SequenceLength(static_cast<unsigned char>(bytes[end])) : 1;
      // A sequence that would overflow the room waits for the next word, so one character's bytes
      // never span two words.
      if (end + step - pos > room) break;
      end += step;
    }
    if (end == pos && pos < bytes.size())  // never stall, whatever the width
      end = pos + (multiByte ? SequenceLength(static_cast<unsigned char>(bytes[pos])) : 1);
    if (!out.empty()) out += "\r\n ";
    out += head + Base64(bytes.substr(pos, end - pos)) + "?=";
    pos = end;
    width = 75;
    if (bytes.empty()) break;
  }
  return out;
}

}  // namespace

// A high surrogate followed by a low one combines, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. Reading p[1] stays in bounds because *p is nonzero there, so p[1] is at worst
// the terminator.
std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  if (!text) return out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The mask 0x7F >> n keeps 5, 4 or 3 payload bits of the lead byte for n = 2, 3, 4, and each
// following byte adds 6. Code points from 0x10000 become a surrogate pair, e.g. 0x1F600 gives D83D
// DE00.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t n = SequenceLength(lead);
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::optional<std::string> Utf8ToLatin2(const std::string& text) {
  iconv_t cd = ::iconv_open("ISO-8859-2", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size(), '\0');  // never longer than the UTF-8 text
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  const size_t rc = ::iconv(cd, &in, &inLeft, &dst, &outLeft);
  ::iconv_close(cd);
  // iconv returns -1 at the first character ISO-8859-2 lacks; leftover input counts the same, so a
  // partial conversion is never returned.
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

// Case, blanks, hyphens and underscores are ignored, so " utf_8 " and "Latin-2" are recognized; an
// empty name means UTF-8.
std::string CanonicalCharset(const std::string& name) {
  std::string key;
  for (char c : ToLowerAscii(Trim(name)))
    if (c != '-' && c != '_') key += c;
  if (key.empty() || key == "utf8") return "UTF-8";
  if (key == "iso88592" || key == "latin2") return "ISO-8859-2";
  return {};
}

TEncodedText EncodeIn(const std::string& utf8, const std::string& charset) {
  if (charset == "ISO-8859-2") {
    if (auto latin2 = Utf8ToLatin2(utf8)) return {"ISO-8859-2", *latin2};
  }
  return {"UTF-8", utf8};
}

// A tail of one or two bytes is padded with '=': "M" (0x4D) gives indexes 19 and 16, so "TQ==".
std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Lines(const std::string& bytes) {
  const std::string all = Base64(bytes);
  std::string out;
  out.reserve(all.size() + all.size() / 76 * 2 + 2);
  for (size_t i = 0; i < all.size(); i += 76) {
    out.append(all, i, 76);
    out += "\r\n";
  }
  return out;
}

// Each run of bytes below 0x20 or DEL becomes one blank, so a CR LF between words leaves "a b";
// bytes from 0x80 pass, keeping UTF-8 whole.
std::string SingleLine(const std::string& utf8) {
  std::string out;
  bool blank = false;
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == 0x7F) {
      if (!blank) out += ' ';
      blank = true;
      continue;
    }
    out += static_cast<char>(c);
    blank = false;
  }
  return out;
}

std::string EncodeHeaderText(const std::string& utf8, const std::string& charset, size_t prefixLength) {
  const std::string text = SingleLine(utf8);
  if (IsPrintableAscii(text) && text.find("=?") == std::string::npos && prefixLength + text.size() <= 76)
    return text;
  // The first word gets what is left of the 76-character line, e.g. 67 after "Subject: "; a prefix
  // of 70 or more leaves 6, which the room rule turns into 3 bytes.
  return EncodedWords(text, charset, prefixLength < 70 ? 76 - prefixLength : 6);
}

std::string EncodeDisplayName(const std::string& utf8, const std::string& charset, size_t prefixLength) {
  const std::string text = Trim(SingleLine(utf8));
  // The quoted form stops at 70 characters, leaving room on the line for the address that follows.
  if (IsPrintableAscii(text) && text.find("=?") == std::string::npos && prefixLength + text.size() <= 70) {
    std::string quoted = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return quoted + "\"";
  }
  return EncodedWords(text, charset, prefixLength < 70 ? 76 - prefixLength : 6);
}

// The test for byte 0 is needed because strchr would match the terminator of kLocalSpecials; c <
// 0x80 keeps a locale's isalnum from passing high bytes.
bool IsValidAddress(const std::string& address) {
  static const char kLocalSpecials[] = "!#$%&'*+-/=?^_`{|}~.";
  const size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.size() > 254) return false;
  if (address.find('@', at + 1) != std::string::npos) return false;
  for (size_t i = 0; i < at; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c == 0 || (!(std::isalnum(c) && c < 0x80) && !std::strchr(kLocalSpecials, c))) return false;
  }
  const std::string domain = address.substr(at + 1);
  // The domain is not empty here, since at + 1 is below the size, so front() and back() are valid.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos) return false;
  for (unsigned char c : domain)
    if (!(std::isalnum(c) && c < 0x80) && c != '-' && c != '.') return false;
  return true;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace postrin
