/*
 * Implements TqorBuffer, a byte buffer whose bytes live in a std::vector held by a shared_ptr.
 * Constructors and factories first build a plain Bytes vector and hand it to the move constructor,
 * which swaps an empty result for one shared static empty vector, so every empty buffer points at
 * the same storage. Copy, Left, Right, Reverse and the operators leave their operands unchanged
 * and return new buffers. Text is converted either as UTF-16 code units or, in ToString, through
 * FromAnsi.
 */
#include "brenvik/package/qorbuffer.h"

#include "brenvik/package/ansicodepage.h"
#include "brenvik/package/qorexceptions.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace brenvik::package {
namespace {

// Shared by every empty buffer; SetByte can never write into it, because any index fails the range
// check when Size() is 0.
const std::shared_ptr<TqorBuffer::Bytes> &EmptyBytes()
{
    static const auto empty = std::make_shared<TqorBuffer::Bytes>();
    return empty;
}

TqorBuffer::Bytes CopyOf(const void *buffer, qsizetype count)
{
    const auto *p = static_cast<const std::uint8_t *>(buffer);
    return count > 0 ? TqorBuffer::Bytes(p, p + count) : TqorBuffer::Bytes();
}

// Lays out each UTF-16 code unit low byte first, so "A" becomes 41 00 and a surrogate pair stays
// two units, four bytes.
TqorBuffer::Bytes Utf16Bytes(const QChar *chars, qsizetype count)
{
    TqorBuffer::Bytes bytes;
    bytes.reserve(size_t(count) * 2);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = chars[i].unicode();
        bytes.push_back(std::uint8_t(unit & 0xFF));
        bytes.push_back(std::uint8_t(unit >> 8));
    }
    return bytes;
}

// Returns the digit's value, or -1 for anything that is not an ASCII hex digit in either letter
// case.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

TqorBuffer::TqorBuffer() : m_bytes(EmptyBytes()) {}

TqorBuffer::TqorBuffer(Bytes &&bytes)
    : m_bytes(bytes.empty() ? EmptyBytes() : std::make_shared<Bytes>(std::move(bytes)))
{
}

// Starts as the shared empty buffer and is then replaced by a zero-filled one; size 0 keeps the
// shared empty storage through the move constructor.
TqorBuffer::TqorBuffer(qsizetype size) : TqorBuffer()
{
    if (size < 0)
        RaiseArgumentOutOfRange("size");
    *this = TqorBuffer(Bytes(size_t(size), 0));
}

TqorBuffer::TqorBuffer(const void *buffer, qsizetype count) : TqorBuffer()
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    *this = TqorBuffer(CopyOf(buffer, count));
}

TqorBuffer::TqorBuffer(const void *buffer, qsizetype startIndex, qsizetype count) : TqorBuffer()
{
    if (startIndex < 0)
        RaiseArgumentOutOfRange("startIndex");
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    *this = TqorBuffer(CopyOf(static_cast<const std::uint8_t *>(buffer) + startIndex, count));
}

TqorBuffer::TqorBuffer(const QByteArray &bytes) : TqorBuffer(CopyOf(bytes.constData(), bytes.size())) {}

TqorBuffer::TqorBuffer(const QByteArray &bytes, qsizetype startIndex, qsizetype count) : TqorBuffer()
{
    CheckRange(bytes.size(), startIndex, count);
    *this = TqorBuffer(CopyOf(bytes.constData() + startIndex, count));
}

TqorBuffer::TqorBuffer(const QString &text) : TqorBuffer(Utf16Bytes(text.constData(), text.size())) {}

TqorBuffer::TqorBuffer(const QChar *chars, qsizetype count) : TqorBuffer(Utf16Bytes(chars, count)) {}

TqorBuffer::TqorBuffer(const QChar *chars, qsizetype length, qsizetype startIndex, qsizetype count)
    : TqorBuffer()
{
    CheckRange(length, startIndex, count);
    *this = TqorBuffer(Utf16Bytes(chars + startIndex, count));
}

TqorBuffer::TqorBuffer(const std::string &singleByteText)
    : TqorBuffer(CopyOf(singleByteText.data(), qsizetype(singleByteText.size())))
{
}

TqorBuffer::TqorBuffer(QIODevice *stream) : TqorBuffer()
{
    LoadFromStream(stream);
}

void TqorBuffer::LoadFromStream(QIODevice *stream)
{
    if (!stream)
        RaiseArgumentNull("stream");
    // Reads from the device's current position to its end; a device with nothing left yields the
    // shared empty buffer.
    const QByteArray all = stream->readAll();
    *this = TqorBuffer(CopyOf(all.constData(), all.size()));
}

void TqorBuffer::SaveToStream(QIODevice *stream) const
{
    if (!stream)
        RaiseArgumentNull("stream");
    // An empty buffer writes nothing; a write that returns fewer bytes than Size(), or -1, is
    // raised with the device's error text.
    if (!IsEmpty() && stream->write(reinterpret_cast<const char *>(Data()), Size()) != Size())
        throw EqorException(QStringLiteral("Stream write error: %1").arg(stream->errorString()));
}

// Every "0x" is removed first; then any character that is not a hex digit is skipped and digits
// pair up high nibble first, so "0x1F 2a" gives 1F 2A, while a lone trailing digit, as in "1F2",
// is dropped.
TqorBuffer TqorBuffer::FromHexString(const QString &text)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
    Bytes bytes;
    int high = -1;
    for (QChar c : digits) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(std::uint8_t(high << 4 | v));
            high = -1;
        }
    }
    return TqorBuffer(std::move(bytes));
}

TqorBuffer TqorBuffer::BytesOf(std::uint8_t value, qsizetype count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    return TqorBuffer(Bytes(size_t(count), value));
}

QString TqorBuffer::ConvertToHexString(const void *buffer, qsizetype count)
{
    return ConvertToHexString(buffer, count, QString(), QString());
}

// Writes uppercase digits, with the prefix before each byte and the delimiter only between bytes:
// 1F A0 with prefix "0x" and delimiter ", " gives "0x1F, 0xA0"; a count of 0 gives an empty
// string.
QString TqorBuffer::ConvertToHexString(const void *buffer, qsizetype count, const QString &prefix,
                                       const QString &delimiter)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto *p = static_cast<const std::uint8_t *>(buffer);
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            text += delimiter;
        text += prefix;
        text += QLatin1Char(digits[p[i] >> 4]);
        text += QLatin1Char(digits[p[i] & 0xF]);
    }
    return text;
}

std::uint8_t TqorBuffer::GetByte(qsizetype index) const
{
    if (index < 0 || index >= Size())
        RaiseArgumentOutOfRange("index");
    return (*m_bytes)[size_t(index)];
}

void TqorBuffer::SetByte(qsizetype index, std::uint8_t value)
{
    if (index < 0 || index >= Size())
        RaiseArgumentOutOfRange("index");
    (*m_bytes)[size_t(index)] = value;
}

// Builds a vector of its own, so a later SetByte on the clone leaves this buffer's bytes alone.
TqorBuffer TqorBuffer::Clone() const
{
    return TqorBuffer(Bytes(*m_bytes));
}

TqorBuffer TqorBuffer::Copy(qsizetype startIndex, qsizetype count) const
{
    CheckRange(Size(), startIndex, count);
    return TqorBuffer(CopyOf(Data() + startIndex, count));
}

TqorBuffer TqorBuffer::Left(qsizetype count) const
{
    if (count < 0 || count > Size())
        RaiseArgumentOutOfRange("count");
    return TqorBuffer(CopyOf(Data(), count));
}

TqorBuffer TqorBuffer::Right(qsizetype count) const
{
    if (count < 0 || count > Size())
        RaiseArgumentOutOfRange("count");
    return TqorBuffer(CopyOf(Data() + Size() - count, count));
}

std::uint8_t TqorBuffer::First() const
{
    return GetByte(0);
}

// On an empty buffer this asks for index -1 and so raises the same out-of-range error as GetByte.
std::uint8_t TqorBuffer::Last() const
{
    return GetByte(Size() - 1);
}

TqorBuffer TqorBuffer::Reverse() const
{
    return TqorBuffer(Bytes(m_bytes->rbegin(), m_bytes->rend()));
}

// Never shrinks: a buffer already at least size long comes back as it is, while a 3-byte buffer
// with size 8 and value 0 gains five zero bytes after the original three.
TqorBuffer TqorBuffer::EnsureSize(qsizetype size, std::uint8_t value) const
{
    if (Size() >= size)
        return *this;
    Bytes bytes(*m_bytes);
    bytes.resize(size_t(size), value);
    return TqorBuffer(std::move(bytes));
}

bool TqorBuffer::Equals(const TqorBuffer &other) const
{
    return *m_bytes == *other.m_bytes;
}

bool TqorBuffer::Equals(const QByteArray &bytes) const
{
    return Equals(bytes.constData(), bytes.size());
}

bool TqorBuffer::Equals(const void *buffer, qsizetype count) const
{
    // The count == 0 shortcut keeps memcmp from being called with a possibly null pointer when
    // both sides are empty.
    return count == Size() && (count == 0 || std::memcmp(buffer, Data(), size_t(count)) == 0);
}

// The text is parsed with FromHexString, so case, spaces and 0x prefixes do not matter: "0a 0B"
// equals the bytes 0A 0B.
bool TqorBuffer::Equals(const QString &hexText) const
{
    return Equals(FromHexString(hexText));
}

QByteArray TqorBuffer::ToBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(Data()), Size());
}

QString TqorBuffer::ToHexString() const
{
    return ConvertToHexString(Data(), Size());
}

QString TqorBuffer::ToHexString(const QString &prefix, const QString &delimiter) const
{
    return ConvertToHexString(Data(), Size(), prefix, delimiter);
}

QString TqorBuffer::ToString() const
{
    return FromAnsi(ToBytes());
}

TqorBuffer operator+(const TqorBuffer &a, const TqorBuffer &b)
{
    TqorBuffer::Bytes bytes(*a.m_bytes);
    bytes.insert(bytes.end(), b.m_bytes->begin(), b.m_bytes->end());
    return TqorBuffer(std::move(bytes));
}

TqorBuffer operator+(const TqorBuffer &a, std::uint8_t b)
{
    TqorBuffer::Bytes bytes(*a.m_bytes);
    bytes.push_back(b);
    return TqorBuffer(std::move(bytes));
}

// Reserves room for the prefix byte so that appending b needs no regrowth.
TqorBuffer operator+(std::uint8_t a, const TqorBuffer &b)
{
    TqorBuffer::Bytes bytes;
    bytes.reserve(b.m_bytes->size() + 1);
    bytes.push_back(a);
    bytes.insert(bytes.end(), b.m_bytes->begin(), b.m_bytes->end());
    return TqorBuffer(std::move(bytes));
}

namespace {

template <typename Op>
TqorBuffer Bitwise(const TqorBuffer &a, const TqorBuffer &b, Op op)
{
    // Both sides must have the same length; otherwise EqorInvalidOperationException is raised and
    // nothing is combined.
    if (a.Size() != b.Size())
        throw EqorInvalidOperationException(QStringLiteral("Buffer size should be the same."));
    TqorBuffer::Bytes bytes(size_t(a.Size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(op(a.Data()[i], b.Data()[i]));
    return TqorBuffer(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

TqorBuffer operator&(const TqorBuffer &a, const TqorBuffer &b)
{
    return Bitwise(a, b, [](std::uint8_t x, std::uint8_t y) { return x & y; });
}

TqorBuffer operator|(const TqorBuffer &a, const TqorBuffer &b)
{
    return Bitwise(a, b, [](std::uint8_t x, std::uint8_t y) { return x | y; });
}

TqorBuffer operator^(const TqorBuffer &a, const TqorBuffer &b)
{
    return Bitwise(a, b, [](std::uint8_t x, std::uint8_t y) { return x ^ y; });
}

} // namespace brenvik::package
