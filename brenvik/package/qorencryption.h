/*
 * Declares the cipher-mode and padding enums, a random byte source, and the block-cipher interface
 * with a base class that holds all settings and does the chaining and padding. A concrete cipher
 * derives from TSymmetricAlgorithmBase, passes its legal sizes in bits to the constructor, and
 * supplies EncryptBlock and DecryptBlock. Every public Encrypt and Decrypt overload funnels into
 * DoEncrypt or DoDecrypt, which walk the blocks and call those two. An unset key or IV is made on
 * first use and then kept.
 */
#pragma once

#include "brenvik/package/qorbuffer.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <string>

class QIODevice;

namespace brenvik::package {

// CBC is the default for fCipherMode. SetCipherMode refuses any other number, such as
// TCipherMode(7).
enum class TCipherMode : std::uint8_t { CBC = 0, ECB = 1 };
// SetPaddingMode stores any value unchecked. Outside these five, AddPadding writes no padding and
// RemovePadding keeps the whole block.
enum class TPaddingMode : std::uint8_t { None = 0, PKCS7 = 1, Zeros = 2, ANSIX923 = 3, ISO10126 = 4 };

class IRandomNumberGenerator
{
public:
    virtual ~IRandomNumberGenerator() = default;
    virtual void GetBytes(std::uint8_t *data, qsizetype count) = 0;
    // Every byte written must be nonzero.
    virtual void GetNonZeroBytes(std::uint8_t *data, qsizetype count) = 0;
};

// Keys, IVs, ISO 10126 padding and the ZIP encryption header all need bytes an attacker cannot
// guess, so this draws from OpenSSL's generator rather than a clock-seeded one.
class TRandomNumberGenerator : public IRandomNumberGenerator
{
public:
    void GetBytes(std::uint8_t *data, qsizetype count) override;
    void GetNonZeroBytes(std::uint8_t *data, qsizetype count) override;
};

// A block cipher with its chaining and padding. Every Encrypt and Decrypt but the stream one
// treats its whole argument as one message: padding once at its end, CBC from the IV at its start.
class ISymmetricAlgorithm
{
public:
    virtual ~ISymmetricAlgorithm() = default;

    virtual int GetBlockSize() const = 0;      // bits
    virtual int GetKeySize() const = 0;        // bits
    // In bits. SetBlockSize, SetKeySize and ValidateKey accept only members of these lists.
    virtual QList<int> GetLegalBlockSizes() const = 0;
    virtual QList<int> GetLegalKeySizes() const = 0;
    virtual TCipherMode GetCipherMode() const = 0;
    virtual TPaddingMode GetPaddingMode() const = 0;
    // Not const, because when nothing is stored the first call generates a value and keeps it.
    virtual TqorBuffer GetKey() = 0;
    virtual TqorBuffer GetIV() = 0;
    virtual void SetBlockSize(int bits) = 0;
    virtual void SetKeySize(int bits) = 0;
    virtual void SetCipherMode(TCipherMode mode) = 0;
    virtual void SetPaddingMode(TPaddingMode mode) = 0;
    virtual void SetKey(const TqorBuffer &key) = 0;
    virtual void SetIV(const TqorBuffer &iv) = 0;

    virtual TqorBuffer Encrypt(const QByteArray &bytes) = 0;
    virtual TqorBuffer Encrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count) = 0;
    virtual TqorBuffer Encrypt(const void *buffer, qsizetype count) = 0;
    virtual TqorBuffer Encrypt(const QString &text) = 0;
    virtual TqorBuffer Encrypt(const std::string &singleByteText) = 0;
    virtual TqorBuffer Encrypt(QIODevice *inputStream, QIODevice *outputStream) = 0;

    virtual TqorBuffer Decrypt(const QByteArray &bytes) = 0;
    virtual TqorBuffer Decrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count) = 0;
    virtual TqorBuffer Decrypt(const void *buffer, qsizetype count) = 0;
    virtual TqorBuffer Decrypt(const QString &text) = 0;
    virtual TqorBuffer Decrypt(const std::string &singleByteText) = 0;
    virtual TqorBuffer Decrypt(QIODevice *inputStream, QIODevice *outputStream) = 0;
};

class TSymmetricAlgorithmBase : public virtual ISymmetricAlgorithm
{
public:
    // The base has no sizes of its own. Both lists, in bits, come from the derived cipher.
    TSymmetricAlgorithmBase(QList<int> legalBlockSizes, QList<int> legalKeySizes);

    int GetBlockSize() const override { return fBlockSize; }
    int GetKeySize() const override { return fKeySize; }
    QList<int> GetLegalBlockSizes() const override { return fLegalBlockSizes; }
    QList<int> GetLegalKeySizes() const override { return fLegalKeySizes; }
    TCipherMode GetCipherMode() const override { return fCipherMode; }
    TPaddingMode GetPaddingMode() const override { return fPaddingMode; }
    TqorBuffer GetKey() override;
    TqorBuffer GetIV() override;
    void SetBlockSize(int bits) override;
    void SetKeySize(int bits) override;
    void SetCipherMode(TCipherMode mode) override;
    // Unlike SetCipherMode, there is no check here.
    void SetPaddingMode(TPaddingMode mode) override { fPaddingMode = mode; }
    void SetKey(const TqorBuffer &key) override;
    void SetIV(const TqorBuffer &iv) override;

    TqorBuffer Encrypt(const QByteArray &bytes) override;
    TqorBuffer Encrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count) override;
    TqorBuffer Encrypt(const void *buffer, qsizetype count) override;
    TqorBuffer Encrypt(const QString &text) override;
    TqorBuffer Encrypt(const std::string &singleByteText) override;
    TqorBuffer Encrypt(QIODevice *inputStream, QIODevice *outputStream) override;

    TqorBuffer Decrypt(const QByteArray &bytes) override;
    TqorBuffer Decrypt(const QByteArray &bytes, qsizetype startIndex, qsizetype count) override;
    TqorBuffer Decrypt(const void *buffer, qsizetype count) override;
    TqorBuffer Decrypt(const QString &text) override;
    TqorBuffer Decrypt(const std::string &singleByteText) override;
    TqorBuffer Decrypt(QIODevice *inputStream, QIODevice *outputStream) override;

protected:
    // The base accepts a key whose length in bytes times 8 is in fLegalKeySizes.
    virtual void ValidateKey(const TqorBuffer &key) const;
    virtual void GenerateIV();
    // Fills fKey with fKeySize / 8 random bytes, just as GenerateIV fills fIV with fBlockSize / 8.
    virtual void GenerateKey();
    // One block of GetBlockSize() / 8 bytes, in place.
    virtual void EncryptBlock(std::uint8_t *block) = 0;
    virtual void DecryptBlock(std::uint8_t *block) = 0;
    // Every public Encrypt overload calls this, so an override changes all of them.
    virtual TqorBuffer DoEncrypt(const std::uint8_t *source, qsizetype count);
    virtual TqorBuffer DoDecrypt(const std::uint8_t *source, qsizetype count);

    // Fills count bytes from start. DoEncrypt always passes start = b - count with count from 1 to
    // b.
    void AddPadding(std::uint8_t *block, int start, int count) const;
    // Answers how many bytes of the last block are message.
    int RemovePadding(const std::uint8_t *block) const;

private:
    TCipherMode fCipherMode = TCipherMode::CBC;
    TPaddingMode fPaddingMode = TPaddingMode::PKCS7;
    // Private and zero until a derived constructor calls SetBlockSize. DoEncrypt and DoDecrypt
    // take sizes modulo fBlockSize / 8, so it must be set before any use.
    int fBlockSize = 0;
    int fKeySize = 0;
    // An empty buffer means unset. GetKey and GetIV then generate and store a value.
    TqorBuffer fKey;
    TqorBuffer fIV;
    QList<int> fLegalBlockSizes;
    QList<int> fLegalKeySizes;
};

} // namespace brenvik::package
