/*
 * Turns the raw bytes of PDF strings into UTF-16 and back, maps header version texts to the
 * version enum, formats and parses PDF date texts, and supplies the raise helpers for the engine's
 * exceptions. Decoding reads UTF-16 big-endian when the bytes start with FE FF, and otherwise maps
 * each byte through a one-byte table: PDFDocEncoding for text strings, Windows-1252 for other
 * strings. Encoding tries PDFDocEncoding first and falls back to UTF-16 for the whole text. The
 * helpers share only read-only static tables.
 */
#include "lockwen/pdf/pdferrors.h"

#include <cstdio>

namespace lockwen::pdf {

void RaiseAbort() { throw EPDFAbortException(); }
void RaiseFormatError(const std::string& message) { throw EPDFException(message); }
void RaiseNotImplemented() { throw EPDFException("Not implemented"); }

namespace {
// Indexed by the numeric value of TPDFVersion, so the eight entries must stay in the enum's order.
const char* const kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"};

// PDFDocEncoding where it differs from Latin-1 (ISO 32000-1 Annex D). The undefined codes 0x7F,
// 0x9F and 0xAD read as a hyphen so that a text never holds an unprintable character.
char16_t DocEncodingSpecial(unsigned char b) {
  // low covers 0x18..0x1F and high covers 0x80..0xA0 (33 codes), each indexed from the start of
  // its range; any other byte keeps its own value, as in Latin-1.
  static const char16_t low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static const char16_t high[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                    0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                    0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                    0x0142, 0x0153, 0x0161, 0x017E, 0x002D, 0x20AC};
  if (b >= 0x18 && b <= 0x1F) return low[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return high[b - 0x80];
  if (b == 0x7F || b == 0xAD) return 0x002D;
  return b;
}

char16_t Windows1252(unsigned char b) {
  static const char16_t table[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80..0x9F differ from Latin-1; the table holds their 32 characters in code order.
  return b >= 0x80 && b <= 0x9F ? table[b - 0x80] : b;
}

bool HasUnicodeMarker(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF;
}
}  // namespace

// There is no range check, so the argument must be one of the enum's eight values.
std::string VersionToText(TPDFVersion version) { return kVersions[static_cast<int>(version)]; }

bool TextToVersion(const std::string& text, TPDFVersion& version) {
  // Only an exact match counts, so a text with a trailing space returns false and leaves version
  // untouched.
  for (int i = 0; i < 8; ++i)
    if (text == kVersions[i]) {
      version = static_cast<TPDFVersion>(i);
      return true;
    }
  return false;
}

bool IsHexDigit(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'); }

int HexDigitValue(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  // RaiseAbort is [[noreturn]], so no value follows it; ASCIIHexDecode tests IsHexDigit first so
  // that bad hex gets its own message instead of this abort.
  RaiseAbort();
}

std::string TextToBytes(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  // Only the low byte survives: U+0141 becomes 0x41.
  for (char16_t c : text) out += static_cast<char>(c & 0xFF);
  return out;
}

std::u16string BytesToUnicode(const std::string& bytes) {
  if (bytes.size() % 2) return {};
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]));
  return out;
}

char16_t PDFDocEncodingToUnicode(unsigned char byte) { return DocEncodingSpecial(byte); }

bool UnicodeToPDFDocEncoding(char16_t c, unsigned char& byte) {
  // The search runs upward, so the lowest byte that decodes to c wins; a character outside the
  // table returns false.
  for (int b = 0; b < 256; ++b) {
    // The three undefined codes all decode to a hyphen and are never produced on the way back.
    if (b == 0x7F || b == 0x9F || b == 0xAD) continue;
    if (DocEncodingSpecial(static_cast<unsigned char>(b)) == c) {
      byte = static_cast<unsigned char>(b);
      return true;
    }
  }
  return false;
}

std::u16string BytesToTextString(const std::string& bytes) {
  // The marker and any odd trailing byte are dropped so that BytesToUnicode gets an even count: FE
  // FF 00 41 00 keeps only 00 41 and yields one character.
  if (HasUnicodeMarker(bytes)) return BytesToUnicode(bytes.substr(2, bytes.size() - 2 - (bytes.size() % 2)));
  std::u16string out;
  for (unsigned char b : bytes) out += DocEncodingSpecial(b);
  return out;
}

std::u16string BytesToString(const std::string& bytes) {
  if (HasUnicodeMarker(bytes)) return BytesToUnicode(bytes.substr(2, bytes.size() - 2 - (bytes.size() % 2)));
  std::u16string out;
  for (unsigned char b : bytes) out += Windows1252(b);
  return out;
}

std::string TextStringToBytes(const std::u16string& text) {
  std::string doc;
  for (char16_t c : text) {
    unsigned char b;
    // A single character without a PDFDocEncoding byte switches the whole text to FE FF UTF-16BE,
    // re-encoded from its first character.
    if (!UnicodeToPDFDocEncoding(c, b)) {
      std::string utf16 = "\xFE\xFF";
      for (char16_t u : text) {
        utf16 += static_cast<char>(u >> 8);
        utf16 += static_cast<char>(u & 0xFF);
      }
      return utf16;
    }
    doc += static_cast<char>(b);
  }
  return doc;
}

TPDFDateTime LocalDateTime(std::time_t when) {
  std::tm tm{};
  ::localtime_r(&when, &tm);
  TPDFDateTime d;
  d.Year = tm.tm_year + 1900;
  d.Month = tm.tm_mon + 1;
  d.Day = tm.tm_mday;
  d.Hour = tm.tm_hour;
  d.Minute = tm.tm_min;
  d.Second = tm.tm_sec;
  // tm_gmtoff is in seconds east of universal time, so 3600 gives an offset of 60 minutes.
  d.OffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
  d.HasOffset = true;
  return d;
}

std::string FormatDate(const TPDFDateTime& v) {
  char text[48];
  int n = std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", v.Year, v.Month, v.Day, v.Hour, v.Minute,
                        v.Second);
  std::string out(text, static_cast<size_t>(n));
  if (!v.HasOffset) return out;
  // A zero offset is written as Z rather than +00'00'.
  if (v.OffsetMinutes == 0) return out + "Z";
  const int a = v.OffsetMinutes < 0 ? -v.OffsetMinutes : v.OffsetMinutes;
  // The sign is written apart from the magnitude: -330 minutes gives a = 330 and the text -05'30'.
  std::snprintf(text, sizeof text, "%c%02d'%02d'", v.OffsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
  return out + text;
}

bool ParseDate(const std::string& source, TPDFDateTime& value) {
  // Anything before the first D is ignored.
  const size_t d = source.find('D');
  if (d == std::string::npos) return false;
  std::string text = source.substr(d);
  if (text.size() > 2 && text.compare(0, 2, "D:") == 0) text.erase(0, 2);
  std::string t;
  // Quotes and apostrophes are removed, so an offset written +05'30' reaches the parser as +0530.
  for (char c : text)
    if (c != '"' && c != '\'') t += c;
  if (t.size() < 4) return false;
  auto digits = [&](size_t at, size_t n) {
    int v = 0;
    // A non-digit counts as 0 instead of failing.
    for (size_t i = 0; i < n; ++i) v = v * 10 + (t[at + i] >= '0' && t[at + i] <= '9' ? t[at + i] - '0' : 0);
    return v;
  };
  TPDFDateTime r;
  r.Year = digits(0, 4);
  size_t at = 4;
  int* fields[5] = {&r.Month, &r.Day, &r.Hour, &r.Minute, &r.Second};
  for (int* f : fields) {
    // Fields missing at the end keep their defaults, so four digits alone give the first day of
    // that year at midnight.
    if (t.size() - at < 2) break;
    *f = digits(at, 2);
    at += 2;
  }
  if (at < t.size()) {
    const char sign = t[at];
    if (sign == 'Z') {
      r.HasOffset = true;
    } else if ((sign == '+' || sign == '-') && t.size() - at >= 3) {
      const int h = digits(at + 1, 2);
      const int m = t.size() - at >= 5 ? digits(at + 3, 2) : 0;
      r.OffsetMinutes = (sign == '-' ? -1 : 1) * (h * 60 + m);
      r.HasOffset = true;
    }
  }
  // February allows 29 here; the leap-year test below then rejects it in common years.
  static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (r.Month < 1 || r.Month > 12 || r.Day < 1 || r.Day > days[r.Month - 1] || r.Hour > 23 || r.Minute > 59 ||
      r.Second > 59 || r.Year < 1)
    return false;
  const bool leap = (r.Year % 4 == 0 && r.Year % 100 != 0) || r.Year % 400 == 0;
  if (r.Month == 2 && r.Day == 29 && !leap) return false;
  // value is written only when the whole text passes.
  value = r;
  return true;
}

}  // namespace lockwen::pdf
