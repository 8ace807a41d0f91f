/*
 * Tests TqorIdleWorker with a settable fake clock, so due times are checked without waiting.
 * TqorIdleBroker is tested on a real QCoreApplication loop with the system clock.
 */
#include "brenvik/qor/qor_idleworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace brenvik;

namespace {

struct IdleWorkerFixture : ::testing::Test {
    QDateTime FNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    // The clock lambda reads FNow, so a test moves time by assigning to it.
    TqorIdleWorker FWorker{[this] { return FNow; }};
    std::vector<char> FRan;
};

} // namespace

TEST_F(IdleWorkerFixture, QuickDueTasksRunInOneIdleMoment)
{
    for (char c : {'A', 'B', 'C'})
        FWorker.Execute([this, c] { FRan.push_back(c); });
    FWorker.RunDueTasks();
    // Sorted before comparing, because tasks with the same due time run in no fixed order.
    std::sort(FRan.begin(), FRan.end());
    EXPECT_EQ(FRan, (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_TRUE(FWorker.IsEmpty());
}

TEST_F(IdleWorkerFixture, ADelayedTaskWaitsForItsTime)
{
    FWorker.Execute([this] { FRan.push_back('D'); }, 300u);
    FWorker.Execute([this] { FRan.push_back('E'); }, std::chrono::milliseconds(500));
    // At 299 ms nothing is due. At 300 ms D is due, while E, due at 500 ms, stays 200 ms ahead.
    FNow = FNow.addMSecs(299);
    FWorker.RunDueTasks();
    EXPECT_TRUE(FRan.empty());
    FNow = FNow.addMSecs(1);
    FWorker.RunDueTasks();
    EXPECT_EQ(FRan, std::vector<char>{'D'});
    EXPECT_EQ(FWorker.NextDue(), FNow.addMSecs(200));
}

TEST_F(IdleWorkerFixture, TheBudgetIsCheckedBeforeEachTask)
{
    EXPECT_EQ(FWorker.WorkingTime(), 50u);
    // 10 is below MinimumWorkingTime of 20, so the budget stays at 50.
    FWorker.SetWorkingTime(10);
    EXPECT_EQ(FWorker.WorkingTime(), 50u);
    // The first task is quick, so the second starts well inside the budget even on a busy
    // machine; the second alone outlasts the budget, so the loop stops after it.
    for (char c : {'1', '2', '3'}) {
        FWorker.Execute([this, c] {
            FRan.push_back(c);
            if (c != '1')
                QThread::msleep(60);
        });
    }
    FWorker.RunDueTasks();
    // Task 2 sleeps 60 ms, past the 50 ms budget, so task 3 waits for the next RunDueTasks.
    EXPECT_EQ(FRan.size(), 2u);
    FWorker.RunDueTasks();
    EXPECT_EQ(FRan.size(), 3u);
}

TEST_F(IdleWorkerFixture, AFailingTaskIsNotRunAgain)
{
    int failures = 0;
    FWorker.Execute([&] {
        ++failures;
        throw std::runtime_error("task failed");
    });
    FWorker.Execute([this] { FRan.push_back('N'); }, FNow.addMSecs(1));
    // The exception leaves RunDueTasks after the failing task has been removed; N, due 1 ms later,
    // is still queued.
    EXPECT_THROW(FWorker.RunDueTasks(), std::runtime_error);
    FNow = FNow.addMSecs(1);
    FWorker.RunDueTasks();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(FRan, std::vector<char>{'N'});
}

TEST(IdleBroker, RunsTasksOnTheEventLoopWhenDue)
{
    int argc = 1;
    char name[] = "idle";
    char *argv[] = {name, nullptr};
    // The application must exist before the broker, because the broker's constructor looks up this
    // thread's event dispatcher.
    QCoreApplication app(argc, argv);
    TqorIdleWorker worker;
    TqorIdleBroker broker(worker);
    std::exception_ptr failure;
    broker.OnException = [&](std::exception_ptr e) { failure = e; };

    QElapsedTimer clock;
    clock.start();
    qint64 ranAt = -1;
    // Due at once and throwing: its exception goes to OnException and the loop keeps running.
    worker.Execute([] { throw std::runtime_error("idle failure"); });
    worker.Execute([&] {
        ranAt = clock.elapsed();
        QCoreApplication::quit();
    }, 40u);
    // A safety timeout ends the test if the broker never runs the task, instead of hanging.
    QTimer::singleShot(20000, &app, &QCoreApplication::quit); // a generous bound: the machine may be busy
    app.exec();
    // The lower bound sits a few ms below the 40 ms delay as slack.
    EXPECT_GE(ranAt, 35); // the due time is kept in whole milliseconds of the wall clock
    EXPECT_LT(ranAt, 20000);
    EXPECT_TRUE(failure);
}
