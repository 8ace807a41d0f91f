/*
 * Checks each input prompt through a scripted user: what its dialog shows and what the prompt
 * writes back to its in/out arguments. Each test first registers a script with whenModalOpens,
 * which receives the opened window, inspects it and presses its buttons, and only then calls the
 * prompt. The script runs inside that call, so the values it captures are read only after the call
 * returns. Error messages the prompt shows are read back through user.texts.
 */
#include "ui/inputprompts.h"
#include "ui/uitestsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

using namespace vb;
using vb::test::ScriptedUser;
using vb::test::whenModalOpens;

namespace {

// Casts the opened window to the expected dialog; on a mismatch the failure names the class of the
// window that actually opened.
template <typename T>
T *openDialog(QWidget *w)
{
    auto *dlg = qobject_cast<T *>(w);
    EXPECT_TRUE(dlg) << "another window is open: " << w->metaObject()->className();
    return dlg;
}

// Buttons are found by object name, so these helpers rely on the dialogs naming them btn_OK and
// btn_CANCEL.
void pressOk(QWidget *dlg) { dlg->findChild<QPushButton *>("btn_OK")->click(); }
void pressCancel(QWidget *dlg) { dlg->findChild<QPushButton *>("btn_CANCEL")->click(); }

// Item texts in combo order, so the offered list can be compared as a whole.
QStringList entries(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

using Prompts = ScriptedUser;

TEST_F(Prompts, InputMonthOffersOnlyItsLimitsAndKeepsThePreset)
{
    QStringList shown;
    QString current;
    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTMONTH>(w);
        EXPECT_EQ(dlg->windowTitle(), "Hónap választása");
        shown = entries(dlg->cb_HONAP);
        current = dlg->cb_HONAP->currentText();
        pressOk(dlg);
    });
    // With preset 10 and limits 9..12 only the four months from 9 to 12 are offered and the preset
    // is selected; OK without a change returns true and keeps 10.
    int month = 10;
    EXPECT_TRUE(InputMonth(month, 9, 12));
    EXPECT_EQ(shown, (QStringList{"szeptember", "október", "november", "december"}));
    EXPECT_EQ(current, "október");
    EXPECT_EQ(month, 10);

    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTMONTH>(w);
        // Index 0 is the lower limit, so with limits 1..8 this choice sets month to 1.
        dlg->cb_HONAP->setCurrentIndex(0);
        pressOk(dlg);
    });
    EXPECT_TRUE(InputMonth(month, 1, 8));
    EXPECT_EQ(month, 1);
}

TEST_F(Prompts, InputMonthWithNothingChosenOrCancelledLeavesTheMonth)
{
    struct Case { int preset; bool cancel; };
    // Presets 0 and 13 lie outside 1..12, so nothing is preselected and OK returns false; the
    // third case cancels. In every case the month keeps its preset.
    for (Case c : {Case{0, false}, Case{13, false}, Case{5, true}}) {
        whenModalOpens([&](QWidget *w) {
            auto *dlg = openDialog<Tfrm_INPUTMONTH>(w);
            if (c.cancel) {
                pressCancel(dlg);
                return;
            }
            EXPECT_EQ(dlg->cb_HONAP->currentIndex(), -1);
            pressOk(dlg);
        });
        int month = c.preset;
        EXPECT_FALSE(InputMonth(month, 1, 12)) << c.preset;
        EXPECT_EQ(month, c.preset);
    }
    int month = 1;
    EXPECT_THROW(InputMonth(month, 9, 8), std::invalid_argument);
    EXPECT_THROW(InputMonth(month, 0, 12), std::invalid_argument);
}

TEST_F(Prompts, MonthRangeRefusesAFirstMonthAfterTheLast)
{
    bool stayedOpen = false;
    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTFROMTOMONTH>(w);
        // The index is zero-based, so the preset first month 6 shows as index 5.
        EXPECT_EQ(dlg->cb_KEZDO->currentIndex(), 5);
        dlg->cb_KEZDO->setCurrentIndex(8); // September
        dlg->cb_VEGZO->setCurrentIndex(2); // March
        // September after March is refused with an error and the dialog stays open; the emptied
        // end then comes back as 0.
        pressOk(dlg);
        stayedOpen = dlg->isVisible();
        dlg->cb_VEGZO->setCurrentIndex(-1); // empty: up to December
        pressOk(dlg);
    });
    int first = 6, last = 7;
    EXPECT_TRUE(InputMonthRange("Időszak", "Válassza ki a hónapokat", first, last));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"A kezdődő hónap nem lehet későbbi a végződő hónapnál!"});
    EXPECT_EQ(first, 9);
    EXPECT_EQ(last, 0);
}

TEST_F(Prompts, QuarterMustBeChosen)
{
    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTNEGYEDEV>(w);
        // OK with no choice is refused; the zero-based index 2 then gives quarter 3.
        pressOk(dlg);
        EXPECT_TRUE(dlg->isVisible());
        dlg->cb_NEGYEDEV->setCurrentIndex(2);
        pressOk(dlg);
    });
    int quarter = 0;
    EXPECT_TRUE(InputQuarter(quarter));
    EXPECT_EQ(quarter, 3);
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"A továbblépéshez meg kell adni a negyedévet!"});
}

TEST_F(Prompts, DateRangeWithAnEmptiedEndGivesAnOpenEnd)
{
    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTFROMTODATE>(w);
        EXPECT_EQ(dlg->de_KEZDETE->text(), "2024.01.01");
        dlg->de_VEGE->setText("2024.13.40");
        pressOk(dlg); // not a date: refused
        EXPECT_TRUE(dlg->isVisible());
        // A cleared end field is accepted and gives a null end date, while the start keeps its
        // preset.
        dlg->de_VEGE->clear();
        pressOk(dlg);
    });
    QDate from(2024, 1, 1), to(2024, 12, 31);
    EXPECT_TRUE(InputDateRange(from, to));
    EXPECT_EQ(from, QDate(2024, 1, 1));
    EXPECT_TRUE(to.isNull());
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"A megadott dátum hibás!"});
}

TEST_F(Prompts, TimeOfMidnightIsRefusedAndAnImpossibleStartThrows)
{
    whenModalOpens([&](QWidget *w) {
        auto *dlg = openDialog<Tfrm_INPUTTIME>(w);
        EXPECT_EQ(dlg->lb_PROMPT->text(), "A munkaidő kezdete");
        // The preset 0:00 counts as no time given and is refused; 7:30 is then split into hour and
        // minute.
        pressOk(dlg);
        EXPECT_TRUE(dlg->isVisible());
        dlg->te_IDO->setTime(QTime(7, 30));
        pressOk(dlg);
    });
    int hour = 0, minute = 0;
    EXPECT_TRUE(InputTime("Munkaidő", "A munkaidő kezdete", hour, minute));
    EXPECT_EQ(hour, 7);
    EXPECT_EQ(minute, 30);
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"A továbblépéshez meg kell adnia az időt!"});

    // Hour 24 is no valid preset and throws before any value is returned.
    hour = 24;
    EXPECT_THROW(InputTime("Munkaidő", "", hour, minute), std::invalid_argument);
}

TEST_F(Prompts, TextPromptChangesTheValueOnlyOnOk)
{
    // Cancel must return false and keep the old text; OK must return true with the edited text.
    for (bool ok : {false, true}) {
        whenModalOpens([&](QWidget *w) {
            auto *dlg = openDialog<Tfrm_INPUT>(w);
            EXPECT_EQ(dlg->ed_INPUT->text(), "Régi név");
            dlg->ed_INPUT->setText("Új név");
            ok ? pressOk(dlg) : pressCancel(dlg);
        });
        QString value = "Régi név";
        EXPECT_EQ(InputText("Átnevezés", "Az új név", value), ok);
        EXPECT_EQ(value, ok ? "Új név" : "Régi név");
    }
}

} // namespace
