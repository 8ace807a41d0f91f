/*
 * Tests the ZIP reader and writer against its own archives and against hand-damaged copies of
 * them. Most tests write an archive with the fixture's Write, reopen it with a password reader and
 * compare extracted members with Text. LayoutOf finds offsets in the raw bytes so a test can patch
 * one field and check the refusal. The other tests cover errors that name the member, replacement
 * in ReadWrite mode, the old file surviving an unclosed writer, and directory packing with masks,
 * exclusions and callbacks.
 */
#include "brenvik/package/qorzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace brenvik::package;

namespace {

// A file that cannot be opened reads as an empty array, so a missing target compares unequal to
// Text and to "previous".
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, but the failure is still recorded on
// the running test.
void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Any exception from ExtractFile reaches the test unchanged, so EXPECT_THROW and catch blocks see
// the archive's own error types.
QByteArray Extract(TqorZipFile &zip, const QString &name)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    zip.ExtractFile(name, out);
    return out.data();
}

// zlib's crc32 seeded with 0 gives the standard CRC-32 over the whole array, the value a member's
// header stores.
std::uint32_t Crc(const QByteArray &data)
{
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Forty copies give a member long enough for byte offsets such as dataStart + 40 and repetitive
// enough to deflate, and the accented letters put non-ASCII bytes in the data.
const QByteArray Text = QByteArray("2024KIVA,28741,Adószám,N,11,01,1,1,F,0A0001C001A\r\n").repeated(40);

class ZipTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    QString Write(const QString &name, const QString &password,
                  const std::vector<std::pair<QString, TZipCompression>> &members)
    {
        // An empty password writes plain members, which the empty-password test relies on; the
        // member named "empty" gets zero bytes of data.
        TqorCryptZipFile zip(password);
        zip.Open(path(name), TZipMode::Write);
        for (const auto &[member, method] : members)
            zip.Add(member == QLatin1String("empty") ? QByteArray() : Text, member, method);
        zip.Close();
        return path(name);
    }
};

// Where the first member's data starts and its central-directory entry, for byte surgery.
struct Layout
{
    qsizetype dataStart, central;
};

Layout LayoutOf(const QByteArray &zip)
{
    // Assumes the first local header starts at offset 0. Its fixed part is 30 bytes, followed by
    // the name and the extra field, whose lengths are the 16-bit fields at offsets 26 and 28.
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    // lastIndexOf gives the central entry of the last member, so in a two-member archive patches
    // land on the second member's entry.
    return {30 + u16(26) + u16(28), zip.lastIndexOf(QByteArray("PK\x01\x02", 4))};
}

} // namespace

TEST(TCryptor, EncryptThenDecryptWithTheSameKeys)
{
    // The keys change with each plain byte, so a second cryptor keyed alike and fed bytes in the
    // same order undoes the first.
    TCryptor a, b;
    a.InitKeys("pw");
    b.InitKeys("pw");
    QByteArray data = Text;
    for (char &c : data)
        a.EncryptByte(reinterpret_cast<std::uint8_t &>(c));
    EXPECT_NE(data, Text);
    for (char &c : data)
        b.DecryptByte(reinterpret_cast<std::uint8_t &>(c));
    EXPECT_EQ(data, Text);
}

TEST_F(ZipTest, PasswordMembersRoundTripAndCarryTheEncryptionHeader)
{
    const QString file = Write("a.zip", "Jelszó1234", {{"stored.def", TZipCompression::Stored},
                                                      {"mappa/deflated.def", TZipCompression::Deflate},
                                                      {"empty", TZipCompression::Stored},
                                                      {"árvíz.def", TZipCompression::Deflate}});
    TqorCryptZipFile zip("Jelszó1234");
    zip.Open(file, TZipMode::Read);
    ASSERT_EQ(zip.FileNames(), QStringList({"stored.def", "mappa/deflated.def", "empty", "árvíz.def"}));
    EXPECT_EQ(Extract(zip, "stored.def"), Text);
    EXPECT_EQ(Extract(zip, "mappa/deflated.def"), Text);
    EXPECT_EQ(Extract(zip, "empty"), QByteArray());
    EXPECT_EQ(Extract(zip, "árvíz.def"), Text);

    for (int i = 0; i < zip.FileCount(); ++i)
        EXPECT_TRUE(zip.FileInfo(i).Flag & 1) << i;
    // A stored member's compressed size is its data plus the 12-byte encryption header, e.g.
    // Text.size() + 12.
    EXPECT_EQ(zip.FileInfo(0).CompressedSize, std::uint64_t(Text.size() + 12));
    EXPECT_EQ(zip.FileInfo(2).CompressedSize, 12u);       // an empty member still has its header

    // The twelfth decrypted byte is the CRC's top byte.
    const QByteArray bytes = ReadAll(file);
    QByteArray header = bytes.mid(LayoutOf(bytes).dataStart, 12);
    TCryptor cryptor;
    cryptor.InitKeys(QByteArray("Jelsz\xF3" "1234"));    // keyed in Windows-1250
    for (char &c : header)
        cryptor.DecryptByte(reinterpret_cast<std::uint8_t &>(c));
    // Decrypting the first member's 12 header bytes with the password's bytes must end in the top
    // byte of the CRC-32 of its data.
    EXPECT_EQ(std::uint8_t(header[11]), std::uint8_t(Crc(Text) >> 24));
}

TEST_F(ZipTest, EmptyPasswordWritesPlainAndCannotReadEncrypted)
{
    const QString plain = Write("plain.zip", "", {{"a.def", TZipCompression::Deflate}});
    TqorCryptZipFile zip("");
    zip.Open(plain, TZipMode::Read);
    EXPECT_FALSE(zip.FileInfo(0).Flag & 1);
    EXPECT_EQ(Extract(zip, "a.def"), Text);
    // HasPassword is false for this archive, whose members were written without the encryption
    // flag.
    EXPECT_FALSE(TqorCryptZipFile::HasPassword(zip));

    const QString crypt = Write("crypt.zip", "pw", {{"a.def", TZipCompression::Stored}});
    TqorCryptZipFile noPassword("");
    noPassword.Open(crypt, TZipMode::Read);
    EXPECT_THROW(Extract(noPassword, "a.def"), EZipNoPassword);
    TqorZipFile plainReader;                              // does not hand back cipher text as data
    plainReader.Open(crypt, TZipMode::Read);
    EXPECT_THROW(Extract(plainReader, "a.def"), EZipNoPassword);
}

TEST_F(ZipTest, SameDataAndPasswordGiveDifferentArchives)
{
    TqorCryptZipFile a("pw"), b("pw");
    for (auto *zip : {&a, &b}) {
        // The fixed time makes both local headers identical, so any difference in the data comes
        // from the encryption header alone.
        zip->SetModifiedTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        zip->Open(path(zip == &a ? "a.zip" : "b.zip"), TZipMode::Write);
        zip->Add(Text, "m.def", TZipCompression::Stored);
        zip->Close();
    }
    const QByteArray x = ReadAll(path("a.zip")), y = ReadAll(path("b.zip"));
    const qsizetype start = LayoutOf(x).dataStart;
    EXPECT_EQ(x.left(start), y.left(start));
    int same = 0;
    for (qsizetype i = start; i < start + Text.size(); ++i)
        same += x[i] == y[i];
    // Random cipher bytes match about once in 256, so fewer than one match in eight shows the two
    // encryptions differ throughout.
    EXPECT_LT(same, Text.size() / 8);
}

// One wrong password in 256 passes the check byte; the CRC (stored) or the inflater (deflated)
// must still refuse it, so a wrong password never yields data.
TEST_F(ZipTest, WrongPasswordIsAlwaysAnError)
{
    for (auto method : {TZipCompression::Stored, TZipCompression::Deflate}) {
        const QString file = Write("w.zip", "right", {{"m.def", method}});
        int passedCheckByte = 0;
        // With one wrong password in 256 passing the check byte, about 19 of 5000 attempts would
        // pass, so three passes are reached almost always.
        for (int i = 0; i < 5000 && passedCheckByte < 3; ++i) {
            TqorCryptZipFile zip(QStringLiteral("wrong%1").arg(i));
            zip.Open(file, TZipMode::Read);
            try {
                Extract(zip, "m.def");
                FAIL() << "wrong password gave data: " << i;
            } catch (const EZipInvalidPassword &) {
            } catch (const EZipCorrupt &e) {
                ++passedCheckByte;
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains("hibás a jelszó")) << e.what();
            }
        }
        // Fewer than three means the 5000 candidates ran out before three passed the check byte.
        EXPECT_EQ(passedCheckByte, 3) << int(method);
    }
}

TEST_F(ZipTest, DamagedArchivesAreRefusedWithoutHalfFiles)
{
    const QString good = Write("g.zip", "pw", {{"a.def", TZipCompression::Stored}, {"b.def", TZipCompression::Deflate}});
    const QByteArray bytes = ReadAll(good);
    const Layout at = LayoutOf(bytes);

    struct Case { const char *what; QByteArray bytes; };
    std::vector<Case> cases;
    // The cuts give an empty file, one inside the first local header, one inside the first
    // member's data, one halfway, and two that cut into the directory records at the end.
    for (qsizetype cut : {qsizetype(0), qsizetype(10), at.dataStart + 5, bytes.size() / 2, bytes.size() - 30,
                          bytes.size() - 1})
        cases.push_back({"truncated", bytes.left(cut)});
    QByteArray flipped = bytes;
    // Flipping one cipher byte of the stored first member changes its decrypted bytes, which only
    // the CRC check can catch.
    flipped[at.dataStart + 40] = char(flipped[at.dataStart + 40] ^ 0x20);
    cases.push_back({"flipped data byte", flipped});
    QByteArray hugeUncompressed = bytes;                 // declared far larger than what is there
    // Offset 24 of a central entry holds the uncompressed size. A value below 0xFFFFFFFF is taken
    // as the size itself and not as a ZIP64 marker.
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeUncompressed.data() + at.central + 24);
    cases.push_back({"huge uncompressed size", hugeUncompressed});
    QByteArray hugeCompressed = bytes;
    // Offset 20 holds the compressed size, here claiming far more bytes than the file holds.
    qToLittleEndian<quint32>(0x7FFFFFF0u, hugeCompressed.data() + at.central + 20);
    cases.push_back({"huge compressed size", hugeCompressed});
    QByteArray wrongCrc = bytes;
    // Offset 16 holds the CRC. Only its third byte changes, so the top byte, which the check byte
    // is compared against, stays right and only the full CRC comparison can refuse the member.
    qToLittleEndian<quint32>(Crc(Text) ^ 0x00FF0000u, wrongCrc.data() + at.central + 16);
    cases.push_back({"CRC differs in its low bytes", wrongCrc});

    // Each member either comes out whole and right, or fails and leaves its target as it was.
    for (const auto &c : cases) {
        WriteAll(path("bad.zip"), c.bytes);
        int failed = 0;
        for (const char *member : {"a.def", "b.def"}) {
            const QString target = path(QStringLiteral("out-%1").arg(member));
            WriteAll(target, "previous");
            try {
                TqorCryptZipFile zip("pw");
                zip.Open(path("bad.zip"), TZipMode::Read);
                zip.ExtractFile(member, target);
                EXPECT_EQ(ReadAll(target), Text) << c.what << " " << member;
            } catch (const EZipException &e) {
                ++failed;
                // A failed extraction must leave the old content of the target in place.
                EXPECT_EQ(ReadAll(target), QByteArray("previous")) << c.what;
            }
        }
        EXPECT_GE(failed, 1) << c.what;
        // Four files are expected: g.zip, bad.zip and the two out- targets, so no temporary file
        // may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4) << c.what;   // no temporary left
    }
}

TEST_F(ZipTest, MissingMemberNamesIt)
{
    TqorCryptZipFile zip("pw");
    zip.Open(Write("m.zip", "pw", {{"2024KIVA.def", TZipCompression::Deflate}}), TZipMode::Read);
    try {
        Extract(zip, "2025KIVA.def");
        FAIL();
    } catch (const EZipFileNotFound &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("„2025KIVA.def”")) << e.what();
    }
}

TEST_F(ZipTest, NamesLeavingTheTargetAreRefusedBeforeAnythingIsWritten)
{
    // Our writer refuses such names, so they are patched into an archive of the same lengths.
    for (const char *evil : {"../x.def", "/tmp/x.d", "C:/x.def", "a/../../"}) {
        // Every name in the loop has eight characters, as "xxxxxxxx" does, so replacing it keeps
        // every offset and size in the archive valid.
        const QString file = Write("slip.zip", "", {{"ok.def", TZipCompression::Stored}, {"xxxxxxxx", TZipCompression::Stored}});
        QByteArray bytes = ReadAll(file);
        // replace changes every occurrence, so both the local header and the central entry carry
        // the new name.
        bytes.replace(QByteArray("xxxxxxxx"), QByteArray(evil));
        WriteAll(file, bytes);
        const QString target = path("target");
        TqorZipFile zip;
        zip.Open(file, TZipMode::Read);
        EXPECT_THROW(zip.ExtractAll(target), EZipUnsafeName) << evil;
        // ok.def comes first in the archive, so its absence shows that every name is checked
        // before any file is written.
        EXPECT_FALSE(QFileInfo::exists(target + "/ok.def")) << evil;
        EXPECT_FALSE(QFileInfo::exists(path("x.def"))) << evil;
    }
    TqorZipFile writer;
    writer.Open(path("w.zip"), TZipMode::Write);
    // The writer refuses such a name at Add time.
    EXPECT_THROW(writer.Add(Text, "../x"), EZipUnsafeName);
}

TEST_F(ZipTest, ExtractAllWritesTheTree)
{
    const QString file = Write("t.zip", "pw", {{"a.def", TZipCompression::Stored}, {"sub/b.def", TZipCompression::Deflate}});
    TqorCryptZipFile zip("pw");
    zip.Open(file, TZipMode::Read);
    zip.ExtractAll(path("out"));
    EXPECT_EQ(ReadAll(path("out/a.def")), Text);
    EXPECT_EQ(ReadAll(path("out/sub/b.def")), Text);
}

TEST_F(ZipTest, ReadWriteReplacesAMemberAndKeepsTheOthers)
{
    const QString file = Write("rw.zip", "pw", {{"2021KIVA.def", TZipCompression::Deflate},
                                               {"2022KIVA.def", TZipCompression::Stored}});
    {
        TqorCryptZipFile zip("pw");
        zip.Open(file, TZipMode::ReadWrite);
        zip.Add(QByteArray("new"), "2021KIVA.def", TZipCompression::Deflate);
        zip.Add(QByteArray("2023"), "2023KIVA.def", TZipCompression::Deflate);
        zip.Close();
    }
    TqorCryptZipFile zip("pw");
    zip.Open(file, TZipMode::Read);
    // Members kept from the old archive come first, then the added ones in the order of the Add
    // calls, including the one that replaced an old member.
    EXPECT_EQ(zip.FileNames(), QStringList({"2022KIVA.def", "2021KIVA.def", "2023KIVA.def"}));
    EXPECT_EQ(Extract(zip, "2021KIVA.def"), QByteArray("new"));
    EXPECT_EQ(Extract(zip, "2022KIVA.def"), Text);
    EXPECT_EQ(Extract(zip, "2023KIVA.def"), QByteArray("2023"));
}

TEST_F(ZipTest, AnArchiveLeftWithoutCloseLeavesTheOldFile)
{
    const QString file = Write("keep.zip", "pw", {{"a.def", TZipCompression::Stored}});
    const QByteArray before = ReadAll(file);
    {
        TqorCryptZipFile zip("pw");
        zip.Open(file, TZipMode::Write);
        // Leaving the scope without Close must keep keep.zip unchanged and leave no temporary file
        // behind.
        zip.Add(QByteArray("half"), "b.def");
    }
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"keep.zip"}));
}

TEST_F(ZipTest, CreateFromDirectoryContentsWithMasksAndExclusions)
{
    QDir(dir.path()).mkpath("src/sub/deep");
    for (const char *f : {"src/a.def", "src/b.txt", "src/skip.def", "src/sub/c.def", "src/sub/skip.def",
                          "src/sub/deep/d.def"})
        WriteAll(path(f), f);

    TqorZipFile zip;
    int announced = -1;
    QStringList seen;
    zip.OnInit = [&](TqorZipFile &, int count) { announced = count; };
    zip.OnZipFile = [&](TqorZipFile &, const QString &name, int index, bool &) {
        seen << QStringLiteral("%1:%2").arg(index).arg(QFileInfo(name).fileName());
    };
    // The mask drops b.txt. "skip.def" excludes that name in every folder, and the backslash
    // pattern excludes everything under sub/deep, which leaves a.def and sub/c.def.
    zip.CreateFromDirectoryContents(path("out.zip"), path("src/*.def"), TZipCompression::Deflate,
                                    {"skip.def", "\\sub\\deep\\*"});
    zip.Close();
    // OnInit receives the count after masking and exclusion, and OnZipFile's indices start at 1.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(seen, QStringList({"1:a.def", "2:c.def"}));
    TqorZipFile read;
    read.Open(path("out.zip"), TZipMode::Read);
    // Names are stored relative to the source folder and use forward slashes.
    EXPECT_EQ(read.FileNames(), QStringList({"a.def", "sub/c.def"}));
    EXPECT_EQ(Extract(read, "sub/c.def"), QByteArray("src/sub/c.def"));

    TqorZipFile all;
    bool first = true;
    // The first call leaves cancel false and every later call sets it, so the run stops at the
    // second callback.
    all.OnZipFile = [&](TqorZipFile &, const QString &, int, bool &cancel) { cancel = !first; first = false; };
    all.CreateFromDirectoryContents(path("all.zip"), path("src/"), TZipCompression::Stored, {});
    // With no mask and no exclusions all six files under src count, and GetFileCount can be read
    // before Close.
    EXPECT_EQ(all.GetFileCount(), 6);
    all.Close();
    TqorZipFile readAll;
    readAll.Open(path("all.zip"), TZipMode::Read);
    EXPECT_EQ(readAll.FileCount(), 2);                   // the second callback cancelled
}
