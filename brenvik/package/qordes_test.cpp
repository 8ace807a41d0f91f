/*
 * Tests DES through the symmetric-algorithm interface: single known blocks, a three-block message
 * in ECB and CBC, the length and shape of each padding mode, the refusal of malformed padding, the
 * checks and messages of the settings, and agreement between the Encrypt overloads. The helpers
 * build a configured cipher from a hex key and turn hex into bytes. An ECB cipher without padding
 * serves as a raw block tool that exposes or builds the last padded block.
 */
#include "brenvik/package/qordes.h"
#include "brenvik/package/qorexceptions.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace brenvik::package;

namespace {

// Sets mode and padding, then the key. SetKey rejects any key whose length in bits is not legal,
// so every hex key here is 16 digits.
std::shared_ptr<IDES> Des(TCipherMode mode, TPaddingMode padding, const char *keyHex)
{
    auto des = CreateDES();
    des->SetCipherMode(mode);
    des->SetPaddingMode(padding);
    des->SetKey(TqorBuffer::FromHexString(QString::fromLatin1(keyHex)));
    return des;
}

QByteArray Hex(const char *hex)
{
    return TqorBuffer::FromHexString(QString::fromLatin1(hex)).ToBytes();
}

} // namespace

// Single blocks from FIPS 81 (appendix B) and the known-answer tables of NIST SP 800-17.
TEST(DES, KnownAnswerBlocks)
{
    struct Case { const char *key, *plain, *cipher; };
    const Case cases[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        // Parity bits do not count: the same key with every low bit flipped.
        {"0022446688AACCEE", "4E6F772069732074", "3FA40E8A984D4815"},
    };
    // Each case is checked both ways: the block encrypts to the expected value and decrypts back.
    for (const auto &c : cases) {
        auto des = Des(TCipherMode::ECB, TPaddingMode::None, c.key);
        const TqorBuffer cipher = des->Encrypt(Hex(c.plain));
        EXPECT_EQ(cipher.ToHexString(), QString::fromLatin1(c.cipher)) << c.key << " " << c.plain;
        EXPECT_EQ(des->Decrypt(cipher.ToBytes()).ToHexString(), QString::fromLatin1(c.plain)) << c.key;
    }
}

TEST(DES, Fips81ThreeBlockMessageInEcbAndCbc)
{
    // 24 bytes are exactly three 8-byte blocks, so no padding is needed and None is accepted.
    const QByteArray plain("Now is the time for all ");
    auto ecb = Des(TCipherMode::ECB, TPaddingMode::None, "0123456789ABCDEF");
    EXPECT_EQ(ecb->Encrypt(plain).ToHexString(),
              QStringLiteral("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"));

    auto cbc = Des(TCipherMode::CBC, TPaddingMode::None, "0123456789ABCDEF");
    // The IV must be one block, 8 bytes, or SetIV throws.
    cbc->SetIV(TqorBuffer::FromHexString(QStringLiteral("1234567890ABCDEF")));
    const TqorBuffer cipher = cbc->Encrypt(plain);
    EXPECT_EQ(cipher.ToHexString(), QStringLiteral("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"));
    EXPECT_EQ(cbc->Decrypt(cipher.ToBytes()).ToBytes(), plain);
}

TEST(DES, Pkcs7PaddingLengths)
{
    auto des = Des(TCipherMode::ECB, TPaddingMode::PKCS7, "0123456789ABCDEF");
    // A whole block still gets a full padding block, giving 16 bytes. Seven bytes take one padding
    // byte of value 1, giving 8.
    EXPECT_EQ(des->Encrypt(QByteArray(8, 'a')).Size(), 16);
    EXPECT_EQ(des->Encrypt(QByteArray(7, 'a')).Size(), 8);
    // Empty input yields empty output in both directions, with no padding block added.
    EXPECT_TRUE(des->Encrypt(QByteArray()).IsEmpty());
    EXPECT_TRUE(des->Decrypt(QByteArray()).IsEmpty());

    // The full padding block of 8 is exactly the encryption of eight bytes of value 8.
    auto raw = Des(TCipherMode::ECB, TPaddingMode::None, "0123456789ABCDEF");
    // In ECB the last block is independent, so the padding block of eight 08 bytes must equal the
    // raw encryption of those bytes.
    EXPECT_EQ(des->Encrypt(QByteArray(8, 'a')).Right(8), raw->Encrypt(QByteArray(8, 8)));

    // Lengths 0 to 17 cover every remainder modulo 8 and messages of up to three blocks.
    for (int n = 0; n <= 17; ++n) {
        const QByteArray plain(n, char('A' + n));
        EXPECT_EQ(des->Decrypt(des->Encrypt(plain).ToBytes()).ToBytes(), plain) << n;
    }
}

TEST(DES, PaddingModesRoundTripAndLookAsDefined)
{
    auto raw = Des(TCipherMode::ECB, TPaddingMode::None, "133457799BBCDFF1");
    // "abc" is 3 bytes, so 8 - 3 = 5 padding bytes fill the single block.
    struct Case { TPaddingMode mode; const char *lastBlock; };  // "abc" padded, ?? = any byte
    const Case cases[] = {
        {TPaddingMode::PKCS7, "6162630505050505"},
        {TPaddingMode::Zeros, "6162630000000000"},
        {TPaddingMode::ANSIX923, "6162630000000005"},
        {TPaddingMode::ISO10126, nullptr},
    };
    for (const auto &c : cases) {
        auto des = Des(TCipherMode::CBC, c.mode, "133457799BBCDFF1");
        // With a zero IV, CBC on a single block equals ECB, so the raw decryption shows the padded
        // block.
        des->SetIV(TqorBuffer::FromHexString(QStringLiteral("0000000000000000")));
        const TqorBuffer cipher = des->Encrypt(QByteArray("abc"));
        const TqorBuffer padded = raw->Decrypt(cipher.ToBytes());
        if (c.lastBlock)
            EXPECT_EQ(padded.ToHexString(), QString::fromLatin1(c.lastBlock)) << int(c.mode);
        else
            EXPECT_EQ(padded.Last(), 5);
        EXPECT_EQ(des->Decrypt(cipher.ToBytes()).ToBytes(), QByteArray("abc")) << int(c.mode);
    }
}

TEST(DES, RefusesBadCipherText)
{
    auto raw = Des(TCipherMode::ECB, TPaddingMode::None, "0123456789ABCDEF");
    auto des = Des(TCipherMode::ECB, TPaddingMode::PKCS7, "0123456789ABCDEF");
    // Encrypting a chosen block with the raw cipher gives cipher text that des, which uses the
    // same key in ECB, decrypts back to exactly that block. RemovePadding then judges the chosen
    // bytes.
    const auto lastBlock = [&](const char *hex) { return raw->Encrypt(Hex(hex)).ToBytes(); };

    // A last byte of 8 means the whole block is padding, leaving no message.
    EXPECT_EQ(des->Decrypt(lastBlock("0808080808080808")).Size(), 0);       // whole padding block
    // A last byte of 01 strips one byte and keeps seven.
    EXPECT_EQ(des->Decrypt(lastBlock("4142434445464701")).ToBytes(), QByteArray("ABCDEFG"));
    // 09 exceeds the block size and 00 is never legal. With 0303 the value 3 demands positions 5
    // and 6 be 03, but position 5 holds 46. With 4708, 08 demands positions 0 to 6 be 08. In the
    // last case position 6 holds 07.
    for (const char *bad : {"4142434445464709",    // longer than a block
                            "4142434445464700",    // PKCS #7 never pads with zero bytes
                            "4142434445460303",    // one padding byte differs
                            "4142434445464708",
                            "0808080808080708"}) {
        try {
            des->Decrypt(lastBlock(bad));
            ADD_FAILURE() << bad;
        } catch (const EqorCryptographicException &e) {
            EXPECT_STREQ(e.what(), "Illegal cipher text.") << bad;
        }
    }
    // 12 is not a multiple of the 8-byte block.
    EXPECT_THROW(des->Decrypt(QByteArray(12, 'x')), EqorCryptographicException);
    // No padding mode and 5 bytes is not a whole block.
    EXPECT_THROW(raw->Encrypt(QByteArray(5, 'x')), EqorCryptographicException);  // "Padding mode is missing"

    auto ansi = Des(TCipherMode::ECB, TPaddingMode::ANSIX923, "0123456789ABCDEF");
    // For ANSI X9.23 the value 3 requires zeros at positions 5 and 6, but position 5 holds 46.
    EXPECT_THROW(ansi->Decrypt(lastBlock("4142434445460103")), EqorCryptographicException);
}

TEST(DES, SettingsAndTheirErrors)
{
    auto des = CreateDES();
    // Sizes are reported in bits.
    EXPECT_EQ(des->GetBlockSize(), 64);
    EXPECT_EQ(des->GetKeySize(), 64);
    EXPECT_EQ(des->GetCipherMode(), TCipherMode::CBC);
    EXPECT_EQ(des->GetPaddingMode(), TPaddingMode::PKCS7);

    const auto message = [](auto call) {
        try {
            call();
        } catch (const EqorException &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The SetKey message counts bytes (7), while the SetKeySize message counts bits (56).
    EXPECT_EQ(message([&] { des->SetKey(TqorBuffer(qsizetype(7))); }), "Illegal key size: 7.");
    EXPECT_EQ(message([&] { des->SetKeySize(56); }), "Illegal key size: 56.");
    EXPECT_EQ(message([&] { des->SetBlockSize(128); }), "Illegal block size: 128.");
    // 16 bytes against the 8-byte block.
    EXPECT_EQ(message([&] { des->SetIV(TqorBuffer(qsizetype(16))); }), "Illegal IV size: 16.");
    EXPECT_EQ(message([&] { des->SetCipherMode(TCipherMode(7)); }), "Invalid enum argument: Value");
    // A rejected mode leaves the previous one in place.
    EXPECT_EQ(des->GetCipherMode(), TCipherMode::CBC);

    // Without a set key and IV both are made once and kept, so decryption finds what encryption used.
    const TqorBuffer cipher = des->Encrypt(QByteArray("message"));
    // Encryption in CBC made and stored an IV through GetIV, so reading it now returns the one
    // used.
    const TqorBuffer key = des->GetKey(), iv = des->GetIV();
    EXPECT_EQ(key.Size(), 8);
    EXPECT_EQ(iv.Size(), 8);
    auto other = CreateDES();
    other->SetKey(key);
    other->SetIV(iv);
    // A second cipher given the same key and IV decrypts the message.
    EXPECT_EQ(other->Decrypt(cipher.ToBytes()).ToBytes(), QByteArray("message"));
}

TEST(DES, OverloadsAgree)
{
    auto des = Des(TCipherMode::ECB, TPaddingMode::PKCS7, "0123456789ABCDEF");
    const QByteArray bytes("xxhello");
    const TqorBuffer expected = des->Encrypt(QByteArray("hello"));
    // Start 2 and count 5 select "hello" from "xxhello".
    EXPECT_EQ(des->Encrypt(bytes, 2, 5), expected);
    EXPECT_EQ(des->Encrypt(bytes.constData() + 2, 5), expected);
    EXPECT_EQ(des->Encrypt(std::string("hello")), expected);
    // QString text is encrypted as its UTF-16 bytes, two per character, low byte first.
    EXPECT_EQ(des->Encrypt(QStringLiteral("hi")), des->Encrypt(QByteArray("h\0i\0", 4)));
    // 3 + 5 = 8 passes the 7-byte array, so the range check throws.
    EXPECT_THROW(des->Encrypt(bytes, 3, 5), EqorArgumentOutOfRangeException);

    QBuffer in, out;
    in.setData("hello");
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    // The stream form encrypts what is left in the input, writes the result to the output and also
    // returns it.
    EXPECT_EQ(des->Encrypt(&in, &out), expected);
    EXPECT_EQ(out.data(), expected.ToBytes());
    EXPECT_THROW(des->Encrypt(nullptr, &out), EqorArgumentNullException);
}
