/*
 * Exercises the year dialogs and the database-creation dialog under a test application. It checks
 * the year editor's range and start value, and which carry-over checkboxes each year shows. It
 * also checks that a creation run with a good script succeeds without asking anything, while a
 * failing script leaves no database file and raises exactly one question.
 */
#include "ui/frm_cegletrehozas.h"
#include "ui/frm_evvaltas.h"

#include "app/appconfig.h"
#include "ui/uitestsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

TEST(YearDialogs, TheYearEditorEndsNextYearAndTheQuestionsFollowTheYear)
{
    test::application();
    Tfrm_EVVALTAS year(2024);
    // The lower bound is fixed, but the upper bound moves with the clock, so the expectation reads
    // the current date rather than a constant.
    EXPECT_EQ(year.se_EV->minimum(), 2003);
    EXPECT_EQ(year.se_EV->maximum(), QDate::currentDate().year() + 1);
    EXPECT_EQ(year.se_EV->value(), 2024);

    struct Case { int year; bool taxCredit; bool health; };
    // The three years sit on both sides of two switch points: 2009 shows only the tax-credit box,
    // 2011 shows both, and 2013 shows only the health box. The tax-credit box starts unchecked in
    // every case.
    for (const Case c : {Case{2009, true, false}, Case{2011, true, true}, Case{2013, false, true}}) {
        Tfrm_EVVALTASQUESTION q(c.year);
        EXPECT_EQ(!q.cb_ADOJOVAIRAS->isHidden(), c.taxCredit) << c.year;
        EXPECT_EQ(!q.cb_EHO->isHidden(), c.health) << c.year;
        EXPECT_FALSE(q.cb_ADOJOVAIRAS->isChecked());
    }
}

TEST(CreationDialog, RunsTheScriptOnItsThreadAndLeavesNothingBehindAFailure)
{
    test::application();
    QTemporaryDir dir;
    ScriptedUiServices ui;
    UiServicesScope scope(ui);
    AppConfig().DatabaseAdminUser = "SYSDBA";
    auto script = [&](const char *name, const char *text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    CreateDatabaseJob job;
    job.AdminUser = "SYSDBA";
    job.ScriptFile = script("good.sql", "create table A (X integer);\ninsert into A values (1);\n");
    job.ConnectionString = dir.filePath("db_00001.gdb");
    EXPECT_TRUE(RunCreateDatabaseDialog(job));
    EXPECT_TRUE(QFile::exists(job.ConnectionString));
    EXPECT_TRUE(ui.asked().isEmpty());

    // The second statement names an unknown type, so the script fails after the first table
    // exists. The new file must still be gone, and one error with the creation-failure caption is
    // shown.
    job.ScriptFile = script("bad.sql", "create table A (X integer);\ncreate table B (Y nosuchtype);\n");
    job.ConnectionString = dir.filePath("db_00002.gdb");
    EXPECT_FALSE(RunCreateDatabaseDialog(job));
    EXPECT_FALSE(QFile::exists(job.ConnectionString));
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].caption, "Hiba az adatbázis létrehozásakor");
}
