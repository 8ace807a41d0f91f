/*
 * Drives QtUiServices through its real modal dialogs. whenModalOpens arms a callback that receives
 * the dialog once it opens, and the callback inspects it and clicks a button to close it. That
 * click lets the blocking service call return so its result can be checked. The tests cover the
 * question box's title and labels, the month prompt and the progress window.
 */
#include "ui/qtuiservices.h"
#include "ui/inputprompts.h"
#include "ui/progressbar.h"
#include "ui/uitestsupport.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

using namespace vb;
using vb::test::whenModalOpens;

namespace {

class WidgetServices : public ::testing::Test {
protected:
    // Makes sure an application object exists before any dialog opens; the services member is
    // already built when this body runs.
    WidgetServices() { test::application(); }
    QtUiServices services;
};

TEST_F(WidgetServices, QuestionIsAHungarianYesNoBox)
{
    // Runs once per answer, re-arming the callback each time, so both the Yes and the No result
    // are checked.
    for (bool yes : {true, false}) {
        QString title;
        QStringList buttons;
        whenModalOpens([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_TRUE(box);
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            // Clicking the button closes the box, which ends exec() inside question().
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(services.question("Valóban törölni akarja?", "Megerősítés"), yes);
        EXPECT_EQ(title, "Megerősítés");
        EXPECT_TRUE(buttons.contains("Igen") && buttons.contains("Nem"));
    }
}

TEST_F(WidgetServices, PromptsAndProgressAreTheProgramsOwn)
{
    whenModalOpens([&](QWidget *w) {
        auto *dlg = qobject_cast<Tfrm_INPUTMONTH *>(w);
        ASSERT_TRUE(dlg);
        // With the range 9 to 12, index 1 is the second month offered, so the expected month is
        // 10.
        dlg->cb_HONAP->setCurrentIndex(1);
        dlg->findChild<QPushButton *>("btn_OK")->click();
    });
    int month = 0;
    EXPECT_TRUE(services.inputMonth(month, 9, 12));
    EXPECT_EQ(month, 10);

    auto progress = services.beginProgress("Adatszolgáltatás", 4);
    auto *window = dynamic_cast<ProgressWindow *>(progress.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->form()->windowTitle(), "Adatszolgáltatás");
    // A freshly begun progress window is not cancelled.
    EXPECT_FALSE(progress->cancelled());
}

} // namespace
