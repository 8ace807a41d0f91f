/*
 * Exercises ScriptedUiServices with gtest: answers taken in order, what gets recorded, the failure
 * routes, and scripted cancels inside a progress loop.
 */
#include "platform/core/scripteduiservices.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(ScriptedUiServices, AnswersInOrderAndRecordsWhatWasAsked)
{
    ScriptedUiServices user;
    // Routes uiServices() to this user until the scope ends, then restores the previous services.
    UiServicesScope scope(user);
    user.answerYes().answerMonth(10).cancel(UiRequestKind::InputText).answerFile(UiRequestKind::Folder, "/tmp/ki");

    // The default caption "Figyelem" is recorded without using up an answer, which is why asked()
    // ends up with five entries.
    uiServices().warning("Nincs adat.");
    EXPECT_TRUE(uiServices().question("Folytatja?"));
    int month = 3;
    EXPECT_TRUE(uiServices().inputMonth(month, 9, 12));
    EXPECT_EQ(month, 10);
    QString text = "régi";
    EXPECT_FALSE(uiServices().inputText("Név", "Adja meg a nevet", text));
    EXPECT_EQ(text, "régi");
    EXPECT_EQ(uiServices().chooseFolder("Célmappa", "/tmp"), std::optional<QString>("/tmp/ki"));

    ASSERT_EQ(user.asked().size(), 5);
    EXPECT_EQ(user.asked()[0].caption, "Figyelem");
    EXPECT_EQ(user.asked()[1].caption, "Megerősítés");
    EXPECT_EQ(user.asked()[2].arguments, (QVariantList{3, 9, 12}));
    EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST(ScriptedUiServices, AQuestionNobodyExpectedFailsTheTest)
{
    ScriptedUiServices user;
    EXPECT_THROW(user.question("Törli?", "Megerősítés"), UnexpectedUiRequest);

    user.answerMonth(5);
    // The month answer does not match a question, so it stays queued and is taken by the
    // inputMonth below, where 5 falls outside 9 to 12.
    EXPECT_THROW(user.question("Törli?", "Megerősítés"), UnexpectedUiRequest); // wrong kind
    int month = 1;
    EXPECT_THROW(user.inputMonth(month, 9, 12), UnexpectedUiRequest);        // not offered
    EXPECT_EQ(month, 1);

    QStringList failures;
    user.setFailureHandler([&](const QString &what) { failures << what; });
    // The queue is empty by now, so the handler receives the failure and the question returns No.
    EXPECT_FALSE(user.question("Törli?", "Megerősítés"));
    EXPECT_EQ(failures.size(), 1);
}

TEST(ScriptedUiServices, ProgressCancelIsConfirmedAndNoGoesOn)
{
    ScriptedUiServices user;
    // The press at step 1 is answered No and the loop goes on. The press at step 3 is answered
    // Yes, so the loop stops after three items.
    user.pressCancelAtStep(1).answerNo().pressCancelAtStep(3).answerYes();
    int done = 0;
    {
        auto progress = user.beginProgress("Adatszolgáltatás", 10);
        for (int i = 0; i < 10; ++i) {
            if (progress->cancelled())
                break;
            ++done;
            progress->step();
        }
    }
    EXPECT_EQ(done, 3);
    EXPECT_EQ(user.texts(UiRequestKind::Question), (QStringList{"Megszakítja?", "Megszakítja?"}));
    ASSERT_EQ(user.progresses().size(), 1);
    EXPECT_TRUE(user.progresses()[0].closed);
    EXPECT_EQ(user.progresses()[0].steps, 3);
}

TEST(ScriptedUiServices, NothingInstalledIsAnError)
{
    // Earlier tests' scopes have restored the null pointer, so nothing is installed here.
    EXPECT_THROW(uiServices(), std::logic_error);
}
