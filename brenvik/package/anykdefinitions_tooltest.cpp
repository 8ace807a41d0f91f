/*
 * Checks that package reading and writing interoperate with the Info-ZIP command-line tools: a
 * package built by zip with a password loads through TanykDefinitions, and a package written by
 * SaveDefinitions passes unzip's integrity test. Tool runs an external program in the temporary
 * folder and returns its exit code.
 */
#include "brenvik/package/anykdefinitions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik::package;

namespace {

// Returns -1 when the program does not finish within 60 seconds or ends abnormally, so the checks
// against 0 fail rather than hang; stdout and stderr are merged so the captured output holds
// unzip's messages.
int Tool(const QString &program, const QStringList &args, const QString &workDir, QByteArray *output = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

} // namespace

// A package as the installation ships it: Info-ZIP with a password, one deflated member a year.
TEST(DefinitionPackageTools, APackageMadeByInfoZipLoadsAndOursPassesUnzip)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("2024KIVA.def"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line is a header that SkipFirstLine drops, so it never has to parse as a
        // definition.
        f.write("fejl\xE9" "c\r\n"
                "24KIVA,28741,Ad\xF3sz\xE1m,N,11,01,1,1,F,0A0001C001A\r\n"
                "24KIVA,100,Sor,N,15,02,3,1,T,0B0XXXXC0100A\r\n");
    }
    ASSERT_EQ(Tool("zip", {"-q", "-P", "Tízkarakter", "kiva.dat", "2024KIVA.def"}, dir.path()), 0);

    TanykDefinitions d;
    d.SetPackagePassword("Tízkarakter");
    d.SetSkipFirstLine(true);
    d.LoadDefinitions(dir.filePath("kiva.dat"), "2024KIVA.def");
    EXPECT_EQ(d.GetEAzon("24KIVA", 28741, 1), "0A0001C001A");
    // Page 4 fills the four X with 0004.
    EXPECT_EQ(d.GetEAzon("24KIVA", 100, 4), "0B00004C0100A");
    TAnykDefinitionRecord r;
    ASSERT_TRUE(d.TryGetDefinition("24KIVA", 28741, r));
    EXPECT_EQ(r.DisplayText, "Adószám");

    // Written back under a password that is the same in every code page, so unzip can key it.
    d.SetPackagePassword("Titok12345");
    d.SaveDefinitions(dir.filePath("new.dat"), "2024KIVA.def");
    d.SaveDefinitions(dir.filePath("new.dat"), "2025KIVA.def");
    QByteArray out;
    EXPECT_EQ(Tool("unzip", {"-P", "Titok12345", "-t", "new.dat"}, dir.path(), &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("2024KIVA.def") && out.contains("2025KIVA.def")) << out.constData();
}
