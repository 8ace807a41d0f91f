/*
 * Declares the byte buffer that the encryption classes take and return. Constructors copy bytes in
 * from memory, Qt arrays, UTF-16 text, std::string or a device. Every reading and transforming
 * method builds its result from the one heap vector held in m_bytes. Clone gives an independent
 * vector, so it is the way to get a private copy before a SetByte.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace brenvik::package {

// A byte string with value semantics on the outside and one shared array inside: copies share
// the array, every operation answers a new buffer, and only SetByte writes into the shared array.
class TqorBuffer
{
public:
    using Bytes = std::vector<std::uint8_t>;

    TqorBuffer();
    // Fills the buffer with size zero bytes. A negative size throws
    // EqorArgumentOutOfRangeException.
    explicit TqorBuffer(qsizetype size);
    TqorBuffer(const void *buffer, qsizetype count);
    TqorBuffer(const void *buffer, qsizetype startIndex, qsizetype count);
    explicit TqorBuffer(const QByteArray &bytes);
    TqorBuffer(const QByteArray &bytes, qsizetype startIndex, qsizetype count);
    // Each code unit is stored low byte first, so "Á" becomes C1 00.
    explicit TqorBuffer(const QString &text);                          // UTF-16 code units, 2 bytes each
    TqorBuffer(const QChar *chars, qsizetype count);
    TqorBuffer(const QChar *chars, qsizetype length, qsizetype startIndex, qsizetype count);
    explicit TqorBuffer(const std::string &singleByteText);           // its bytes
    // A null device throws EqorArgumentNullException.
    explicit TqorBuffer(QIODevice *stream);                            // current position to the end

    // Accepts 0x or 0X prefixes, spaces and either letter case. A lone digit left at the end adds
    // no byte, so "0x0a 0XfF 0x10 7" gives three bytes.
    static TqorBuffer FromHexString(const QString &text);
    static TqorBuffer BytesOf(std::uint8_t value, qsizetype count);
    static QString ConvertToHexString(const void *buffer, qsizetype count);
    // Writes each byte as two uppercase digits after the prefix, with the delimiter only between
    // bytes: "$" and ", " give "$0A, $FF, $10". Zero bytes give an empty string.
    static QString ConvertToHexString(const void *buffer, qsizetype count, const QString &prefix,
                                      const QString &delimiter);

    void LoadFromStream(QIODevice *stream);
    void SaveToStream(QIODevice *stream) const;

    // Size, IsEmpty and Data read m_bytes without a null check, so every constructor must leave it
    // set.
    qsizetype Size() const { return qsizetype(m_bytes->size()); }
    bool IsEmpty() const { return m_bytes->empty(); }
    const std::uint8_t *Data() const { return m_bytes->data(); }

    std::uint8_t GetByte(qsizetype index) const;
    // Writes into the array shared by all copies, so every copy sees the change.
    void SetByte(qsizetype index, std::uint8_t value);
    std::uint8_t operator[](qsizetype index) const { return GetByte(index); }

    TqorBuffer Clone() const;
    // Throws out of range when startIndex equals Size, even with count 0, or when startIndex +
    // count passes Size. For a 6-byte buffer, Copy(5, 2) throws.
    TqorBuffer Copy(qsizetype startIndex, qsizetype count) const;
    TqorBuffer Mid(qsizetype startIndex, qsizetype count) const { return Copy(startIndex, count); }
    TqorBuffer Left(qsizetype count) const;
    TqorBuffer Right(qsizetype count) const;
    // First and Last throw EqorArgumentOutOfRangeException on an empty buffer.
    std::uint8_t First() const;
    std::uint8_t Last() const;
    TqorBuffer Reverse() const;
    // Appends value until Size reaches size. A smaller size returns the same bytes: EnsureSize(2)
    // on "abcdef" keeps all six.
    TqorBuffer EnsureSize(qsizetype size, std::uint8_t value = 0) const;

    bool Equals(const TqorBuffer &other) const;
    bool Equals(const QByteArray &bytes) const;
    bool Equals(const void *buffer, qsizetype count) const;
    // Compares against the bytes that the hex text parses to, so letter case does not matter.
    bool Equals(const QString &hexText) const;

    QByteArray ToBytes() const;
    QString ToHexString() const;
    QString ToHexString(const QString &prefix, const QString &delimiter) const;
    QString ToString() const;                                          // the ANSI code page

    // Each + builds a new array, so assigning the result moves the target off any array it shared.
    friend TqorBuffer operator+(const TqorBuffer &a, const TqorBuffer &b);
    friend TqorBuffer operator+(const TqorBuffer &a, std::uint8_t b);
    friend TqorBuffer operator+(std::uint8_t a, const TqorBuffer &b);
    friend bool operator==(const TqorBuffer &a, const TqorBuffer &b) { return a.Equals(b); }
    // Bytewise operators need equal sizes. Otherwise they throw EqorInvalidOperationException with
    // "Buffer size should be the same."
    friend TqorBuffer operator&(const TqorBuffer &a, const TqorBuffer &b);
    friend TqorBuffer operator|(const TqorBuffer &a, const TqorBuffer &b);
    friend TqorBuffer operator^(const TqorBuffer &a, const TqorBuffer &b);

private:
    // Takes the vector by rvalue, so the new buffer owns it alone.
    explicit TqorBuffer(Bytes &&bytes);
    std::shared_ptr<Bytes> m_bytes;
};

} // namespace brenvik::package
