#pragma once
// Shared by the window tests: one application object for the test program, and the scripted
// user installed per test with its surprises reported as test failures.

#include "platform/core/scripteduiservices.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vb::test {

inline QApplication &application()
{
    static int argc = 1;
    static char name[] = "vb_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

class ScriptedUser : public ::testing::Test {
protected:
    // Before any widget member of a derived fixture is made.
    ScriptedUser() { application(); }

    void SetUp() override
    {
        application();
        user.setFailureHandler([](const QString &what) { ADD_FAILURE() << what.toStdString(); });
        scope = std::make_unique<UiServicesScope>(user);
    }
    void TearDown() override
    {
        EXPECT_EQ(user.pendingAnswers(), 0) << "answers queued but never asked for";
        scope.reset();
    }

    ScriptedUiServices user;
    std::unique_ptr<UiServicesScope> scope;
};

// Runs `act` on the modal window once it is open (a modal exec() does not return to the test).
inline void whenModalOpens(std::function<void(QWidget *)> act)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, tries, poll] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            act(w);
            return;
        }
        if (++*tries < 200)
            QTimer::singleShot(5, *poll);
        else
            ADD_FAILURE() << "no modal window opened";
    };
    QTimer::singleShot(0, *poll);
}

} // namespace vb::test
