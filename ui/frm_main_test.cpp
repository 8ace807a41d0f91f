// The order at the end of a run for an update, with a fake updater.

#include "ui/frm_main.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(ExitForUpdate, EndsOnlyAfterTheUpdaterStartedAndPassedItsCheck)
{
    struct Case {
        const char *name;
        bool installed;      // an updater is there to start
        bool passesCheck;
        QStringList steps;
    };
    const Case cases[] = {
        {"started", true, true, {"check", "start", "exit"}},
        {"refused by its check", true, false, {"check"}},
        {"none downloaded", false, true, {}},
    };
    for (const Case &c : cases) {
        QStringList steps;
        std::function<bool()> updater;
        if (c.installed)
            updater = [&] {
                steps << "check";
                if (!c.passesCheck)
                    return false;
                steps << "start";
                return true;
            };
        const bool ended = ExitForUpdate(updater, [&] { steps << "exit"; });
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(ended, c.steps.contains("exit")) << c.name;
    }
}
