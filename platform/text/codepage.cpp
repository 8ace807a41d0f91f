/*
 * Converts text between QString and the byte encodings of CodePage through iconv, always by way of
 * UTF-8. convert runs iconv in a loop, grows the output on E2BIG and turns every other failure
 * into CodePageError, so a character the target lacks stops the conversion and is not replaced.
 */
#include "platform/text/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace vb {

namespace {

const char *iconvName(CodePage cp)
{
    switch (cp) {
    case CodePage::Windows1250: return "CP1250";
    case CodePage::Iso8859_2: return "ISO-8859-2";
    case CodePage::Cp852: return "CP852";
    case CodePage::Utf8: return "UTF-8";
    }
    // Reached only with a value outside the enum.
    return "UTF-8";
}

QByteArray convert(const QByteArray &in, const char *from, const char *to, const QString &shownText)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw CodePageError(std::string("Ismeretlen kódlap: ") + to);
    // iconv_close runs on every exit, the throws below included.
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    QByteArray out;
    // Starts with four output bytes per input byte plus some slack; the loop doubles the buffer
    // when that is not enough.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            // E2BIG means only the output ran out; the written offset is kept because the resize
            // may move the buffer.
            if (errno == E2BIG) {
                ptrdiff_t used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            // Decoding passes no text, so its error shows the input bytes as hex.
            QString what = shownText.isEmpty() ? QString::fromLatin1(in.toHex()) : shownText;
            throw CodePageError(QStringLiteral("A szöveg nem írható át a(z) %1 kódlapra: \"%2\"")
                                    .arg(QString::fromLatin1(to), what)
                                    .toStdString());
        }
    }
    // The buffer is cut back to the bytes iconv actually wrote.
    out.resize(dst - out.data());
    return out;
}

} // namespace

QByteArray encodeText(const QString &text, CodePage cp)
{
    if (cp == CodePage::Utf8)
        return text.toUtf8();
    return convert(text.toUtf8(), "UTF-8", iconvName(cp), text);
}

QString decodeText(const QByteArray &bytes, CodePage cp)
{
    if (cp == CodePage::Utf8)
        return QString::fromUtf8(convert(bytes, "UTF-8", "UTF-8", QString()));
    return QString::fromUtf8(convert(bytes, iconvName(cp), "UTF-8", QString()));
}

const char *codePageName(CodePage cp)
{
    switch (cp) {
    case CodePage::Windows1250: return "windows-1250";
    case CodePage::Iso8859_2: return "iso-8859-2";
    case CodePage::Cp852: return "cp852";
    case CodePage::Utf8: return "utf-8";
    }
    return "utf-8";
}

} // namespace vb
