/*
 * Tests the progress windows against a second top-level window, "other": that window is disabled
 * while a progress window is up and enabled again on every way out, including a loop that throws.
 * They also cover the cancel-confirmation protocol, the simple window's lock, its height and
 * clamping, the overlay's activation, and the darkening helper.
 */
#include "ui/progressbar.h"
#include "ui/gradbtn.h"
#include "ui/threadprogress.h"
#include "ui/uitestsupport.h"

#include <QLabel>
#include <QProgressBar>

#include <stdexcept>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// other is shown in SetUp, so there is a visible, enabled window for the progress windows to
// disable.
class ProgressWindows : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        other.setWindowTitle("Dolgozók");
        other.show();
    }
    QWidget other;
};

TEST_F(ProgressWindows, CancelAnsweredNoGoesOnAndPressingAgainAsksAgain)
{
    // Queued answers: the first confirmation gets No, the second Yes.
    user.answerNo().answerYes();
    int done = 0;
    {
        ProgressWindow progress("10M29-es adatszolgáltatás", 10);
        Tfrm_PROGRESSBAR *form = progress.form();
        EXPECT_EQ(form->pbProgressBar1->maximum(), 10);
        EXPECT_FALSE(other.isEnabled());
        // The click at i = 2 is answered No, so the loop goes on. The click at i = 5 is answered
        // Yes and breaks before that step, leaving 5 steps done, the label at "Dolgozó 5" and the
        // bar at 5.
        for (int i = 0; i < 10; ++i) {
            if (i == 2 || i == 5)
                form->GradBtn1->click();
            if (progress.cancelled())
                break;
            if (i == 2) {
                EXPECT_FALSE(form->Cancel);
            }
            progress.setText(QStringLiteral("Dolgozó %1").arg(i + 1));
            ++done;
            progress.step();
        }
        EXPECT_EQ(form->Label1->text(), "Dolgozó 5");
        EXPECT_EQ(form->pbProgressBar1->value(), 5);
    }
    EXPECT_EQ(done, 5);
    EXPECT_EQ(user.texts(UiRequestKind::Question), (QStringList{"Megszakítja?", "Megszakítja?"}));
    EXPECT_EQ(user.asked().first().caption, "Megerősítés");
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(ProgressWindows, CloseBoxDoesNothingWhileTheLoopRuns)
{
    Tfrm_PROGRESSBAR form;
    form.show();
    // The close box is refused because showEvent cleared mayClose_.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(other.isEnabled());
    form.CloseProgress();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(ProgressWindows, ALoopThatFailsGivesTheWindowsBack)
{
    // This window is disabled before the loop starts, so the progress window does not record it
    // and must not enable it.
    QWidget alreadyDisabled;
    alreadyDisabled.setEnabled(false);
    alreadyDisabled.show();
    auto loop = [&] {
        // Held in a unique_ptr so the ProgressWindow destructor runs while the exception unwinds.
        auto progress = std::make_unique<ProgressWindow>("Bérszámfejtés", 3);
        EXPECT_FALSE(other.isEnabled());
        progress->step();
        throw std::runtime_error("lock conflict on no wait transaction");
    };
    EXPECT_THROW(loop(), std::runtime_error);
    EXPECT_TRUE(other.isEnabled());
    // A window disabled by someone else stays as it was.
    EXPECT_FALSE(alreadyDisabled.isEnabled());
}

// Walks the simple window's interface: button visibility and height, the lock, the cancel
// callback, clamping, and Hide.
TEST_F(ProgressWindows, SimpleProgressLockedRefusesToCloseAndHideGivesBack)
{
    Tfrm_SIMPLEPROGRESSBAR form;
    EXPECT_FALSE(form.GetShowCancel());
    EXPECT_EQ(form.height(), 100);
    form.SetShowCancel(true);
    EXPECT_EQ(form.height(), 128);
    QObject *cancelSender = nullptr;
    form.SetOnCancel([&](QObject *sender) { cancelSender = sender; });
    form.Show();
    EXPECT_FALSE(other.isEnabled());
    form.SetLocked(true);
    EXPECT_FALSE(form.btn_CANCEL->isEnabled());
    EXPECT_FALSE(form.close());
    form.SetLocked(false);
    form.btn_CANCEL->click();
    EXPECT_EQ(cancelSender, form.btn_CANCEL);
    form.SetPosition(140);
    EXPECT_EQ(form.pb_PROGRESS->value(), 100);
    form.Hide();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(ProgressWindows, OverlayDarkensAndOnlyActsOnAChange)
{
    TThreadProgress overlay;
    overlay.SetActivated(true); // no window to cover: nothing
    EXPECT_FALSE(overlay.Activated());

    other.resize(300, 200);
    overlay.setFadedControl(&other);
    overlay.SetActivated(true);
    ASSERT_TRUE(overlay.overlay());
    QWidget *panel = overlay.overlay();
    EXPECT_EQ(panel->geometry(), other.rect());
    EXPECT_TRUE(overlay.marquee()->Active());
    EXPECT_EQ(overlay.marquee()->width(), 200);
    // Activating an already active overlay keeps the same panel; deactivating removes it.
    overlay.SetActivated(true);
    EXPECT_EQ(overlay.overlay(), panel);
    overlay.SetActivated(false);
    EXPECT_FALSE(overlay.overlay());

    QImage white(2, 1, QImage::Format_RGB888);
    white.fill(QColor(255, 100, 0));
    // Each channel is scaled by 204/255: 255 becomes 204, 100 becomes 80 and 0 stays 0.
    const QImage dark = darkened(white, 204);
    EXPECT_EQ(dark.pixelColor(0, 0), QColor(204, 80, 0));
}

} // namespace
