// The engine's exceptions, the header version texts, PDF dates and the decoding of PDF text strings.
#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace lockwen::pdf {

inline constexpr const char* InvalidFormatText = "The document format is not recognized as valid PDF.";

// Every reported PDF error.
class EPDFException : public std::runtime_error {
 public:
  explicit EPDFException(const std::string& message) : std::runtime_error(message.empty() ? InvalidFormatText : message) {}
};

// The silent abort of a step on malformed input. The front end answers it with its recovery; only an
// abort that survives the recovery reaches the caller, as the invalid-format text.
class EPDFAbortException : public std::runtime_error {
 public:
  EPDFAbortException() : std::runtime_error("") {}
};

class EEncryptionException : public EPDFException {
 public:
  using EPDFException::EPDFException;
};

[[noreturn]] void RaiseAbort();
[[noreturn]] void RaiseFormatError(const std::string& message = std::string());
[[noreturn]] void RaiseNotImplemented();

enum class TPDFVersion : uint8_t { v1_0, v1_1, v1_2, v1_3, v1_4, v1_5, v1_6, v1_7 };
std::string VersionToText(TPDFVersion version);
// The version of a header text such as "1.4"; false when it is none of the table's.
bool TextToVersion(const std::string& text, TPDFVersion& version);

// 0..15 for a hexadecimal digit; any other byte aborts.
int HexDigitValue(unsigned char byte);
bool IsHexDigit(unsigned char byte);

// The low byte of each character.
std::string TextToBytes(const std::u16string& text);
// A PDF text string: FE FF and UTF-16 big-endian, else PDFDocEncoding.
std::u16string BytesToTextString(const std::string& bytes);
// As BytesToTextString, but bytes without the marker are Windows-1252.
std::u16string BytesToString(const std::string& bytes);
// UTF-16 big-endian; "" for an odd length.
std::u16string BytesToUnicode(const std::string& bytes);
// One PDFDocEncoding byte as a character, and back (false when the character has no byte).
char16_t PDFDocEncodingToUnicode(unsigned char byte);
bool UnicodeToPDFDocEncoding(char16_t c, unsigned char& byte);
// A text as a PDF text string: PDFDocEncoding when every character has a byte, else FE FF UTF-16BE.
std::string TextStringToBytes(const std::u16string& text);

// A local date and time with the offset of the machine's time zone at that moment.
struct TPDFDateTime {
  int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  // Local time minus universal time, in minutes; only meaningful when HasOffset.
  int OffsetMinutes = 0;
  bool HasOffset = false;
  bool operator==(const TPDFDateTime&) const = default;
};
TPDFDateTime LocalDateTime(std::time_t when);
// "D:YYYYMMDDHHmmSS" then "Z" or the offset as +HH'mm'.
std::string FormatDate(const TPDFDateTime& value);
// Reads a date text; false for a text that is no date (no "D", fewer than four digits, a field out
// of range). The offset is kept when the text has one.
bool ParseDate(const std::string& text, TPDFDateTime& value);

}  // namespace lockwen::pdf
