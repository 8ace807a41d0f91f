// Text conversions of the e-mail sender: UTF-16 from the boundary to UTF-8 inside, the one 8-bit
// character set it writes besides UTF-8, base64 and the encoded words of header fields.
#pragma once

#include <optional>
#include <string>

namespace postrin {

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
std::u16string Utf8ToUtf16(const std::string& text);

// The text in ISO-8859-2, or nothing when it holds a character that set lacks.
std::optional<std::string> Utf8ToLatin2(const std::string& text);

// The charset name as the sender knows it ("UTF-8", "ISO-8859-2"), empty for one it does not.
std::string CanonicalCharset(const std::string& name);

// Text and the charset its bytes are in: the wanted one when it can hold the text, else UTF-8.
struct TEncodedText {
  std::string Charset;
  std::string Bytes;
};
TEncodedText EncodeIn(const std::string& utf8, const std::string& charset);

std::string Base64(const std::string& bytes);
// Lines of at most 76 characters, each ended by CRLF.
std::string Base64Lines(const std::string& bytes);

// A header's text on one logical line: every run of line breaks and other control characters
// becomes one blank, so a value can never start a header line of its own.
std::string SingleLine(const std::string& utf8);

// The value of an unstructured header (Subject) after "Name: " of `prefixLength` characters: as it
// is when it is short printable ASCII, else encoded words of the charset (RFC 2047, B encoding)
// folded so no line exceeds 76 characters. The value is made single-line first.
std::string EncodeHeaderText(const std::string& utf8, const std::string& charset, size_t prefixLength);
// A display name for an address header: a quoted string, or encoded words when not ASCII.
std::string EncodeDisplayName(const std::string& utf8, const std::string& charset, size_t prefixLength);

// True for a bare address the sender puts into the envelope and the headers: printable ASCII
// without blanks, brackets or separators, one "@" between a local part and a dotted domain.
bool IsValidAddress(const std::string& address);

std::string Trim(const std::string& text);
std::string ToLowerAscii(std::string text);

}  // namespace postrin
