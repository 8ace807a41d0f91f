// The parameter tree's in-place editing and the parameter editor dialog.

#include "ui/parametermod.h"

#include "app/appconfig.h"
#include "platform/db/transaction.h"
#include "ui/mainwindowfixture.h"
#include "ui/uitestsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace vb;

namespace {

// Fixture: one group holding a text node SZOVEG ("alma") and a spin node SZAM ("12"). Each change
// the view reports is recorded as "Ident=value". The list is cleared at the end because the
// setParameter calls made during setup are reported too.
class ParamTree : public test::ScriptedUser {
protected:
    void SetUp() override
    {
        test::ScriptedUser::SetUp();
        tree = std::make_unique<TParamTreeView>();
        tree->resize(400, 300);
        tree->OnChangeParameter = [this](TParamTreeView *, TParamTreeNode *n) { changes << n->Ident + '=' + n->Parameter(); };
        auto *group = tree->AddNode(nullptr, "Csoport");
        text = tree->AddNode(group, "Szöveg : ");
        text->Ident = "SZOVEG";
        text->setParameter("alma");
        number = tree->AddNode(group, "Szám : ");
        number->Ident = "SZAM";
        number->ParamClass = TParamClass::pcSpin;
        number->setParameter("12");
        tree->expandAll();
        tree->show();
        changes.clear();
    }
    // Selects the node, focuses the tree and presses Return, which keyPressEvent turns into
    // StartEdit.
    void edit(TParamTreeNode *node)
    {
        tree->setCurrentItem(node);
        tree->setFocus();
        QTest::keyClick(tree.get(), Qt::Key_Return);
    }
    std::unique_ptr<TParamTreeView> tree;
    TParamTreeNode *text = nullptr;
    TParamTreeNode *number = nullptr;
    QStringList changes;
};

TEST_F(ParamTree, EditorsCommitOnEnterAndKeepTheValueOnEscape)
{
    edit(text);
    auto *box = qobject_cast<QLineEdit *>(tree->Editor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "alma");
    // 120 is the width StartEdit gives a line edit, and its left edge is placed at the value's
    // left.
    EXPECT_EQ(box->width(), 120);
    EXPECT_EQ(box->x(), tree->ValueRect(text).left());
    box->setText("körte");
    // Escape closes the editor without writing, so the typed "körte" is dropped and nothing is
    // reported.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(tree->Editor(), nullptr);
    EXPECT_EQ(text->Parameter(), "alma");

    edit(text);
    box = qobject_cast<QLineEdit *>(tree->Editor());
    box->clear();
    QTest::keyClick(box, Qt::Key_Return);
    // An emptied line edit is committed as "?".
    EXPECT_EQ(text->Parameter(), "?") << "an emptied value";

    edit(number);
    auto *spin = qobject_cast<QSpinBox *>(tree->Editor());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 12);
    spin->setValue(30);
    QTest::keyClick(spin, Qt::Key_Return);
    // Only the two committed edits were reported, in order; the Escape added nothing.
    EXPECT_EQ(changes, (QStringList{"SZOVEG=?", "SZAM=30"}));
}

TEST_F(ParamTree, SwitchesToggleAndARefusedValueIsNotShown)
{
    // ToggledParameter compares without regard to case but answers in a fixed spelling: "TRUE"
    // becomes "False" and "NEM" becomes "Igen". An unknown word comes back unchanged.
    for (const auto &[before, after] : {std::pair{"TRUE", "False"}, std::pair{"false", "True"}, std::pair{"Igen", "Nem"},
                                        std::pair{"NEM", "Igen"}, std::pair{"talán", "talán"}})
        EXPECT_EQ(ToggledParameter(before), after) << before;
    text->ParamClass = TParamClass::pcBoolean;
    text->setParameter("Igen");
    edit(text);
    // A switch opens no editor; Return toggles it in place from "Igen" to "Nem".
    EXPECT_EQ(tree->Editor(), nullptr);
    EXPECT_EQ(text->Parameter(), "Nem");
    // A listener that throws makes setParameter restore the old value and rethrow, so the node
    // keeps "Nem".
    tree->OnChangeParameter = [](TParamTreeView *, TParamTreeNode *) { throw std::runtime_error("refused"); };
    EXPECT_THROW(text->setParameter("Igen"), std::runtime_error);
    EXPECT_EQ(text->Parameter(), "Nem");
}

// Fixture: a system database with user 2, a group 4 named "ABLAKOK" in upper case, a per-user
// switch WIN_SZELES whose default is a lower-case 'true', and the program-wide PRG_MENTESMAPPA.
// The application's user settings point at user 2, so ShowParameterEditor's re-reading after a
// save can be checked.
class ParameterDialog : public test::ScriptedUser {
protected:
    void SetUp() override
    {
        test::ScriptedUser::SetUp();
        sys = std::make_unique<test::SystemFixture>();
        sys->sql("insert into USERS (USERID, NEV, LOGINNAME) values (2, 'Kiss Anna', 'anna')");
        sys->sql("insert into PARAMGROUP (PARAMGROUP_ID, MEGNEVEZES) values (4, 'ABLAKOK')");
        sys->sql("insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID) "
                 "values (52, 'WIN_SZELES', 'Széles ablakok', 'true', 1, 4)");
        sys->sql("insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID) "
                 "values (50, 'PRG_MENTESMAPPA', 'Mentések mappája', '/mentes', 0, 0)");
        AppConfig().User.SetDatabase(sys->dm->tr_MAIN.get());
        AppConfig().User.UserName = "Kiss Anna";
        AppConfig().User.SetUserId(2);
    }
    void TearDown() override
    {
        sys.reset();
        test::ScriptedUser::TearDown();
    }
    // Walks every item of the dialog's tree and returns the first node with that Ident, or
    // nullptr.
    static TParamTreeNode *node(QWidget *dlg, const QString &ident)
    {
        auto *tree = dlg->findChild<TParamTreeView *>("ptv_PARAMS");
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (static_cast<TParamTreeNode *>(*it)->Ident == ident)
                return static_cast<TParamTreeNode *>(*it);
        return nullptr;
    }
    // Unlike the database test's helper, this returns an empty string when user 2 has no row.
    QString own(const QString &name)
    {
        sys->dm->tr_MAIN->commitRetaining();
        db::Statement q(*sys->dm->tr_MAIN, "select UP.PARAMVALUE from USER_PARAMS UP join PARAMETEREK P on P.PARAMETER_ID = UP.PARAMETER_ID "
                                           "where UP.USERID = 2 and P.PARAMNAME = :N");
        q.setParam("N", name);
        q.open();
        return q.fetch() ? q.value(0).toString() : QString();
    }
    std::unique_ptr<test::SystemFixture> sys;
};

TEST_F(ParameterDialog, SavedChangesReachTheUsersSettingsCancelledOnesNothing)
{
    test::whenModalOpens([](QWidget *dlg) {
        // The window title carries the user name passed to ShowParameterEditor.
        EXPECT_EQ(dlg->windowTitle(), "Paraméterek (Kiss Anna)");
        auto *tree = dlg->findChild<TParamTreeView *>("ptv_PARAMS");
        QStringList groups;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            groups << static_cast<TParamTreeNode *>(tree->topLevelItem(i))->Text();
        // The seeded "ABLAKOK" group must not add a group next to the existing "Ablakok" one.
        EXPECT_EQ(groups.count(), 4) << groups.join(',').toStdString() << ": letter case makes no new group";
        TParamTreeNode *wide = node(dlg, "WIN_SZELES");
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(wide->Parameter(), "Igen") << "a switch stored in lower case";
        EXPECT_EQ(wide->Text(), "Széles ablakok : ");
        tree->setCurrentItem(wide);
        tree->setFocus();
        // Space on a switch toggles it directly, and the change is written into the editor's
        // transaction at once.
        QTest::keyClick(tree, Qt::Key_Space);
        EXPECT_EQ(wide->Parameter(), "Nem");
        // A program-wide value is shown to him but opens no editor.
        TParamTreeNode *folder = node(dlg, "PRG_MENTESMAPPA");
        ASSERT_NE(folder, nullptr);
        tree->setCurrentItem(folder);
        // The program-wide node is not editable for user 2, so Return opens no editor.
        QTest::keyClick(tree, Qt::Key_Return);
        EXPECT_EQ(tree->Editor(), nullptr);
        dlg->findChild<QPushButton *>("btn_CANCEL")->click();
    });
    ShowParameterEditor(sys->dm->db_MAIN, 2, "Kiss Anna");
    // Cancel rolls back the whole transaction, including the defaults Open copied, so there is no
    // row and own() returns "".
    EXPECT_EQ(own("WIN_SZELES"), "") << "cancelled, the copied defaults too";
    // The settings in memory still hold the stored default, because nothing is read again after a
    // cancel.
    EXPECT_EQ(AppConfig().User.GetParam("WIN_SZELES").toString(), "true");

    test::whenModalOpens([](QWidget *dlg) {
        auto *tree = dlg->findChild<TParamTreeView *>("ptv_PARAMS");
        tree->setCurrentItem(node(dlg, "WIN_SZELES"));
        tree->setFocus();
        // Return toggles the switch from "Igen" to "Nem", which is stored as "False".
        QTest::keyClick(tree, Qt::Key_Return);
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    ShowParameterEditor(sys->dm->db_MAIN, 2, "Kiss Anna");
    EXPECT_EQ(own("WIN_SZELES"), "False");
    EXPECT_EQ(AppConfig().User.GetParam("WIN_SZELES").toString(), "False") << "read again after the save";
    sys->dm->tr_MAIN->commitRetaining();
    db::Statement q(*sys->dm->tr_MAIN, "select PARAMVALUE from PARAMETEREK where PARAMNAME = 'WIN_SZELES'");
    q.open();
    ASSERT_TRUE(q.fetch());
    // The per-user change leaves the PARAMETEREK default untouched.
    EXPECT_EQ(q.value(0).toString(), "true") << "the default stays";
}

} // namespace
