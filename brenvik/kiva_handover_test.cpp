/*
 * Exercises TKivaHandOver end to end, with files in a temporary directory and a FakeClipboard
 * standing in for the system clipboard. Each test hands over figures and then checks two things:
 * what was read, and whether the source was consumed. A file should be deleted and the clipboard
 * cleared only after a successful read. Refusals must raise EKivaDataError with the exact message
 * and leave the file or clipboard as it was. The last test starts the built program's --check mode
 * and checks its exit code and output.
 */
#include "brenvik/kiva_handover.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace brenvik;

namespace {

// Clear counts its calls as well as emptying the text, so a test can tell "cleared once" apart
// from "never touched".
class FakeClipboard : public TKivaClipboard {
public:
    QString Text() const override { return FText; }
    void SetText(const QString &text) override { FText = text; }
    void Clear() override { FText.clear(); ++FClears; }
    QString FText;
    int FClears = 0;
};

// A complete hand-over with CRLF line ends, an info section and one data figure; it serves as both
// file content and clipboard text.
const QByteArray Valid = "[KIVA_INFO]\r\nADOSZAM=12345678-1-42\r\nCEGNEV=Minta Kft.\r\nPERIOD=2\r\nYEAR=2024\r\n"
                         "OBEVETEL=2500000000\r\n\r\n[KIVA_DATA]\r\nBERKOLTSEG=1500000\r\n\r\n";

class KivaHandOver : public ::testing::Test {
protected:
    // The QFile closes when it goes out of scope, so the bytes are on disk before the returned
    // path is used. A failed open is recorded but does not stop the test.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A fresh TKivaData on each call; a load that returns true or false without raising yields
    // "accepted", so a missing refusal shows up as a mismatch against the expected message.
    std::string Refusal(const QString &param)
    {
        try {
            TKivaData d;
            TKivaHandOver::LoadCommandLineData(param, d, &FClip);
        } catch (const EKivaDataError &e) {
            return e.Message().toStdString();
        }
        return "accepted";
    }

    // QTemporaryDir removes its directory with everything in it when the fixture is destroyed,
    // including files the refusal tests deliberately keep.
    QTemporaryDir FDir;
    FakeClipboard FClip;
};

} // namespace

// 2'500'000'000 is above the 32-bit signed limit, so the equality only holds if the total is
// carried at full width from the INI text.
TEST_F(KivaHandOver, FileIsReadThenDeleted)
{
    const QString path = Write(QStringLiteral("kiva.ini"), Valid);
    TKivaData d;
    ASSERT_TRUE(TKivaHandOver::LoadCommandLineData(QStringLiteral("DATA:") + path, d, &FClip));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(d.Adoszam(), QStringLiteral("12345678-1-42"));
    EXPECT_EQ(d.Period(), 2);
    EXPECT_EQ(d.OsszesBevetel(), 2'500'000'000);
    EXPECT_EQ(d.GetData(QStringLiteral("BERKOLTSEG")), 1'500'000);
    // A file hand-over leaves the clipboard alone.
    EXPECT_EQ(FClip.FClears, 0);
}

// A null clipboard is accepted here because a file hand-over never needs it.
TEST_F(KivaHandOver, QuotedFileNameWithABlank)
{
    const QString path = Write(QStringLiteral("a b.ini"), Valid);
    TKivaData d;
    ASSERT_TRUE(TKivaHandOver::LoadCommandLineData(QStringLiteral("DATA:\"%1\"").arg(path), d, nullptr));
    EXPECT_FALSE(QFile::exists(path));
    // Doubled quotes inside the quotes become single: "a ""b"" c" gives a "b" c.
    EXPECT_EQ(TKivaHandOver::DequotedFileName(QStringLiteral("\"a \"\"b\"\" c\"")), QStringLiteral("a \"b\" c"));
    // Without a closing quote the text is returned unchanged.
    EXPECT_EQ(TKivaHandOver::DequotedFileName(QStringLiteral("\"open")), QStringLiteral("\"open"));
}

// The prefix match is case-sensitive, so "data:x" is not a hand-over; a missing file and clipboard
// text without figures also return false.
TEST_F(KivaHandOver, NotAHandOverTouchesNothing)
{
    TKivaData d;
    EXPECT_FALSE(TKivaHandOver::LoadCommandLineData(QStringLiteral("data:x"), d, &FClip));
    EXPECT_FALSE(TKivaHandOver::LoadCommandLineData(QStringLiteral("DATA:") + FDir.filePath(QStringLiteral("none.ini")), d, &FClip));
    FClip.FText = QStringLiteral("just text");
    EXPECT_FALSE(TKivaHandOver::LoadCommandLineData(QStringLiteral("DATA:CLIPBOARD"), d, &FClip));
    EXPECT_EQ(FClip.FText, QStringLiteral("just text"));
    EXPECT_EQ(FClip.FClears, 0);
}

TEST_F(KivaHandOver, RefusedFiguresKeepTheFile)
{
    struct Case {
        QByteArray text;
        std::string message;
    } cases[] = {
        {"[KIVA_INFO]\r\nYEAR=2024\r\n[KIVA_DATA]\r\nBERKOLTSEG=12a\r\n",
         "Az átadott adatok 4. sora hibás: „BERKOLTSEG=12a” – az érték nem egész szám."},
        {"[KIVA_INFO]\r\nYEAR=2024\r\n[KIVA_DATA]\r\nBERKOLTSEG=1\r\nKIVA_EXTRA=2\r\n",
         "Az átadott adatok 5. sora hibás: „KIVA_EXTRA=2” – ismeretlen adat, nem szerepel a kalkulációban."},
        {"[KIVA_INFO]\r\nYEAR=2022\r\n[KIVA_DATA]\r\nUAK_5=-1\r\n",
         "Az átadott adatok 4. sora hibás: „UAK_5=-1” – Az üzemanyag kedvezmény (Május) nem lehet negatív."},
        {"[KIVA_INFO]\r\nYEAR=2019\r\n", "Az átadott adatok adóéve (2019) nem számolható: a program ezt az évet nem ismeri."},
    };
    // Each case rewrites the same file name, then feeds the same text through the clipboard; the
    // clear count must stay 0 across all four cases.
    for (const Case &c : cases) {
        const QString path = Write(QStringLiteral("kiva.ini"), c.text);
        EXPECT_EQ(Refusal(QStringLiteral("DATA:") + path), c.message);
        EXPECT_TRUE(QFile::exists(path));
        FClip.FText = QString::fromUtf8(c.text);
        EXPECT_EQ(Refusal(QStringLiteral("DATA:CLIPBOARD")), c.message);
        EXPECT_EQ(FClip.FClears, 0);
    }
}

// Needs a POSIX symlink; the refusal must leave both the link and its target in place.
TEST_F(KivaHandOver, SymbolicLinkIsNeitherReadNorDeleted)
{
    const QString target = Write(QStringLiteral("target.ini"), Valid);
    const QString link = FDir.filePath(QStringLiteral("link.ini"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(Refusal(QStringLiteral("DATA:") + link), "Az átadott adatállomány szimbolikus link, nem töltöm be: " + link.toStdString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

// Exactly one Clear after a successful clipboard read.
TEST_F(KivaHandOver, ClipboardIsClearedAfterASuccessfulRead)
{
    FClip.FText = QString::fromUtf8(Valid);
    TKivaData d;
    ASSERT_TRUE(TKivaHandOver::LoadCommandLineData(QStringLiteral("DATA:CLIPBOARD"), d, &FClip));
    EXPECT_EQ(FClip.FClears, 1);
    EXPECT_TRUE(FClip.FText.isEmpty());
    EXPECT_EQ(d.Cegnev(), QStringLiteral("Minta Kft."));
}

TEST_F(KivaHandOver, TheProgramReportsTheHandOver)
{
    const QString program = QStringLiteral(VB_BINARY_DIR "/bin/brenvik");
    const QString good = Write(QStringLiteral("good.ini"), Valid);
    QProcess run;
    run.start(program, {QStringLiteral("--check"), QStringLiteral("DATA:") + good});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardOutput()).contains(QStringLiteral("Adóév: 2024")));
    EXPECT_FALSE(QFile::exists(good));

    const QString bad = Write(QStringLiteral("bad.ini"), "[KIVA_INFO]\r\nYEAR=2024x\r\n");
    run.start(program, {QStringLiteral("--check"), QStringLiteral("DATA:") + bad});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(run.readAllStandardError()).contains(QStringLiteral("2. sora hibás")));
    EXPECT_TRUE(QFile::exists(bad));
}
