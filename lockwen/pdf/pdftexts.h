// Text helpers of the engine beyond the PDF text strings: plain decoders that answer "" instead of
// failing, unique names, splitting and affix tests.
#pragma once

#include <string>
#include <vector>

#include "lockwen/pdf/pdferrors.h"

namespace lockwen::pdf {

// UTF-16 big-endian of count bytes from index; "" for an empty or odd range or one outside the bytes.
std::u16string BytesToUnicode(const std::string& bytes, size_t index, size_t count);
// "" when a byte is above 127.
std::u16string BytesToAscii(const std::string& bytes);
// "" when the bytes are no well-formed UTF-8.
std::u16string BytesToUTF8String(const std::string& bytes);
// Appends a code point up to U+10FFFF as UTF-16: a surrogate pair above U+FFFF.
void AppendUTF16(std::u16string& out, char32_t codePoint);
// 31 hexadecimal digits of a fresh random identifier.
std::string CreateUniqueName();
// The parts between any of the delimiters (empty parts included), at most maxCount (-1: all); the last
// part keeps the rest of the text.
std::vector<std::string> SplitByDelimiters(const std::string& text, const std::string& delimiters, int maxCount = -1);
std::vector<std::string> SplitVersion(const std::string& text);  // at ".", at most 2 parts
// Case-sensitive; false when the part is empty or longer than the text.
bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);

}  // namespace lockwen::pdf
