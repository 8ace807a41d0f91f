/*
 * Tests the process functions on a POSIX system, using /bin/sh, sleep and /bin/false as child
 * programs. They cover word splitting, exit codes including deaths by signal, a replaced
 * environment and work folder, start failures, killing by name, temporary files, and program
 * termination. The verified-execution test makes an Ed25519 key with OpenSSL, signs a small shell
 * script, and checks that only bytes matching the signature or the hash are run.
 */
#include "app/exec.h"

#include "platform/core/berexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <signal.h>

using namespace vb;

namespace {

TEST(SplitCommandLine, Table)
{
    // The cases include '' giving one empty argument, an empty line giving no words, and a
    // backslash staying literal inside single quotes.
    struct Case {
        QString line;
        QStringList words;
    } cases[] = {
        {QStringLiteral("-c 'exit 3'"), {QStringLiteral("-c"), QStringLiteral("exit 3")}},
        {QStringLiteral("  a   b  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\"/DIR=/opt/velmora ber\""), {QStringLiteral("/DIR=/opt/velmora ber")}},
        {QStringLiteral("/DIR=\"/opt/x y\""), {QStringLiteral("/DIR=/opt/x y")}},
        {QStringLiteral("\"a \\\" b\" 'c \\ d'"), {QStringLiteral("a \" b"), QStringLiteral("c \\ d")}},
        {QStringLiteral("a\\ b ''"), {QStringLiteral("a b"), QString()}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line.toStdString();
}

TEST(ExecuteAndWait, KeepsTheExitCode)
{
    int exitCode = -1;
    ASSERT_TRUE(ExecuteAndWait(exitCode, QStringLiteral("/bin/sh"), QStringLiteral("-c 'exit 3'")));
    EXPECT_EQ(exitCode, 3);
    // No program: the first word of the command line is the program (looked for on the PATH).
    ASSERT_TRUE(ExecuteAndWait(exitCode, QString(), QStringLiteral("sh -c 'exit 7'")));
    EXPECT_EQ(exitCode, 7);
    // No parameters: the program alone.
    ASSERT_TRUE(ExecuteAndWait(exitCode, QStringLiteral("/bin/false"), QString()));
    EXPECT_EQ(exitCode, 1);
    // $$ is the shell's own pid, so the shell ends itself with SIGTERM and the exit code is 128 +
    // 15.
    ASSERT_TRUE(ExecuteAndWait(exitCode, QStringLiteral("/bin/sh"), QStringLiteral("-c 'kill -TERM $$'")));
    EXPECT_EQ(exitCode, 128 + SIGTERM);
}

TEST(ExecuteAndWait, EnvironmentAndWorkFolder)
{
    QTemporaryDir dir;
    int exitCode = -1;
    // Because the given list replaces the whole environment, HOME is unset in the child; the
    // blanks around the folder check that it is trimmed.
    ASSERT_TRUE(ExecuteAndWait(exitCode, QStringLiteral("/bin/sh"),
                               QStringLiteral("-c 'test \"$VB_X\" = \"érték\" && test -z \"$HOME\" && pwd > out.txt'"),
                               QStringList{QStringLiteral("VB_X=érték")}, {}, true, QStringLiteral(" %1 ").arg(dir.path())));
    EXPECT_EQ(exitCode, 0);
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Canonical paths are compared since the temporary path may reach the folder through a
    // symbolic link.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(out.readAll().trimmed())).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
}

TEST(ExecuteAndWait, AProgramThatCannotStartIsFalseWithTheSystemText)
{
    int exitCode = -1;
    EXPECT_FALSE(ExecuteAndWait(exitCode, QStringLiteral("/nonexistent/program"), QStringLiteral("x")));
    EXPECT_FALSE(LastProcessError().isEmpty());
    // With neither program nor parameters there is nothing to start.
    EXPECT_FALSE(ExecuteAndWait(exitCode, QString(), QString()));
    QTemporaryDir dir;
    // A work folder that does not exist makes the start fail, though the program exists.
    EXPECT_FALSE(ExecuteAndWait(exitCode, QStringLiteral("/bin/true"), QString(), std::nullopt, {}, true,
                                dir.filePath(QStringLiteral("missing"))));
}

TEST(KillProcessByName, EndsOnlyProcessesThisProgramStarted)
{
    // A process of the same name that the program did not start through its own routines.
    QProcess foreign;
    // QProcess starts this sleep outside the registry, so it must survive the kill below.
    foreign.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(foreign.waitForStarted());

    int exitCode = 0;
    ASSERT_TRUE(ExecuteAndWait(exitCode, QStringLiteral("sleep"), QStringLiteral("30"), std::nullopt, {}, false));
    // The count of one holds because the earlier tests waited for every process they started.
    ASSERT_EQ(StartedProcesses().size(), 1);
    const pid_t own = StartedProcesses().first();

    // Upper-case "SLEEP" still matches, since names compare without regard to case.
    EXPECT_TRUE(KillProcessByName(QStringLiteral("SLEEP")));
    EXPECT_TRUE(StartedProcesses().isEmpty());
    // kill with signal 0 only checks whether the pid exists; once reaped, it does not.
    EXPECT_NE(kill(own, 0), 0); // reaped, gone
    EXPECT_EQ(foreign.state(), QProcess::Running);
    foreign.kill();
    foreign.waitForFinished();
}

TEST(TempFileName, MakesANewEmptyFileEachTime)
{
    const QString a = TempFileName(QStringLiteral("~vb")), b = TempFileName(QStringLiteral("~vb"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("~vb")));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    QFile::remove(a);
    QFile::remove(b);
    // The prefix names folders that do not exist, so mkstemp fails and its error becomes the
    // exception.
    EXPECT_THROW(TempFileName(QStringLiteral("no/such/folder/x")), ber_EXCEPTION);
}

TEST(TerminateProgram, EndsTheProcessWithTheCode)
{
    // Runs in a forked child; with no QCoreApplication, only the _exit takes effect.
    EXPECT_EXIT(TerminateProgram(9), testing::ExitedWithCode(9), "");
}

// A signing key made for the test; the program checks with its public half.
struct TestKey {
    // Each TestKey makes a fresh Ed25519 key, so two instances sign differently.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free};

    QString publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        // The public half goes as a PEM block into a memory buffer, whose contents are copied into
        // the returned string.
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        return QString::fromLatin1(data, int(n));
    }
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // Ed25519 signs the whole message in one step, so no digest is given.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        size_t length = 0;
        // This first call, with a null buffer, only reports the signature length.
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        QByteArray out(qsizetype(length), '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        return out;
    }
};

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    // ASSERT is usable here because the helper returns void; a failure ends only the helper, not
    // the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ExecuteVerified, RunsOnlyTheCheckedBytes)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tool"));
    const QByteArray script = "#!/bin/sh\nexit 5\n";
    writeFile(program, script, true);
    TestKey key;
    writeFile(program + QStringLiteral(".sig"), key.sign(script));

    net::CodeCheckSettings signedBy;
    signedBy.publicKeyPem = key.publicPem();
    int exitCode = -1;
    EXPECT_EQ(ExecuteVerified(exitCode, program, QString(), signedBy, true), QString());
    EXPECT_EQ(exitCode, 5);

    net::CodeCheckSettings byHash;
    byHash.sha256Hex = net::Sha256Hex(script);
    // The script ignores its arguments; quoted words in the parameters do not hinder the start.
    EXPECT_EQ(ExecuteVerified(exitCode, program, QStringLiteral("ignored 'two words'"), byHash, true), QString());
    EXPECT_EQ(exitCode, 5);

    // The same file altered after it was signed: refused, and nothing runs.
    const QString marker = dir.filePath(QStringLiteral("ran"));
    writeFile(program, "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\nexit 5\n", true);
    EXPECT_FALSE(ExecuteVerified(exitCode, program, QString(), signedBy, true).isEmpty());
    EXPECT_FALSE(ExecuteVerified(exitCode, program, QString(), byHash, true).isEmpty());
    // Default settings, with neither key nor hash, are refused as well.
    EXPECT_FALSE(ExecuteVerified(exitCode, program, QString(), net::CodeCheckSettings(), true).isEmpty());
    // The marker would exist if the altered script had run at all.
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A signature by another key is no signature of the publisher.
    TestKey other;
    writeFile(program, script, true);
    writeFile(program + QStringLiteral(".sig"), other.sign(script));
    EXPECT_FALSE(ExecuteVerified(exitCode, program, QString(), signedBy, true).isEmpty());
    // A signature stored as base64 text is taken.
    writeFile(program + QStringLiteral(".sig"), key.sign(script).toBase64() + "\n");
    EXPECT_EQ(ExecuteVerified(exitCode, program, QString(), signedBy, true), QString());
    QFile::remove(program + QStringLiteral(".sig"));
    EXPECT_FALSE(ExecuteVerified(exitCode, program, QString(), signedBy, true).isEmpty());

    // A compiled program runs from the sealed copy as well.
    QFile binary(QStringLiteral("/bin/false"));
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    net::CodeCheckSettings binaryHash;
    binaryHash.sha256Hex = net::Sha256Hex(binary.readAll());
    EXPECT_EQ(ExecuteVerified(exitCode, QStringLiteral("/bin/false"), QString(), binaryHash, true), QString());
    EXPECT_EQ(exitCode, 1);
}

} // namespace
