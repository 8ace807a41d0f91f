#pragma once
// Code pages of the files the program reads and writes. Inside the program text is QString;
// bytes in a file are converted at the edge to the code page its format names.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace vb {

enum class CodePage {
    Windows1250, // the Windows code page of the Hungarian formats and the form-filler XML
    Iso8859_2,   // the small-business-tax calculator's XML
    Cp852,       // the OEM (DOS) code page of the fixed-record files
    Utf8,
};

// A character the target code page has no place for. Such text is refused, never written as "?".
class CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray encodeText(const QString &text, CodePage cp);
QString decodeText(const QByteArray &bytes, CodePage cp);
// The name iconv and the XML declarations use ("windows-1250", "iso-8859-2", "cp852", "utf-8").
const char *codePageName(CodePage cp);

} // namespace vb
