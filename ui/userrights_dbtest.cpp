// Users, rights, templates and company access on a system database built from the update archive.

#include "ui/userrights.h"

#include "app/companychooser.h"
#include "platform/core/berexception.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/frm_login.h"
#include "ui/mainmenustate.h"
#include "ui/mainwindowfixture.h"
#include "ui/userlogin.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// A tree of five: 1 > 2 > 3, 1 > 4, and 5 on its own.
QList<RightNode> sampleTree()
{
    // Nodes 1, 2 and 3 start allowed and 4 and 5 start denied; each case below relies on this
    // starting state.
    return {{1, 0, "Szerviz", true}, {2, 1, "Mentés", true}, {3, 2, "Teljes mentés", true},
            {4, 1, "Visszatöltés", false}, {5, 0, "Súgó", false}};
}

// Each test gets a fresh SystemFixture. SetUp adds user 2 (anna, with a hashed password) and user
// 3 (bela, with no password) next to the administrator, user 1.
class Users : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.sql("insert into USERS (USERID, NEV, LOGINNAME, LOGINPSWD) values (2, 'Kiss Anna', 'anna', '" + HashPassword("alma") + "')");
        f.sql("insert into USERS (USERID, NEV, LOGINNAME) values (3, 'Nagy Béla', 'bela')");
        // The generator is set to 3, so the next user inserted through the dataset gets USERID 4
        // and the one after it 5, as the password test expects.
        f.sql("set generator GEN_USER_ID to 3");
    }
    int jog(const QString &action)
    {
        // Returns -1 when no right has that action name, so a misspelt action makes the later
        // expectations fail instead of matching some other row.
        db::Statement q(*f.dm->tr_MAIN, "select JOG_ID from JOGOK where ACTIONNAME = :A");
        q.setParam("A", action);
        q.open();
        return q.fetch() ? q.value(0).toInt() : -1;
    }
    QVariant stored(int user, const QString &action)
    {
        // Committing with retain lets this query see what the data modules' own transactions
        // committed.
        f.dm->tr_MAIN->commitRetaining();
        db::Statement q(*f.dm->tr_MAIN, "select UJ.EXECFUNC from USER_JOGOK UJ join JOGOK J on J.JOG_ID = UJ.JOG_ID "
                                        "where UJ.USERID = :U and J.ACTIONNAME = :A");
        q.setParam("U", user);
        q.setParam("A", action);
        q.open();
        // A missing row yields the string "no row", which tells it apart from a row whose EXECFUNC
        // is NULL (checked with isNull in the template test).
        return q.fetch() ? q.value(0) : QVariant(QStringLiteral("no row"));
    }
    // The main window's rights layer for the user on an open company.
    TMainMenuState menuFor(int user)
    {
        f.dm->tr_MAIN->commitRetaining();
        // Every row of the user is passed on, NULL EXECFUNC values included, so the menu decides
        // what a missing value means.
        QList<RightRow> rows;
        db::Statement q(*f.dm->tr_MAIN, "select J.ACTIONNAME, UJ.EXECFUNC from USER_JOGOK UJ join JOGOK J on J.JOG_ID = UJ.JOG_ID "
                                        "where UJ.USERID = :U");
        q.setParam("U", user);
        q.open();
        while (q.fetch())
            rows.append({q.value(0).toString(), q.value(1)});
        TMainMenuState s;
        s.ApplyRights(user, rows, 7, 2024);
        return s;
    }
    test::SystemFixture f;
};

} // namespace

// Every case reloads the tree, so the cases are independent. The callback receives only the nodes
// whose value actually changes, parent before child. For example, denying 2 stores 2 and 3 and
// leaves 1 allowed. Allowing 4 stores only 4, because its parent 1 is already allowed.
TEST(RightsTree, DenyReachesDescendantsAllowReachesAncestors)
{
    struct Case {
        int node;
        bool allow;
        QList<int> stored;        // in the order they were changed
        QList<int> allowedAfter;
    } cases[] = {
        {1, false, {1, 2, 3}, {}},
        {2, false, {2, 3}, {1}},
        {4, true, {4}, {1, 2, 3, 4}},
        {3, true, {}, {1, 2, 3}},       // already allowed, ancestors too: nothing to store
        {5, true, {5}, {1, 2, 3, 5}},
    };
    for (const Case &c : cases) {
        TRightsTree t;
        t.Load(sampleTree());
        QList<int> changed;
        // Every reported id must carry the value that was asked for; a deny never allows anything,
        // and an allow never denies anything.
        t.Set(c.node, c.allow, [&](int id, bool value) {
            EXPECT_EQ(value, c.allow);
            changed << id;
        });
        EXPECT_EQ(changed, c.stored) << c.node;
        QList<int> allowed;
        for (int id = 1; id <= 5; ++id)
            if (t.IsAllowed(id))
                allowed << id;
        EXPECT_EQ(allowed, c.allowedAfter) << c.node;
    }
}

// All of anna's rights start at 1. Denying a_SZERVIZ through the tree also denies the rights below
// it, while a_EVVALTAS keeps its value. Allowing a_BACKUP later re-allows its parent a_SZERVIZ but
// not its sibling a_RESTORE.
TEST_F(Users, RightsSetForAUserDisableHisActionsOnlyAfterCommit)
{
    f.sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 2");
    {
        Tdm_USERJOGOK dm(f.dm->db_MAIN, 2);
        dm.Open();
        TRightsTree tree;
        tree.Load(dm.Rights());
        tree.Set(jog("a_SZERVIZ"), false, [&](int id, bool v) { dm.SetUserRight(id, v); });
        // The changes sit in the data module's tr_USERJOGOK until its commit, so the main
        // transaction still reads the old 1 here.
        EXPECT_TRUE(menuFor(2).isEnabled("a_BACKUP")) << "nothing is visible before the save";
        dm.tr_USERJOGOK.commitRetaining();
    }
    const TMainMenuState s = menuFor(2);
    for (const char *denied : {"a_SZERVIZ", "a_BACKUP", "a_RESTORE", "a_CHECKDATABASES"})
        EXPECT_FALSE(s.isEnabled(denied)) << denied;
    EXPECT_TRUE(s.isEnabled("a_EVVALTAS"));
    // User 3's rows are untouched by saving user 2, so his a_BACKUP stays 0.
    EXPECT_EQ(stored(3, "a_BACKUP").toInt(), 0) << "another user's rows stay";

    Tdm_USERJOGOK again(f.dm->db_MAIN, 2);
    again.Open();
    TRightsTree tree;
    tree.Load(again.Rights());
    tree.Set(jog("a_BACKUP"), true, [&](int id, bool v) { again.SetUserRight(id, v); });
    again.tr_USERJOGOK.commitRetaining();
    EXPECT_TRUE(menuFor(2).isEnabled("a_BACKUP"));
    EXPECT_TRUE(menuFor(2).isEnabled("a_SZERVIZ")) << "allowing a right allows its parent";
    EXPECT_FALSE(menuFor(2).isEnabled("a_RESTORE"));
}

TEST_F(Users, TemplateGivesItsRightsAndLeavesTheOthersWithoutValue)
{
    // Anna allows just these three rights, so the template made from her rights contains them as
    // allowed.
    f.sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 2 and JOG_ID in (select JOG_ID from JOGOK where ACTIONNAME in ('a_IRATTAR', 'a_EVVALTAS', 'a_CEGVALASZTAS'))");
    int templateId = 0;
    {
        Tdm_USERJOGOK anna(f.dm->db_MAIN, 2);
        anna.Open();
        templateId = anna.AddTemplate("Évváltó");
        // After AddTemplate, the module's template query lists the new template, with its name in
        // column 1.
        ASSERT_EQ(anna.qry_JOGSABLON.recordCount(), 1);
        EXPECT_EQ(anna.qry_JOGSABLON.valueAt(0, 1).toString(), "Évváltó");
        anna.tr_USERJOGOK.commitRetaining();
    }
    // The template lacks one right, which then gets no value at all.
    f.sql(QString("delete from JOGSABLON_JOG where JOGSABLON_ID = %1 and JOG_ID = %2").arg(templateId).arg(jog("a_CEGVALASZTAS")));
    // Bela's a_BACKUP is set to 1 first, so the test can see the template overwrite it with anna's
    // 0.
    f.sql("update USER_JOGOK set EXECFUNC = 1 where USERID = 3 and JOG_ID = " + QString::number(jog("a_BACKUP")));
    Tdm_USERJOGOK bela(f.dm->db_MAIN, 3);
    bela.Open();
    bela.ApplyTemplate(templateId);
    bool found = false;
    // Rights() reflects the applied template before any commit, because ApplyTemplate rereads the
    // rights in the module's own transaction.
    for (const RightNode &r : bela.Rights())
        if (r.jogId == jog("a_EVVALTAS"))
            found = r.allowed;
    EXPECT_TRUE(found) << "the rights are read again";
    bela.tr_USERJOGOK.commitRetaining();
    EXPECT_EQ(stored(3, "a_EVVALTAS").toInt(), 1);
    EXPECT_EQ(stored(3, "a_BACKUP").toInt(), 0);
    // The right removed from the template's rows gets NULL rather than 0, and the menu then treats
    // it as disabled.
    EXPECT_TRUE(stored(3, "a_CEGVALASZTAS").isNull());
    const TMainMenuState s = menuFor(3);
    EXPECT_TRUE(s.isEnabled("a_EVVALTAS"));
    EXPECT_FALSE(s.isEnabled("a_CEGVALASZTAS"));
    EXPECT_FALSE(s.isEnabled("a_BACKUP"));
}

// Company 9 is marked TOROLT, so only 7 and 8 are offered; anna already has 8. The first save is
// rolled back and changes nothing. The second save gets the duplicate 7 and the unknown id 99 and
// stores one row, 7, which replaces 8. User 3 stays without companies.
TEST_F(Users, CompanyAccessLimitsTheUsersCompaniesAndRollsBack)
{
    f.sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (7, 'Alfa Kft.', 'db_00007')");
    f.sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (8, 'Béta Bt.', 'db_00008')");
    f.sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV, TOROLT) values (9, 'Törölt Zrt.', 'db_00009', 1)");
    f.sql("insert into USER_CEG (USERID, CEG_ID) values (2, 8)");
    {
        Tdm_USERJOGOK dm(f.dm->db_MAIN, 2);
        dm.Open();
        const QList<CompanyAccess> c = dm.Companies();
        ASSERT_EQ(c.size(), 2) << "deleted companies are not offered";
        EXPECT_EQ(c[0].name, "Alfa Kft.");
        EXPECT_FALSE(c[0].allowed);
        EXPECT_TRUE(c[1].allowed);
        // 99 has no CEGEK row; the committed save below shows that such an id is not stored.
        dm.SaveCompanies({7, 99});
        dm.tr_USERJOGOK.rollbackRetaining();
    }
    f.dm->tr_MAIN->commitRetaining();
    EXPECT_EQ(f.dm->GetUserCompanyCount(2), 1);
    EXPECT_EQ(LoadUserCompanies(*f.dm->tr_MAIN, 2).at(0).CEG_ID, 8) << "a cancelled window changes nothing";
    {
        Tdm_USERJOGOK dm(f.dm->db_MAIN, 2);
        dm.Open();
        dm.SaveCompanies({7, 99, 7});
        dm.tr_USERJOGOK.commitRetaining();
    }
    f.dm->tr_MAIN->commitRetaining();
    EXPECT_EQ(f.dm->GetUserCompanyCount(2), 1);
    const std::vector<CompanyRow> rows = LoadUserCompanies(*f.dm->tr_MAIN, 2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].CEG_ID, 7);
    EXPECT_EQ(f.dm->GetUserCompanyCount(3), 0);
}

TEST_F(Users, TheAdministratorCannotBeRestrictedDeletedOrRenamed)
{
    Tdm_USERJOGOK admin(f.dm->db_MAIN, 1);
    admin.Open();
    // The check passes only when the action throws ber_EXCEPTION with exactly that message. A
    // normal return counts as a failure, and any other exception type leaves the test.
    auto refused = [](auto &&action, const QString &text) {
        try {
            action();
            ADD_FAILURE() << "not refused: " << text.toStdString();
        } catch (const ber_EXCEPTION &e) {
            EXPECT_EQ(e.message(), text);
        }
    };
    // Both ways of changing the administrator's rights are refused, and after the commit his
    // a_BACKUP row still holds 1.
    refused([&] { admin.SetUserRight(jog("a_BACKUP"), false); }, AdminRightsText);
    refused([&] { admin.ApplyTemplate(1); }, AdminRightsText);
    admin.tr_USERJOGOK.commitRetaining();
    EXPECT_EQ(stored(1, "a_BACKUP").toInt(), 1);
    // Even rows that deny him leave him everything.
    f.sql("update USER_JOGOK set EXECFUNC = 0 where USERID = 1");
    EXPECT_TRUE(menuFor(1).isEnabled("a_FELHASZNALOK"));

    Tdm_USER users(f.dm->db_MAIN);
    users.eds_USERS.open();
    users.eds_USERS.first();
    // The dataset is walked forward until it reaches user 1, who exists in every system database
    // built by the fixture.
    while (users.eds_USERS.fieldByName("USERID").asInteger() != 1)
        users.eds_USERS.next();
    refused([&] { users.eds_USERS.deleteRecord(); }, AdminDeleteText);
    users.eds_USERS.edit();
    users.eds_USERS.fieldByName("NEV").setValue("Más Név");
    // A changed NEV is refused on post. Putting the stored name back lets the same post succeed
    // with only LOGINNAME changed.
    refused([&] { users.eds_USERS.post(); }, AdminRenameText);
    users.eds_USERS.fieldByName("NEV").setValue("Rendszergazda");
    users.eds_USERS.fieldByName("LOGINNAME").setValue("root");
    users.eds_USERS.post();
    users.tr_USER.commitRetaining();
    f.dm->tr_MAIN->commitRetaining();
    db::Statement q(*f.dm->tr_MAIN, "select NEV, LOGINNAME from USERS where USERID = 1");
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toString(), "Rendszergazda");
    EXPECT_EQ(q.value(1).toString(), "root");
}

// Mismatched passwords throw PasswordMismatchText. The taken login "anna" and a login of blanks
// are refused on post. The refused posts keep the record in insert, so a new login name can be set
// and posted again. The generator gives 4 here and 5 to the next user.
TEST_F(Users, NewUsersPasswordIsStoredHashedAndLoginNamesStayUnique)
{
    Tdm_USER users(f.dm->db_MAIN);
    db::TIBExtDataSet &ds = users.eds_USERS;
    ds.open();
    ds.insert();
    ds.fieldByName("NEV").setValue("Új Ödön");
    ds.fieldByName("LOGINNAME").setValue("anna");
    try {
        users.ApplyPasswords("egy", "kettő");
        ADD_FAILURE() << "different passwords accepted";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_EQ(e.message(), PasswordMismatchText);
    }
    users.ApplyPasswords("Körte-9", "Körte-9");
    EXPECT_THROW(ds.post(), ber_EXCEPTION) << "a login name in use";
    ds.fieldByName("LOGINNAME").setValue("   ");
    EXPECT_THROW(ds.post(), ber_EXCEPTION) << "a login name of blanks";
    ds.fieldByName("LOGINNAME").setValue("odon");
    ds.post();
    EXPECT_EQ(ds.fieldByName("USERID").asInteger(), 4);
    const QString hash = ds.fieldByName("LOGINPSWD").asString();
    // The stored value is a hash and does not contain the typed password.
    EXPECT_TRUE(IsHashedPassword(hash));
    EXPECT_FALSE(hash.contains("Körte"));

    // A user saved without a password cannot log in until he gets one.
    ds.insert();
    ds.fieldByName("NEV").setValue("Jelszó Nélkül");
    ds.fieldByName("LOGINNAME").setValue("nincs");
    users.ApplyPasswords("", "");
    ds.post();
    users.tr_USER.commitRetaining();
    f.dm->tr_MAIN->commitRetaining();
    EXPECT_TRUE(CheckLogin(*f.dm->tr_MAIN, "odon", "Körte-9"));
    // An empty password does not let the user saved without one log in.
    EXPECT_FALSE(CheckLogin(*f.dm->tr_MAIN, "nincs", ""));
    EXPECT_EQ(stored(5, "a_EXIT").toInt(), 0) << "a new user gets his rights rows, all denied";
}
