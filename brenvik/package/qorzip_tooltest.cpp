/*
 * Checks that archives written by the zip and 7zz command-line tools open in this reader, and that
 * archives written here pass those tools' own tests. Tool runs a program in a temporary folder,
 * feeds it standard input and returns its exit code with its merged output. Both sides use the
 * traditional cipher with one password, and one test also checks that wrong passwords fail.
 */
#include "brenvik/package/qorzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik::package;

namespace {

struct ToolRun
{
    int exitCode;
    QByteArray out;
};

// Passwords reach 7-Zip on standard input, the way the program hands them to outside tools.
ToolRun Tool(const QString &program, const QStringList &args, const QString &workDir, const QByteArray &input = {})
{
    // Merged channels put the prompts and messages of stderr into the same output as extracted
    // data.
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {-1, "cannot start " + program.toUtf8()};
    p.write(input);
    // Closing the write channel sends end of input, so a tool waiting for more input does not
    // block.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash counts as exit code -1 and not as the code it happened to leave.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

QByteArray Extract(TqorZipFile &zip, const QString &name)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    zip.ExtractFile(name, out);
    return out.data();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Three thousand repeated lines make a member that deflates well, while Small is one byte.
const QByteArray Big = QByteArray("24KIVA,28741,Adószám,N,11,01,1,1,F,0A0001C001A\r\n").repeated(3000);
const QByteArray Small = "x";

} // namespace

TEST(ZipTools, ArchivesOfInfoZipAnd7ZipOpenInOurReader)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    WriteAll(dir.filePath("big.def"), Big);
    WriteAll(dir.filePath("sub/small.def"), Small);
    WriteAll(dir.filePath("empty.def"), {});
    // Info-ZIP writes its encrypted members with a data descriptor; 7-Zip writes them without one.
    ASSERT_EQ(Tool("zip", {"-q", "-r", "-P", "Titok 2024", "infozip.zip", "big.def", "sub", "empty.def"}, dir.path()).exitCode, 0);
    // Adding sub/small.def again with -0 replaces the deflated copy with a stored one, so the
    // archive holds both methods.
    ASSERT_EQ(Tool("zip", {"-q", "-0", "-P", "Titok 2024", "infozip.zip", "sub/small.def"}, dir.path()).exitCode, 0);
    // -p without a value makes 7zz ask for the password; both lines on standard input answer the
    // prompt and its confirmation.
    const ToolRun sevenZip = Tool("7zz", {"a", "-tzip", "-mem=ZipCrypto", "-p", "7zip.zip", "big.def", "sub/small.def", "empty.def"},
                              dir.path(), "Titok 2024\nTitok 2024\n");
    ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.out.constData();

    for (const char *archive : {"infozip.zip", "7zip.zip"}) {
        TqorCryptZipFile zip("Titok 2024");
        zip.Open(dir.filePath(archive), TZipMode::Read);
        EXPECT_EQ(Extract(zip, "big.def"), Big) << archive;
        EXPECT_EQ(Extract(zip, "sub/small.def"), Small) << archive;
        EXPECT_EQ(Extract(zip, "empty.def"), QByteArray()) << archive;

        // The wrong passwords differ from the right one in case, in one digit, in length and by
        // one extra character.
        for (const char *wrong : {"titok 2024", "Titok 2025", "x", "Titok 20244"}) {
            TqorCryptZipFile bad(QString::fromLatin1(wrong));
            bad.Open(dir.filePath(archive), TZipMode::Read);
            EXPECT_THROW(Extract(bad, "big.def"), EZipException) << archive << " " << wrong;
        }
    }
}

TEST(ZipTools, OurPasswordArchivesOpenInUnzipAnd7Zip)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("kiva.dat");
    {
        TqorCryptZipFile zip("Titok 2024");
        zip.Open(file, TZipMode::Write);
        zip.Add(Big, "2024KIVA.def", TZipCompression::Deflate);
        zip.Add(Small, "2025KIVA.def", TZipCompression::Stored);
        zip.Add(QByteArray(), "empty.def", TZipCompression::Deflate);
        zip.Add(Big, "sub/stored.def", TZipCompression::Stored);
        zip.Close();
    }
    {
        // Rewriting copies the kept members as they are.
        TqorCryptZipFile zip("Titok 2024");
        zip.Open(file, TZipMode::ReadWrite);
        // Only 2025KIVA.def is replaced; the other three members are copied into the new archive.
        zip.Add(Small + Small, "2025KIVA.def", TZipCompression::Deflate);
        zip.Close();
    }

    const ToolRun unzipTest = Tool("unzip", {"-P", "Titok 2024", "-t", file}, dir.path());
    EXPECT_EQ(unzipTest.exitCode, 0) << unzipTest.out.constData();
    EXPECT_TRUE(unzipTest.out.contains("No errors detected")) << unzipTest.out.constData();
    EXPECT_NE(Tool("unzip", {"-P", "wrong", "-t", file}, dir.path()).exitCode, 0);

    const ToolRun sevenTest = Tool("7zz", {"t", file}, dir.path(), "Titok 2024\n");
    EXPECT_EQ(sevenTest.exitCode, 0) << sevenTest.out.constData();
    EXPECT_TRUE(sevenTest.out.contains("Everything is Ok")) << sevenTest.out.constData();
    // The output also holds 7zz's prompt and messages, so only its last Big.size() bytes are
    // compared with the member.
    EXPECT_EQ(Tool("7zz", {"x", "-so", file, "2024KIVA.def"}, dir.path(), "Titok 2024\n").out.right(Big.size()), Big);
    EXPECT_EQ(Tool("7zz", {"x", "-so", file, "2025KIVA.def"}, dir.path(), "Titok 2024\n").out.right(2), Small + Small);
}
