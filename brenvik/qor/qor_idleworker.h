#pragma once
// Work the user-interface thread does when it has nothing else to do: each task not before its
// due time, and no more per idle moment than the working-time budget allows (a task already
// started is never interrupted, so at least one due task runs per moment).

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <vector>

namespace brenvik {

class TqorIdleWorker {
public:
    using TAction = std::function<void()>;
    using TClock = std::function<QDateTime()>;

    struct TTask {
        TAction Action;
        QDateTime ExecuteAfter;
    };

    static constexpr quint32 DefaultWorkingTime = 50;
    static constexpr quint32 MinimumWorkingTime = 20;

    // The clock gives "now"; the default is the system clock.
    explicit TqorIdleWorker(TClock clock = {});
    // The process-wide worker of the user-interface thread.
    static TqorIdleWorker &Default();

    void Execute(TAction action);
    void Execute(TAction action, std::chrono::milliseconds delay);
    void Execute(TAction action, quint32 delayMs);
    void Execute(TAction action, const QDateTime &executeAfter);

    quint32 WorkingTime() const { return FWorkingTime; }
    // Values below MinimumWorkingTime are ignored.
    void SetWorkingTime(quint32 ms);

    bool IsEmpty() const { return FTasks.empty(); }
    // Due time of the earliest task; invalid when the queue is empty.
    QDateTime NextDue() const;
    QDateTime Now() const { return FClock(); }

    // One idle moment. A task's exception leaves at once: that task is already out of the
    // queue, the others stay.
    void RunDueTasks();

private:
    void Sort();

    TClock FClock;
    std::vector<TTask> FTasks; // latest first, so the earliest is at the back
    quint32 FWorkingTime = DefaultWorkingTime;
};

// Turns the idle moments of this thread's event loop (the loop has handled its pending events
// and is about to wait) into RunDueTasks of a worker, and wakes the loop when the next task
// falls due. A task's exception is handed to OnException, never through the event loop.
class TqorIdleBroker : public QObject {
    Q_OBJECT
public:
    explicit TqorIdleBroker(TqorIdleWorker &worker, QObject *parent = nullptr);
    std::function<void(std::exception_ptr)> OnException;

private:
    void Idle();
    void Run();

    TqorIdleWorker &FWorker;
    QTimer FTimer;
};

} // namespace brenvik
