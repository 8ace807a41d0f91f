#pragma once
// The single-byte code page of the program's printed text. PDF text strings of the report
// fonts are Windows-1250 bytes; the fonts' encoding maps those bytes onto the right glyphs.

#include <QByteArray>
#include <QString>

namespace vb {

// A character outside the code page becomes "?".
QByteArray toWindows1250(const QString &text);
// 0 for the five byte values the code page leaves undefined.
char32_t windows1250ToUnicode(unsigned char byte);

} // namespace vb
