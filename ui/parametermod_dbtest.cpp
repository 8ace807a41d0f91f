// The parameter editor's data on a system database from the update archive.

#include "ui/parametermod.h"

#include "platform/core/berexception.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/mainwindowfixture.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// Fixture on the system database: adds user 2, a program-wide parameter PRG_MENTESMAPPA (id 50,
// group 0, value "/mentes") and a parameter REJTETT in group 3 whose PARAMVISIBLE is 0.
class ParameterEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.sql("insert into USERS (USERID, NEV, LOGINNAME) values (2, 'Kiss Anna', 'anna')");
        f.sql("insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID) "
              "values (50, 'PRG_MENTESMAPPA', 'Mentések mappája', '/mentes', 0, 0)");
        f.sql("insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID, PARAMVISIBLE) "
              "values (51, 'REJTETT', 'Rejtett', 'x', 0, 3, 0)");
    }
    // Commits the fixture's transaction retaining it, then returns the first column of the first
    // row as text, or "no row" when the query returns none.
    QString value(const QString &sql)
    {
        f.dm->tr_MAIN->commitRetaining();
        db::Statement q(*f.dm->tr_MAIN, sql);
        q.open();
        return q.fetch() ? q.value(0).toString() : QStringLiteral("no row");
    }
    // The value of the user's own USER_PARAMS row for the named parameter, or "no row" if he has
    // none.
    QString own(int user, const QString &name)
    {
        return value(QString("select UP.PARAMVALUE from USER_PARAMS UP join PARAMETEREK P on P.PARAMETER_ID = UP.PARAMETER_ID "
                             "where UP.USERID = %1 and P.PARAMNAME = '%2'").arg(user).arg(name));
    }
    // The value stored in PARAMETEREK itself, which is the default for per-user parameters.
    QString programWide(const QString &name)
    {
        return value(QString("select PARAMVALUE from PARAMETEREK where PARAMNAME = '%1'").arg(name));
    }
    test::SystemFixture f;
};

} // namespace

TEST_F(ParameterEditor, FirstOpeningCopiesTheDefaultsAndListsTheVisibleOnes)
{
    // User 2 starts without any row of his own, so Open must create all of them.
    EXPECT_EQ(value("select count(*) from USER_PARAMS where USERID = 2"), "0");
    Tdm_PARAMETERMOD dm(f.dm->db_MAIN, 2);
    dm.Open();
    // Open writes in the editor's own transaction, so it is committed here before value() reads
    // through another one.
    dm.tr_PARAMS.commitRetaining();
    // One copied row per parameter outside group 0, so group-0 parameters get no user rows.
    EXPECT_EQ(value("select count(*) from USER_PARAMS where USERID = 2"),
              value("select count(*) from PARAMETEREK where PARAMGROUP_ID <> 0"));
    const QList<ParamRow> rows = dm.Rows();
    QStringList names;
    for (const ParamRow &r : rows)
        names << r.name;
    // The PARAMVISIBLE 0 row is absent from Rows().
    EXPECT_FALSE(names.contains("REJTETT"));
    ASSERT_TRUE(names.contains("PRG_MENTESMAPPA"));
    // Rows are sorted by group name, and "Ablakok" is expected to come first.
    EXPECT_EQ(rows.first().group, "Ablakok") << "by group name";
    const ParamRow &wide = rows[names.indexOf("PRG_MENTESMAPPA")];
    EXPECT_FALSE(wide.editable) << "a user without the right";
    EXPECT_EQ(Tdm_PARAMETERMOD::ClassOfTipus(rows[names.indexOf("WIN_MULTI")].tipus), TParamClass::pcBoolean);
}

TEST_F(ParameterEditor, ChangesOnlyTheUsersOwnValue)
{
    Tdm_PARAMETERMOD dm(f.dm->db_MAIN, 2);
    dm.Open();
    dm.ChangeParameter("WIN_MULTI", TParamClass::pcBoolean, "Igen");
    dm.ChangeParameter("EDIT_ESCTOCLOSE", TParamClass::pcBoolean, "Nem");
    dm.tr_PARAMS.commitRetaining();
    EXPECT_EQ(own(2, "WIN_MULTI"), "True");
    EXPECT_EQ(own(2, "EDIT_ESCTOCLOSE"), "False");
    // User 1's row and the default both still hold "False", so the change reached only user 2's
    // row.
    EXPECT_EQ(own(1, "WIN_MULTI"), "False") << "another user's value";
    EXPECT_EQ(programWide("WIN_MULTI"), "False") << "the default";

    // A program-wide value is refused to him, and nothing else changes.
    try {
        // User 2 has no right, so this must throw ber_EXCEPTION with ProgramParamReadOnlyText.
        dm.ChangeParameter("PRG_MENTESMAPPA", TParamClass::pcEdit, "/mashol");
        ADD_FAILURE() << "changed without the right";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_EQ(e.message(), ProgramParamReadOnlyText);
    }
    // A change made after the refusal still works; the rollback then discards it, so the committed
    // copied default "False" remains.
    dm.ChangeParameter("UTK_BER", TParamClass::pcBoolean, "Igen");
    dm.tr_PARAMS.rollbackRetaining();
    EXPECT_EQ(programWide("PRG_MENTESMAPPA"), "/mentes");
    EXPECT_EQ(own(2, "UTK_BER"), "False") << "a rolled back change";
}

TEST_F(ParameterEditor, ProgramWideValuesChangeForAUserWithTheRight)
{
    // Grants user 2 the program-wide right by setting EXECFUNC on his USER_JOGOK row.
    f.sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 2 and JOG_ID = "
          "(select JOG_ID from JOGOK where ACTIONNAME = 'a_PARAMETEREK_PROGRAM')");
    Tdm_PARAMETERMOD dm(f.dm->db_MAIN, 2);
    dm.Open();
    EXPECT_TRUE(dm.CanEditProgramWide());
    dm.ChangeParameter("PRG_MENTESMAPPA", TParamClass::pcEdit, "/mashol");
    dm.tr_PARAMS.commitRetaining();
    EXPECT_EQ(programWide("PRG_MENTESMAPPA"), "/mashol");
    // A program-wide change writes PARAMETEREK directly and creates no USER_PARAMS row for
    // parameter 50.
    EXPECT_EQ(value("select count(*) from USER_PARAMS where PARAMETER_ID = 50"), "0");

    // User 1 gets the right without any grant.
    Tdm_PARAMETERMOD admin(f.dm->db_MAIN, 1);
    admin.Open();
    EXPECT_TRUE(admin.CanEditProgramWide()) << "the administrator always";
}
