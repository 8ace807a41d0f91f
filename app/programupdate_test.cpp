/*
 * Tests the update helpers with ScriptedUiServices standing in for the user interface, so each
 * message the code shows can be read back by kind. The search test feeds three stub searches
 * through one offer callback. The updater test writes a shell script under the updater's name and
 * sets the expected SHA-256 to that script's bytes. It then waits for the started process to
 * report its argument and working folder. The log test checks the parsing and the descending
 * order, and that an unreadable file throws.
 */
#include "app/programupdate.h"

#include "app/exec.h"
#include "platform/core/scripteduiservices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vb;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first. The ASSERT only ends this helper, not the calling
    // test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(SearchProgramUpdate, TellsTheUserWhatTheSearchFound)
{
    ScriptedUiServices ui;
    UiServicesScope scope(ui);
    // Three stub searches cover the outcomes: nothing found, an exception, and a found release.
    auto none = [](uint16_t, bool, TUpdateInfoRecord &) { return false; };
    auto failing = [](uint16_t, bool, TUpdateInfoRecord &) -> bool { throw ber_EXCEPTION(QStringLiteral("Nincs kapcsolat")); };
    auto found = [](uint16_t, bool, TUpdateInfoRecord &info) {
        info.Version = QStringLiteral("2025.2.0.0");
        return true;
    };
    QString offered;
    auto offer = [&](const TUpdateInfoRecord &info) {
        offered = info.Version;
        return true;
    };
    // Only the found search reaches offer. The two other calls each leave exactly one message, one
    // information and one error.
    EXPECT_FALSE(SearchProgramUpdate(none, 2025, false, offer));
    EXPECT_FALSE(SearchProgramUpdate(failing, 2025, false, offer));
    EXPECT_TRUE(SearchProgramUpdate(found, 2025, false, offer));
    EXPECT_EQ(offered, QStringLiteral("2025.2.0.0"));
    EXPECT_EQ(ui.texts(UiRequestKind::Information),
              QStringList{QStringLiteral("Nem található programfrissítés. Ön már a legfrisseb programverziót használja!")});
    EXPECT_EQ(ui.texts(UiRequestKind::Error),
              QStringList{QStringLiteral("Hiba a programfrissítés ellenőrzése során!\r\n\r\nNincs kapcsolat")});
}

TEST(StartDownloadedUpdater, StartsTheCheckedUpdaterWithTheProgramFolder)
{
    QTemporaryDir dir;
    // The folder name contains a space, so the quoting in UpdaterParameters matters.
    const QString program = dir.filePath(QStringLiteral("velmora ber"));
    const QString updater = program + QStringLiteral("/Downloads/vbupdate.exe");
    // The script writes its first argument and working folder to a temporary file and then renames
    // it. The poll below therefore never reads a half-written file.
    const QByteArray script = "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$(pwd)\" > args.txt.tmp && mv args.txt.tmp args.txt\n";
    writeFile(updater, script);
    // The trailing separator of the given folder is dropped from the argument.
    EXPECT_EQ(UpdaterParameters(program + QStringLiteral("/")), QStringLiteral("/DIR=\"%1\"").arg(program));

    ScriptedUiServices ui;
    UiServicesScope scope(ui);
    net::CodeCheckSettings check;
    // The expected hash is taken from the exact script bytes, so the check passes.
    check.sha256Hex = net::Sha256Hex(script);
    ASSERT_TRUE(StartDownloadedUpdater(program + QStringLiteral("/"), check));
    const QString args = program + QStringLiteral("/Downloads/args.txt");
    QElapsedTimer timer;
    timer.start();
    // The updater is not waited for, so the test polls for its output for up to 5 seconds.
    while (!QFileInfo::exists(args) && timer.elapsed() < 5000)
        QThread::msleep(20);
    QFile out(args);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The shell strips the quotes, so the process sees /DIR= followed by the bare folder, and
    // Downloads as its working folder.
    EXPECT_EQ(QString::fromUtf8(out.readAll()),
              QStringLiteral("/DIR=%1|%1/Downloads").arg(program));

    // The appended line changes the bytes, so the hash no longer matches. The updater is refused
    // before it runs, which yields exactly one error message.
    writeFile(updater, script + "rm -rf /tmp/x\n");
    EXPECT_FALSE(StartDownloadedUpdater(program, check));
    ASSERT_EQ(ui.texts(UiRequestKind::Error).size(), 1);
    EXPECT_EQ(ui.texts(UiRequestKind::Error).first(),
              QStringLiteral("A Programfrissítés letöltése nem sikerült!\r\n\r\nA program ellenőrző összege nem egyezik."));
    // Stops any updater process still running from the first start.
    KillProcessByName(UpdaterFileName);
}

TEST(ReadProgramChanges, SplitsTheLinesAndSortsNewestFirst)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("updates.log"));
    // The blank line is skipped, and the "0040" line has no date or time.
    writeFile(log, "0041 2025.01.10 08:15:00\n\n0042 2025.02.03 14:01:22\n0040\n");
    const QList<TProgramChange> rows = ReadProgramChanges(log);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].Number, QStringLiteral("0042"));
    EXPECT_EQ(rows[0].Date, QStringLiteral("2025.02.03"));
    EXPECT_EQ(rows[0].Time, QStringLiteral("14:01:22"));
    // After the descending sort, "0040" is last.
    EXPECT_EQ(rows[2].Number, QStringLiteral("0040"));
    EXPECT_TRUE(rows[2].Date.isEmpty());
    EXPECT_THROW(ReadProgramChanges(dir.filePath(QStringLiteral("missing.log"))), ber_EXCEPTION);
}

} // namespace
