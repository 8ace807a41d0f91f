/*
 * Tests TqorBuffer's hex parsing and printing, the sharing of one array between copies, the range
 * methods and operators, the text conversions, and the exceptions for bad ranges, null devices and
 * unequal sizes.
 */
#include "brenvik/package/qorbuffer.h"
#include "brenvik/package/qorexceptions.h"

#include <gtest/gtest.h>

using namespace brenvik::package;

TEST(TqorBuffer, HexTextBothWays)
{
    // The trailing lone "7" adds no byte, so only three bytes result.
    const TqorBuffer b = TqorBuffer::FromHexString(QStringLiteral("0x0a 0XfF 0x10 7"));
    EXPECT_EQ(b.ToBytes(), QByteArray("\x0a\xff\x10", 3));
    EXPECT_EQ(b.ToHexString(), QStringLiteral("0AFF10"));
    EXPECT_EQ(b.ToHexString(QStringLiteral("$"), QStringLiteral(", ")), QStringLiteral("$0A, $FF, $10"));
    // An empty buffer prints neither prefix nor delimiter.
    EXPECT_EQ(TqorBuffer().ToHexString(QStringLiteral("$"), QStringLiteral(",")), QString());
    // The hex text is lowercase while the bytes print uppercase, so the comparison ignores case.
    EXPECT_TRUE(b.Equals(QStringLiteral("0aff10")));
}

TEST(TqorBuffer, CopiesShareUntilReassigned)
{
    TqorBuffer a(qsizetype(3));
    TqorBuffer b = a;
    b.SetByte(1, 7);
    EXPECT_EQ(a.GetByte(1), 7);        // SetByte writes into the shared array
    // The + returns a fresh array and the assignment points b at it, detaching b from a.
    b = b + std::uint8_t(9);
    b.SetByte(0, 5);
    EXPECT_EQ(a.GetByte(0), 0);        // b holds a new array now
    // Clone copies the bytes into a new array, so the contents compare equal.
    EXPECT_EQ(a.Clone().ToBytes(), a.ToBytes());
}

TEST(TqorBuffer, RangesAndOperators)
{
    const TqorBuffer b(QByteArray("abcdef"));
    EXPECT_EQ(b.Copy(1, 3).ToBytes(), QByteArray("bcd"));
    EXPECT_EQ(b.Left(2).ToBytes(), QByteArray("ab"));
    EXPECT_EQ(b.Right(2).ToBytes(), QByteArray("ef"));
    EXPECT_EQ(b.Reverse().ToBytes(), QByteArray("fedcba"));
    EXPECT_EQ(b.First(), 'a');
    EXPECT_EQ(b.Last(), 'f');
    // Six bytes grow to eight, so two 'z' bytes are added at the end.
    EXPECT_EQ(b.EnsureSize(8, 'z').ToBytes(), QByteArray("abcdefzz"));
    // A size below the current one changes nothing.
    EXPECT_EQ(b.EnsureSize(2).ToBytes(), QByteArray("abcdef"));
    EXPECT_EQ((std::uint8_t('<') + b + std::uint8_t('>')).ToBytes(), QByteArray("<abcdef>"));
    EXPECT_EQ((b ^ b).ToBytes(), QByteArray(6, 0));
    // The single UTF-16 unit is stored low byte first.
    EXPECT_EQ(TqorBuffer(QStringLiteral("Á")).ToBytes(), QByteArray("\xC1\x00", 2));
    // ToString decodes through the ANSI code page, which maps the bytes C1 and ED to the accented
    // letters.
    EXPECT_EQ(TqorBuffer(QByteArray("\xC1rv\xEDz")).ToString(), QStringLiteral("Árvíz"));

    EXPECT_THROW(b.Copy(6, 0), EqorArgumentOutOfRangeException);    // index equal to the length
    EXPECT_THROW(b.Copy(5, 2), EqorArgumentOutOfRangeException);
    EXPECT_THROW(b.Left(7), EqorArgumentOutOfRangeException);
    EXPECT_THROW(TqorBuffer().First(), EqorArgumentOutOfRangeException);
    // A negative size is refused before any array is made.
    EXPECT_THROW(TqorBuffer(qsizetype(-1)), EqorArgumentOutOfRangeException);
    EXPECT_THROW(TqorBuffer(static_cast<QIODevice *>(nullptr)), EqorArgumentNullException);
    try {
        (void)(b & b.Left(2));
        ADD_FAILURE();
    } catch (const EqorInvalidOperationException &e) {
        EXPECT_STREQ(e.what(), "Buffer size should be the same.");
    }
}
