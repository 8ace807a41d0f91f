/*
 * Checks the date helpers on quarter and year bounds, the blank and null tests for QVariant, and
 * starting a script through TqorExecCommand. It also checks the mapping from version records to
 * numbers and the special folder paths.
 */
#include "brenvik/qor/qor_core.h"
#include "brenvik/qor/qor_date.h"
#include "brenvik/qor/qor_exec.h"
#include "brenvik/qor/qor_system.h"
#include "brenvik/qor/qor_variants.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brenvik;

TEST(QorDate, QuarterAndYearBoundaries)
{
    EXPECT_EQ(LastDayOfQuarter(2024, 1), QDate(2024, 3, 31));
    EXPECT_EQ(LastDayOfQuarter(2024, 2), QDate(2024, 6, 30));
    EXPECT_EQ(LastDayOfQuarter(2025, 4), QDate(2025, 12, 31));
    EXPECT_EQ(FirstDayOfQuarter(2025, 4), QDate(2025, 10, 1));
    EXPECT_EQ(FirstDayOfYear(2023), QDate(2023, 1, 1));
    EXPECT_EQ(LastDayOfYear(2023), QDate(2023, 12, 31));
    EXPECT_EQ(QuarterOf(QDate(2024, 3, 31)), 1);
    EXPECT_EQ(QuarterOf(QDate(2024, 4, 1)), 2);
    EXPECT_EQ(QuarterOf(QDate(2024, 12, 31)), 4);
    // Quarters outside 1 to 4, including 0 and negatives, throw EConvertError.
    for (int bad : {0, 5, -1})
        EXPECT_THROW(FirstDayOfQuarter(2024, bad), EConvertError) << bad;
    EXPECT_THROW(LastDayOfQuarter(2024, 5), EConvertError);
}

TEST(QorVariants, BlankAndNull)
{
    // Null and nullptr variants and whitespace-only strings count as blank. With the second
    // argument true the spaces string is not blank, and the number 0 and a string with content
    // never are.
    EXPECT_TRUE(IsBlank(QVariant()));
    EXPECT_TRUE(IsBlank(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(IsBlank(QVariant(QStringLiteral("   "))));
    EXPECT_FALSE(IsBlank(QVariant(QStringLiteral("   ")), true));
    EXPECT_FALSE(IsBlank(QVariant(0)));
    EXPECT_FALSE(IsBlank(QVariant(QStringLiteral(" a "))));
    // NullToDefault returns the default only for a null variant.
    EXPECT_EQ(NullToDefault(QVariant(), 0).toInt(), 0);
    EXPECT_EQ(NullToDefault(5, 0).toInt(), 5);
}

TEST(QorExec, StartsWithoutAShellAndReportsFailure)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("record.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its working directory, argument count and first argument, one per
        // line, to its own path plus ".out". It then exits with 3 so that the exit code can be
        // checked.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$1\" > \"$0.out\"\nexit 3\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    TqorExecCommand exec;
    // A text a shell would split and expand arrives as one argument.
    exec.Init(script, {QStringLiteral("a b; touch %1/pwned $(id)").arg(dir.path())});
    qint64 pid = 0;
    // The 10 s wait lets Run see the script end, so Finished is true and ExitCode is the script's
    // 3.
    ASSERT_TRUE(exec.Run([&](TqorSetupExecInfo &info) { info.CurrentDirectory = dir.path(); },
                         [&](const TqorSetupExecInfo &, const TqorProcessInformation &p) { pid = p.ProcessId; }, 10000));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(exec.Finished());
    EXPECT_EQ(exec.ExitCode, 3u);
    QFile out(script + ".out");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), QStringLiteral("%1\n1\na b; touch %1/pwned $(id)\n").arg(dir.path()));
    // The absence of the pwned file shows that no shell ran the text.
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));

    TqorExecCommand missing;
    missing.Init(dir.filePath("nincs-ilyen-program"), {});
    // A missing program fails in waitForStarted: Run returns false, ExitCode keeps the 0 set at
    // reset, and ErrorText carries the process's error string.
    EXPECT_FALSE(missing.Run());
    EXPECT_EQ(missing.ExitCode, 0u);
    EXPECT_FALSE(missing.ErrorText.isEmpty());
}

TEST(QorSystem, WindowsVersionNumbersAndSpecialFolders)
{
    struct Case {
        TqorOSVersionInfo Info;
        int Expected;
    };
    // Each row pairs a version record with the number WindowsVersionNumber must give. Rows
    // expecting 0 are ones it maps to no number, such as the marked server editions.
    const Case cases[] = {
        {{true, 4, 0, 950, false, ""}, 1},
        {{true, 4, 10, 1998, false, " B"}, 2},
        {{true, 4, 10, 2222, false, " A"}, 3},
        {{true, 4, 90, 3000, false, ""}, 5},
        {{false, 4, 0, 1381, true, ""}, 4},
        {{false, 5, 0, 2195, true, ""}, 6},
        {{false, 5, 1, 2600, true, ""}, 7},
        {{false, 5, 2, 3790, false, ""}, 0},  // Server 2003
        {{false, 6, 0, 6000, true, ""}, 8},
        {{false, 6, 1, 7601, true, ""}, 9},
        {{false, 6, 1, 7601, false, ""}, 0},  // Server 2008 R2
        {{false, 6, 3, 9600, true, ""}, 11},
        {{false, 10, 0, 19045, true, ""}, 12},
        {{false, 10, 0, 21996, true, ""}, 13},
        {{false, 10, 0, 22631, false, ""}, 0}, // a server edition
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsVersionNumber(c.Info), c.Expected) << c.Info.Major << "." << c.Info.Minor << " " << c.Info.Build;
#ifndef Q_OS_WIN
    EXPECT_EQ(GetWindowsVersion(), 0);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_WINDOWS), "/etc");
#endif
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), QDir::homePath());
    // An unknown folder id gives an empty path.
    EXPECT_EQ(GetSpecialFolderPath(9999), "");
}
