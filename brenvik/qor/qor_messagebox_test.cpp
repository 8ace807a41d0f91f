/*
 * Tests drive the message boxes through the scripted presenter, which records every request as
 * shown and answers from its queue, so no window is needed. They check the title each type
 * chooses, the fixed button order, how Confirm maps answers to true or false, and how the check
 * box's state travels in and out through the changing procedure. Each test that shows a box
 * creates the presenter first, because the presenter installs itself only while it lives. The
 * bit-set test shows no box and so needs no presenter.
 */
#include "brenvik/qor/qor_messagebox.h"

#include <gtest/gtest.h>

using namespace brenvik;

TEST(QorMessageBox, TitlesButtonsAndAnswers)
{
    // The presenter is created before any box is shown. Its answer queue is empty, so a box gets
    // its first button and the Error box returns OK's result of 1.
    TqorScriptedMessages messages;
    EXPECT_EQ(CreateMessageBox()->Error("baj"), 1);
    ASSERT_EQ(messages.Asked.size(), 1);
    EXPECT_EQ(messages.Asked[0].Title, "Hiba");
    EXPECT_EQ(messages.Asked[0].OrderedButtons(), QList<TqorDialogButton>{TqorDialogButton::cbOK});
    EXPECT_EQ(DialogButtonCaption(TqorDialogButton::cbOK), "Ok");

    CreateMessageBox()->Warning("w");
    CreateMessageBox()->Information("i");
    EXPECT_EQ(messages.Asked[1].Title, "Figyelem");
    EXPECT_EQ(messages.Asked[2].Title, QStringLiteral("Információ"));

    // Three answers are queued for the three confirmations: Yes (6), No (7), and mrClose (8), the
    // result of Esc. Confirm is true only for 6.
    messages.Answers << mrYes << 7 << mrClose;
    EXPECT_TRUE(CreateMessageBox()->Confirm("k?"));
    EXPECT_FALSE(CreateMessageBox()->Confirm("k?"));
    EXPECT_FALSE(CreateMessageBox()->Confirm("k?")); // Esc
    // Ask shows a confirmation, so it gets the confirmation title and Yes as its default button.
    EXPECT_EQ(messages.Asked[3].Title, QStringLiteral("Megerősítés"));
    EXPECT_EQ(messages.Asked[3].DefaultButton, TqorDialogButton::cbYes);

    // Buttons come in the fixed order whatever order they were given in.
    CreateMessageBox()->Buttons(ButtonSet({TqorDialogButton::cbCancel, TqorDialogButton::cbNo, TqorDialogButton::cbYes})).Show("x");
    EXPECT_EQ(messages.Asked.last().OrderedButtons(),
              (QList<TqorDialogButton>{TqorDialogButton::cbYes, TqorDialogButton::cbNo, TqorDialogButton::cbCancel}));
    // A title that was set explicitly is kept even when the type given to Show replaces the box's
    // type.
    CreateMessageBox()->Title("Saját").Show("x", TqorMessageType::mtError);
    EXPECT_EQ(messages.Asked.last().Title, QStringLiteral("Saját"));
}

// cbClose has ordinal 11 and cbHelp ordinal 12, which a one-byte enumeration's bits cannot hold,
// so the set must be built on its 16-bit integer. The expected value uses the ordinals cbOK 1,
// cbAbort 8, cbClose 11 and cbHelp 12.
TEST(QorMessageBox, EveryButtonFitsTheSet)
{
    // The later buttons' bits lie beyond the one-byte enumeration.
    const TqorDialogButtons set = ButtonSet({TqorDialogButton::cbHelp, TqorDialogButton::cbAbort, TqorDialogButton::cbOK, TqorDialogButton::cbClose});
    TqorMessageRequest r;
    r.Buttons = set;
    // OrderedButtons follows the enumeration's order, not the order in which the buttons were
    // given to ButtonSet.
    EXPECT_EQ(r.OrderedButtons(), (QList<TqorDialogButton>{TqorDialogButton::cbOK, TqorDialogButton::cbAbort, TqorDialogButton::cbClose,
                                                           TqorDialogButton::cbHelp}));
    EXPECT_FALSE(HasButton(set, TqorDialogButton::cbRetry));
    EXPECT_EQ(set.toInt(), (1u << 1) | (1u << 8) | (1u << 11) | (1u << 12));
}

TEST(QorMessageBox, ExpanderCheckBoxAndWidthReachTheUser)
{
    TqorScriptedMessages messages;
    QList<bool> asked;
    bool refuse = false;
    // Records each state the check box is asked to take, and refuses the change while refuse is
    // set.
    const auto changing = [&](bool checked, bool &accept) {
        asked << checked;
        accept = !refuse;
    };
    // Each call builds a new box with the same expander, check box, width and alignment.
    const auto box = [&] {
        auto b = CreateMessageBox();
        b->Expand("Részletek", "A teljes hibaszöveg").Verification("Ne kérdezze többet", changing).MaxWidth(300).ButtonAlignment(TqorButtonAlignment::baRight);
        return b;
    };

    // The user ticks the box: the procedure is asked and the state comes back.
    bool verified = false;
    // One click to checked and one Yes answer are queued; the next box that has a check box uses
    // up the click.
    messages.Checks << true;
    messages.Answers << mrYes;
    EXPECT_TRUE(box()->Confirm("Folytatja?", verified));
    EXPECT_TRUE(verified);
    EXPECT_EQ(asked, QList<bool>{true});
    const TqorMessageRequest &shown = messages.Asked.last();
    EXPECT_TRUE(shown.HasExpander());
    EXPECT_EQ(shown.ExpandedText, "A teljes hibaszöveg");
    EXPECT_EQ(shown.VerificationCaption, "Ne kérdezze többet");
    // Asked keeps the request as it was shown, so its Verified is the false that was handed in,
    // while the clicked state comes back through verified.
    EXPECT_FALSE(shown.Verified); // as it was shown, before the click
    EXPECT_EQ(shown.MaxWidth, 300);
    EXPECT_EQ(shown.ButtonAlignment, TqorButtonAlignment::baRight);

    // A refusing procedure keeps the state; without a click the state handed in stays.
    refuse = true;
    // The click to false reaches the procedure, which refuses it, so verified stays true. The
    // answer queue is empty, so Warning returns the first button, OK's 1.
    messages.Checks << false;
    EXPECT_EQ(box()->Warning("w", verified), 1);
    EXPECT_TRUE(verified);
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    refuse = false;
    // Checks is empty now, so the procedure is not asked and the true that was handed in comes
    // back.
    EXPECT_EQ(box()->Error("e", verified), 1);
    EXPECT_TRUE(verified);
    EXPECT_EQ(asked.size(), 2);

    // An expander needs both caption and text; no caption, no check box and no click.
    messages.Checks << true;
    bool untouched = false;
    CreateMessageBox()->Expand("Részletek", QString()).Show("x", untouched);
    EXPECT_FALSE(messages.Asked.last().HasExpander());
    EXPECT_FALSE(messages.Asked.last().HasVerification());
    EXPECT_FALSE(untouched);
    EXPECT_EQ(messages.Checks.size(), 1);
}
