#include "brenvik/qor/qor_messagebox.h"

#include <gtest/gtest.h>

using namespace brenvik;

TEST(QorMessageBox, TitlesButtonsAndAnswers)
{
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

    messages.Answers << mrYes << 7 << mrClose;
    EXPECT_TRUE(CreateMessageBox()->Confirm("k?"));
    EXPECT_FALSE(CreateMessageBox()->Confirm("k?"));
    EXPECT_FALSE(CreateMessageBox()->Confirm("k?")); // Esc
    EXPECT_EQ(messages.Asked[3].Title, QStringLiteral("Megerősítés"));
    EXPECT_EQ(messages.Asked[3].DefaultButton, TqorDialogButton::cbYes);

    // Buttons come in the fixed order whatever order they were given in.
    CreateMessageBox()->Buttons(ButtonSet({TqorDialogButton::cbCancel, TqorDialogButton::cbNo, TqorDialogButton::cbYes})).Show("x");
    EXPECT_EQ(messages.Asked.last().OrderedButtons(),
              (QList<TqorDialogButton>{TqorDialogButton::cbYes, TqorDialogButton::cbNo, TqorDialogButton::cbCancel}));
    CreateMessageBox()->Title("Saját").Show("x", TqorMessageType::mtError);
    EXPECT_EQ(messages.Asked.last().Title, QStringLiteral("Saját"));
}
