/*
 * Drives Tframe_SELECT, Tfrm_SELECT and SelectOption through a scripted user, with FakeSource
 * answering every SelectionSource call from fixed lists. Each test either sets tabs and widgets
 * directly and calls GetSelection, or clicks the dialog's buttons. It then checks the kind and
 * value returned together with the error texts the frame raised through the scripted user. The
 * modal test registers its script with whenModalOpens before calling SelectOption, so the script
 * runs while the dialog is open and must end by accepting it.
 */
#include "ui/frameselect.h"
#include "ui/gradbtn.h"
#include "ui/uitestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

using namespace vb;
using vb::test::ScriptedUser;
using vb::test::whenModalOpens;

namespace {

// Fixed data: two relationship types (ids 1 and 4), one collection group (7) with codes 71-74,
// employees 42 and 43, and relationships only for 42. relationships() records the newestFirst flag
// it was called with, so a test can check which ordering the frame asked for.
class FakeSource : public SelectionSource {
public:
    QList<SelectionItem> relationshipTypes() override { return {{1, "Munkaviszony"}, {4, "Megbízás"}}; }
    QList<SelectionItem> collectionGroups() override { return {{7, "Telephelyek"}}; }
    QList<SelectionItem> collectionCodes(int groupId) override
    {
        if (groupId != 7)
            return {};
        return {{71, "Budapest"}, {72, "Debrecen"}, {73, "Győr"}, {74, "Pécs"}};
    }
    std::optional<SelectionEmployee> employee(int id) override
    {
        if (id == 42)
            return SelectionEmployee{42, "0042", "Kovács Éva"};
        if (id == 43)
            return SelectionEmployee{43, "0043", "Nagy Péter"};
        return std::nullopt;
    }
    QList<SelectionRelationship> relationships(int employeeId, bool newestFirst) override
    {
        askedNewestFirst = newestFirst;
        if (employeeId != 42)
            return {};
        // Returned in this order whatever newestFirst says, so row 0 is the running relationship
        // (null end) and row 1 is relationship 500, which starts 2020-05-01.
        return {{501, QDate(2024, 1, 1), QDate(), "Munkaviszony"}, {500, QDate(2020, 5, 1), QDate(2023, 12, 31), "Megbízás"}};
    }
    bool askedNewestFirst = false;
};

using Selection = ScriptedUser;

// With nothing chosen, each of tabs 1-5 must fail, report its own missing-choice text and leave
// kind and value (-1 and 9) untouched. Tabs 2 and 3 report the same missing group, and tabs 4 and
// 5 the same missing employee.
TEST_F(Selection, EachTabNamesWhatIsMissing)
{
    FakeSource source;
    // Employee 43 exists in FakeSource but has no relationships, which later turns tab 5's error
    // from a missing employee into a missing relationship.
    std::optional<int> pick = 43;
    Tframe_SELECT frame(source, [&] { return pick; });
    struct Case { int tab; const char *missing; };
    for (Case c : {Case{1, "Nem választott jogviszony típust!"}, Case{2, "Nem választott gyüjtőkódcsoportot!"},
                   Case{3, "Nem választott gyüjtőkódcsoportot!"}, Case{4, "Nem választott dolgozót!"},
                   Case{5, "Nem választott dolgozót!"}}) {
        frame.pc_SELECT->setCurrentIndex(c.tab);
        int kind = -1;
        QVariant value = 9;
        EXPECT_FALSE(frame.GetSelection(kind, value)) << c.tab;
        EXPECT_EQ(user.texts(UiRequestKind::Error).last(), QString::fromUtf8(c.missing));
        EXPECT_EQ(kind, -1);
        EXPECT_EQ(value, 9);
    }

    // An employee without relationships: the relationship is what is missing now.
    frame.chooseEmployee();
    // The label joins the employee's code and name with two spaces.
    EXPECT_EQ(frame.lb_DOLGOZO2->text(), "0043  Nagy Péter");
    int kind = -1;
    QVariant value;
    // Tab 5 is still current after the loop, so the failure now names the missing relationship,
    // not the employee.
    EXPECT_FALSE(frame.GetSelection(kind, value));
    EXPECT_EQ(user.texts(UiRequestKind::Error).last(), "Nem választott jogviszonyt!");

    frame.pc_SELECT->setCurrentIndex(0);
    value = 9;
    // The company tab needs no choice: it succeeds and leaves value at its previous 9.
    EXPECT_TRUE(frame.GetSelection(kind, value));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(value, 9);
    frame.pc_SELECT->setCurrentIndex(1);
    // Row 1 of the combo is the second relationship type, whose id is 4; the value is that id, not
    // the row index.
    frame.lc_JOGVISZONY->setCurrentIndex(1);
    EXPECT_TRUE(frame.GetSelection(kind, value));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 4);
}

// Rows 0, 2 and 3 of codes 71-74 give [71, 73, 74] followed by one 0, so size minus one, 3, is the
// number of codes ticked. With no box ticked the tab fails with its own message.
TEST_F(Selection, TickedCodesEndWithAZeroSoTheLastIndexCountsThem)
{
    FakeSource source;
    // An empty picker: this test never opens the employee picker.
    Tframe_SELECT frame(source, {});
    frame.pc_SELECT->setCurrentIndex(3);
    // Choosing group 7, the only group, fills the checklist with its four codes.
    frame.lc_KODCSOPORT->setCurrentIndex(0);
    ASSERT_EQ(frame.clb_GYUJTOKOD->count(), 4);
    int kind = -1;
    QVariant value;
    EXPECT_FALSE(frame.GetSelection(kind, value));
    EXPECT_EQ(user.texts(UiRequestKind::Error).last(), "Nem választott gyüjtőkódot!");
    for (int row : {0, 2, 3})
        frame.clb_GYUJTOKOD->item(row)->setCheckState(Qt::Checked);
    EXPECT_TRUE(frame.GetSelection(kind, value));
    EXPECT_EQ(kind, 3);
    const QList<int> ids = value.value<QList<int>>();
    EXPECT_EQ(ids, (QList<int>{71, 73, 74, 0}));
    EXPECT_EQ(ids.size() - 1, 3);
}

// Only kind 4 is offered, and options 1|4 show the leavers and separate-pages boxes but hide the
// simplified-employment box. The first Tovább click without an employee must fail and keep the
// dialog open. After the picker returns 42, the second click accepts with the boxes' new states.
TEST_F(Selection, SelectOptionWithOnlyTheEmployeeTab)
{
    FakeSource source;
    std::optional<int> pick;
    whenModalOpens([&](QWidget *w) {
        auto *dlg = qobject_cast<Tfrm_SELECT *>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), "Válasszon opciót");
        QTabWidget *tabs = dlg->frame->pc_SELECT;
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_EQ(tabs->isTabVisible(i), i == 4) << i;
        EXPECT_EQ(tabs->currentIndex(), 4);
        EXPECT_FALSE(dlg->cb_EFO->isVisibleTo(dlg));
        dlg->btn_TOVABB->click();
        // A failed GetSelection keeps the dialog open instead of accepting it.
        EXPECT_TRUE(dlg->isVisible());
        // Set before the button click so the picker returns 42 on this call.
        pick = 42;
        dlg->frame->btn_DOLGOZO->click();
        EXPECT_EQ(dlg->frame->lb_DOLGOZO->text(), "0042  Kovács Éva");
        dlg->cb_KILEPETTEK->setChecked(false);
        dlg->cb_KULONLAP->setChecked(true);
        dlg->btn_TOVABB->click();
    });
    int kind = -1;
    QVariant value;
    bool leavers = true, simplified = false, separate = false;
    EXPECT_TRUE(SelectOption(source, [&] { return pick; }, {4}, kind, value, leavers, simplified, separate, 1 | 4));
    // Exactly one error was raised, by the first click; the accepting click adds none.
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"Nem választott dolgozót!"});
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(value, 42);
    // leavers went in as true and the script unticked its box, so false shows that the shown box
    // wrote back.
    EXPECT_FALSE(leavers);
    EXPECT_FALSE(simplified); // its box was hidden: untouched
    EXPECT_TRUE(separate);
}

// Tfrm_SELECT asks its frame for relationships newest first, as the recorded flag shows. Selecting
// grid row 1 makes the value that relationship's id, 500.
TEST_F(Selection, RelationshipOfTheChosenEmployeeNewestFirstInTheDialog)
{
    FakeSource source;
    Tfrm_SELECT dlg(source, [] { return std::optional<int>(42); });
    dlg.frame->setKinds({5});
    dlg.frame->btn_DOLGOZO2->click();
    EXPECT_TRUE(source.askedNewestFirst);
    ASSERT_EQ(dlg.frame->gr_JOGVISZONY->rowCount(), 2);
    // Column 1 of row 0 is the end date of the running relationship; a null end date is shown as
    // an empty cell.
    EXPECT_EQ(dlg.frame->gr_JOGVISZONY->item(0, 1)->text(), "");
    // Column 0 holds the start date, written as year.month.day with dots.
    EXPECT_EQ(dlg.frame->gr_JOGVISZONY->item(1, 0)->text(), "2020.05.01");
    dlg.frame->gr_JOGVISZONY->selectRow(1);
    int kind = -1;
    QVariant value;
    EXPECT_TRUE(dlg.frame->GetSelection(kind, value));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(value, 500);
}

} // namespace
