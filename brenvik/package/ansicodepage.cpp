/*
 * Converts text between UTF-8 and Windows-1250 with iconv. A character the target cannot hold
 * becomes '?' instead of stopping the conversion. ToAnsi and FromAnsi each call Convert in one
 * direction.
 */
#include "brenvik/package/ansicodepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace brenvik::package {
namespace {

// The output is sized at four bytes per input byte plus 16, which covers a Windows-1250 byte
// becoming up to three UTF-8 bytes; a 10-byte input gets 56 bytes. At the end it is cut back to
// the part actually written.
QByteArray Convert(const char *to, const char *from, const QByteArray &in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv cannot convert between Windows-1250 and UTF-8");
    QByteArray out;
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // A result other than -1 means the rest converted; any errno besides EILSEQ
        // (unconvertible) or EINVAL (incomplete sequence) ends the loop, keeping what was
        // converted so far.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A character the other side lacks becomes '?', as the Windows conversion does.
        if (dstLeft == 0)
            break;
        *dst++ = '?';
        --dstLeft;
        // From UTF-8 the whole character is skipped by its lead byte: 110xxxxx gives 2, 1110xxxx
        // gives 3, any other lead gives 4. So a lead byte 0xE2 skips 3 bytes and yields a single
        // '?'. The min with srcLeft keeps a truncated sequence at the end from running past the
        // input.
        const int skip = (from[0] == 'U' && (uchar(*src) & 0xC0) == 0xC0)
                             ? ((uchar(*src) & 0xE0) == 0xC0 ? 2 : (uchar(*src) & 0xF0) == 0xE0 ? 3 : 4)
                             : 1;
        const size_t n = std::min(size_t(skip), srcLeft);
        src += n;
        srcLeft -= n;
    }
    iconv_close(cd);
    out.resize(out.size() - qsizetype(dstLeft));
    return out;
}

} // namespace

QByteArray ToAnsi(const QString &text)
{
    return Convert("WINDOWS-1250", "UTF-8", text.toUtf8());
}

QString FromAnsi(const QByteArray &bytes)
{
    return QString::fromUtf8(Convert("UTF-8", "WINDOWS-1250", bytes));
}

} // namespace brenvik::package
