/*
 * Implements the random byte source on OpenSSL's RAND_bytes and the shared work of
 * TSymmetricAlgorithmBase: setters checked against the legal size lists, key and IV made on first
 * use, padding, and the block loops. Each Encrypt or Decrypt overload reduces its input to a byte
 * pointer and count and calls DoEncrypt or DoDecrypt. These copy each block, XOR it with the
 * previous cipher block in CBC and call the derived EncryptBlock or DecryptBlock, handling padding
 * only in the last block. The stream forms read the device to its end, run the array form and
 * write the result.
 */
#include "brenvik/package/qorencryption.h"

#include "brenvik/package/qorexceptions.h"

#include <QIODevice>

#include <openssl/rand.h>

#include <cstring>
#include <vector>

namespace brenvik::package {

void TRandomNumberGenerator::GetBytes(std::uint8_t *data, qsizetype count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    // RAND_bytes returns 1 on success. A count of 0 never calls it, so nothing is written.
    if (count > 0 && RAND_bytes(data, int(count)) != 1)
        throw EqorCryptographicException(QStringLiteral("The random number generator failed."));
}

void TRandomNumberGenerator::GetNonZeroBytes(std::uint8_t *data, qsizetype count)
{
    GetBytes(data, count);
    for (qsizetype i = 0; i < count; ++i) {
        // Each zero byte is redrawn alone until it comes out nonzero. Nonzero bytes from the first
        // draw are kept.
        while (data[i] == 0)
            GetBytes(data + i, 1);
    }
}

TSymmetricAlgorithmBase::TSymmetricAlgorithmBase(QList<int> legalBlockSizes, QList<int> legalKeySizes)
    : fLegalBlockSizes(std::move(legalBlockSizes))
    , fLegalKeySizes(std::move(legalKeySizes))
{
}

TqorBuffer TSymmetricAlgorithmBase::GetKey()
{
    // An empty key means unset. The first call makes one of fKeySize / 8 bytes and keeps it, so
    // later calls return the same key.
    if (fKey.IsEmpty())
        GenerateKey();
    return fKey;
}

TqorBuffer TSymmetricAlgorithmBase::GetIV()
{
    // Stored like the key, so a decryption after an encryption finds the IV the encryption made.
    if (fIV.IsEmpty())
        GenerateIV();
    return fIV;
}

void TSymmetricAlgorithmBase::SetBlockSize(int bits)
{
    if (!fLegalBlockSizes.contains(bits))
        throw EqorCryptographicException(QStringLiteral("Illegal block size: %1.").arg(bits));
    fBlockSize = bits;
}

void TSymmetricAlgorithmBase::SetKeySize(int bits)
{
    if (!fLegalKeySizes.contains(bits))
        throw EqorCryptographicException(QStringLiteral("Illegal key size: %1.").arg(bits));
    fKeySize = bits;
}

void TSymmetricAlgorithmBase::SetCipherMode(TCipherMode mode)
{
    // Only the two known modes pass. A rejected value leaves fCipherMode as it was.
    if (mode != TCipherMode::CBC && mode != TCipherMode::ECB)
        throw EqorInvalidEnumArgumentException(QStringLiteral("Value"));
    fCipherMode = mode;
}

void TSymmetricAlgorithmBase::SetKey(const TqorBuffer &key)
{
    ValidateKey(key);
    // Storing a clone means a later SetByte on the caller's buffer, or on any copy sharing its
    // array, cannot change fKey.
    fKey = key.Clone();
}

void TSymmetricAlgorithmBase::SetIV(const TqorBuffer &iv)
{
    // The IV must be exactly one block, fBlockSize / 8 bytes: 8 for a 64-bit block. The message
    // reports bytes.
    if (iv.Size() != fBlockSize / 8)
        throw EqorCryptographicException(QStringLiteral("Illegal IV size: %1.").arg(iv.Size()));
    fIV = iv.Clone();
}

void TSymmetricAlgorithmBase::ValidateKey(const TqorBuffer &key) const
{
    // Bytes are converted to bits for the lookup (8 bytes is 64 bits), but the message reports
    // bytes, so a 7-byte key reads "Illegal key size: 7."
    if (!fLegalKeySizes.contains(int(key.Size() * 8)))
        throw EqorCryptographicException(QStringLiteral("Illegal key size: %1.").arg(key.Size()));
}

void TSymmetricAlgorithmBase::GenerateIV()
{
    // Sized from the current block size, so it matches what SetIV would accept.
    std::vector<std::uint8_t> bytes(size_t(fBlockSize / 8));
    TRandomNumberGenerator().GetBytes(bytes.data(), qsizetype(bytes.size()));
    fIV = TqorBuffer(bytes.data(), qsizetype(bytes.size()));
}

void TSymmetricAlgorithmBase::GenerateKey()
{
    std::vector<std::uint8_t> bytes(size_t(fKeySize / 8));
    TRandomNumberGenerator().GetBytes(bytes.data(), qsizetype(bytes.size()));
    fKey = TqorBuffer(bytes.data(), qsizetype(bytes.size()));
}

void TSymmetricAlgorithmBase::AddPadding(std::uint8_t *block, int start, int count) const
{
    // b is the block length in bytes. The padded span must lie inside one block: start in 0 to b -
    // 1 and start + count at most b.
    const int b = fBlockSize / 8;
    if (start < 0 || start >= b)
        RaiseArgumentOutOfRange("index");
    if (count < 0 || start + count > b)
        RaiseArgumentOutOfRange("count");
    std::uint8_t *pad = block + start;
    switch (fPaddingMode) {
    case TPaddingMode::None:
        break;
    case TPaddingMode::PKCS7:
        // PKCS #7 sets every padding byte to the count: five bytes of value 05.
        std::memset(pad, count, size_t(count));
        break;
    case TPaddingMode::Zeros:
        std::memset(pad, 0, size_t(count));
        break;
    case TPaddingMode::ANSIX923:
        std::memset(pad, 0, size_t(count));
        // ANSI X9.23 writes zeros with the count in the last byte, so "abc" pads to 61 62 63 00 00
        // 00 00 05.
        pad[count - 1] = std::uint8_t(count);
        break;
    case TPaddingMode::ISO10126:
        // ISO 10126 writes count - 1 random bytes, then the count.
        TRandomNumberGenerator().GetBytes(pad, count - 1);
        pad[count - 1] = std::uint8_t(count);
        break;
    }
}

int TSymmetricAlgorithmBase::RemovePadding(const std::uint8_t *block) const
{
    const int b = fBlockSize / 8;
    const auto illegal = [] { return EqorCryptographicException(QStringLiteral("Illegal cipher text.")); };
    switch (fPaddingMode) {
    case TPaddingMode::None:
        // Without padding the whole block is message.
        return b;
    case TPaddingMode::Zeros: {
        // Trailing zero bytes are stripped, so an all-zero block keeps nothing. Any message bytes
        // of 0 at the very end are stripped as well.
        int kept = b;
        while (kept > 0 && block[kept - 1] == 0)
            --kept;
        return kept;
    }
    case TPaddingMode::PKCS7:
    case TPaddingMode::ANSIX923:
    case TPaddingMode::ISO10126: {
        // Every padding byte is checked, so a wrong key or damaged data is refused instead of
        // answering text with a few bytes cut off; these modes never pad with 0 bytes.
        const int n = block[b - 1];
        if (n == 0 || n > b)
            throw illegal();
        // Checks positions b - n to b - 2, since the last byte is n itself. For n = 3 and b = 8
        // that is positions 5 and 6. ISO 10126 padding is random, so no byte is compared.
        for (int i = b - n; i < b - 1; ++i) {
            if ((fPaddingMode == TPaddingMode::PKCS7 && block[i] != n)
                || (fPaddingMode == TPaddingMode::ANSIX923 && block[i] != 0))
                throw illegal();
        }
        // The message part of the block: n = 8 leaves 0 bytes, n = 1 leaves 7.
        return b - n;
    }
    }
    // Reached only for a padding value outside the five known modes.
    return b;
}

TqorBuffer TSymmetricAlgorithmBase::DoEncrypt(const std::uint8_t *source, qsizetype count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    // Empty input returns empty output before any padding, so PKCS7 adds no block here.
    if (count == 0)
        return TqorBuffer();
    const int b = fBlockSize / 8;
    // With no padding the input must be whole blocks, since nothing can fill a short one.
    if (fPaddingMode == TPaddingMode::None && count % b != 0)
        throw EqorCryptographicException(QStringLiteral("Padding mode is missing"));
    // In CBC, GetIV may make and store an IV. ECB leaves chain empty, and the loop never reads it.
    const TqorBuffer iv = fCipherMode == TCipherMode::CBC ? GetIV() : TqorBuffer();
    std::vector<std::uint8_t> out;
    out.reserve(size_t(count + b));
    std::vector<std::uint8_t> chain(iv.Data(), iv.Data() + iv.Size());
    std::vector<std::uint8_t> block(static_cast<size_t>(b));
    // r is the number of bytes left. With b = 8 and count = 19, r = 19 and 11 take whole blocks,
    // and r = 3 takes 3 bytes plus 5 padding; r = -5 then ends the loop, giving 24 bytes. For
    // count = 16, r = 0 gives a full padding block (24 bytes), or breaks at once when padding is
    // None (16 bytes).
    for (qsizetype r = count; r >= 0; r -= b, source += b) {
        if (r < b) {
            if (fPaddingMode == TPaddingMode::None)
                break;
            std::memcpy(block.data(), source, size_t(r));
            // p is from 1 to b. A remainder of 0 gives a full block of padding, which marks the
            // end even for whole-block input.
            const int p = b - int(r % b);
            AddPadding(block.data(), b - p, p);
        } else {
            std::memcpy(block.data(), source, size_t(b));
        }
        if (fCipherMode == TCipherMode::CBC) {
            for (int i = 0; i < b; ++i)
                block[size_t(i)] ^= chain[size_t(i)];
        }
        EncryptBlock(block.data());
        // The cipher block becomes the value XORed into the next plain block. In ECB it is never
        // read.
        chain = block;
        out.insert(out.end(), block.begin(), block.end());
    }
    return TqorBuffer(out.data(), qsizetype(out.size()));
}

TqorBuffer TSymmetricAlgorithmBase::DoDecrypt(const std::uint8_t *source, qsizetype count)
{
    if (count < 0)
        RaiseArgumentOutOfRange("count");
    const int b = fBlockSize / 8;
    // Checked before the empty case, so an empty input passes (0 % 8 is 0) and 12 bytes are
    // refused.
    if (count % b != 0)
        throw EqorCryptographicException(QStringLiteral("Illegal cipher text."));
    if (count == 0)
        return TqorBuffer();
    const TqorBuffer iv = fCipherMode == TCipherMode::CBC ? GetIV() : TqorBuffer();
    std::vector<std::uint8_t> out;
    out.reserve(size_t(count));
    std::vector<std::uint8_t> chain(iv.Data(), iv.Data() + iv.Size());
    std::vector<std::uint8_t> block(static_cast<size_t>(b));
    // Only whole blocks remain here, so the loop runs count / b times, and r == b marks the last
    // one.
    for (qsizetype r = count; r >= b; r -= b, source += b) {
        std::memcpy(block.data(), source, size_t(b));
        DecryptBlock(block.data());
        if (fCipherMode == TCipherMode::CBC) {
            for (int i = 0; i < b; ++i)
                block[size_t(i)] ^= chain[size_t(i)];
            // The next block is XORed with this cipher block. It is taken from source, not block,
            // because block now holds plain text.
            chain.assign(source, source + b);
        }
        // Padding is checked and stripped only on the final block. A throw from RemovePadding
        // discards everything decrypted so far.
        const int kept = r == b ? RemovePadding(block.data()) : b;
        out.insert(out.end(), block.begin(), block.begin() + kept);
    }
    return TqorBuffer(out.data(), qsizetype(out.size()));
}

TqorBuffer TSymmetricAlgorithmBase::Encrypt(const QByteArray &bytes)
{
    return DoEncrypt(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
}

TqorBuffer TSymmetricAlgorithmBase::Encrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count)
{
    // Checks that the slice lies inside the array before the pointer is offset. With 7 bytes,
    // start 3 and count 5 throws.
    CheckRange(bytes.size(), startIndex, count);
    return DoEncrypt(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + startIndex, count);
}

TqorBuffer TSymmetricAlgorithmBase::Encrypt(const void *buffer, qsizetype count)
{
    return DoEncrypt(static_cast<const std::uint8_t *>(buffer), count);
}

TqorBuffer TSymmetricAlgorithmBase::Encrypt(const QString &text)
{
    // Text is encrypted as its UTF-16 bytes, two per character.
    const TqorBuffer bytes(text);
    return DoEncrypt(bytes.Data(), bytes.Size());
}

TqorBuffer TSymmetricAlgorithmBase::Encrypt(const std::string &singleByteText)
{
    return DoEncrypt(reinterpret_cast<const std::uint8_t *>(singleByteText.data()),
                     qsizetype(singleByteText.size()));
}

// The stream forms take the rest of the input as one message, so they agree with the array forms.
TqorBuffer TSymmetricAlgorithmBase::Encrypt(QIODevice *inputStream, QIODevice *outputStream)
{
    if (!inputStream)
        RaiseArgumentNull("inputStream");
    if (!outputStream)
        RaiseArgumentNull("outputStream");
    // Reads from the device's current position to its end, encrypts that as one message, then
    // writes the result to the output.
    const TqorBuffer result = Encrypt(inputStream->readAll());
    result.SaveToStream(outputStream);
    return result;
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(const QByteArray &bytes)
{
    return DoDecrypt(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count)
{
    CheckRange(bytes.size(), startIndex, count);
    return DoDecrypt(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + startIndex, count);
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(const void *buffer, qsizetype count)
{
    return DoDecrypt(static_cast<const std::uint8_t *>(buffer), count);
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(const QString &text)
{
    const TqorBuffer bytes(text);
    return DoDecrypt(bytes.Data(), bytes.Size());
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(const std::string &singleByteText)
{
    return DoDecrypt(reinterpret_cast<const std::uint8_t *>(singleByteText.data()),
                     qsizetype(singleByteText.size()));
}

TqorBuffer TSymmetricAlgorithmBase::Decrypt(QIODevice *inputStream, QIODevice *outputStream)
{
    if (!inputStream)
        RaiseArgumentNull("inputStream");
    if (!outputStream)
        RaiseArgumentNull("outputStream");
    const TqorBuffer result = Decrypt(inputStream->readAll());
    // Padding is already removed, so the output receives only the message bytes.
    result.SaveToStream(outputStream);
    return result;
}

} // namespace brenvik::package
