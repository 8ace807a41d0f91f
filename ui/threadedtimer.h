#pragma once
// A timer whose waiting runs on a thread of its own, so a busy event loop does not stretch the
// interval; OnTimer is always delivered on the thread that made the timer. Enabling restarts the
// full interval, which is what the search field's typing delay needs.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vb {

class TThreadedTimer : public QObject {
    Q_OBJECT
public:
    explicit TThreadedTimer(QObject *parent = nullptr);
    ~TThreadedTimer() override;

    int Interval() const { return interval_; }
    // Switches the timer off, stores the value and restores the previous enabled state.
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    // On (only with an interval above 0, or AllowZero): the wait starts again from its beginning.
    void setEnabled(bool on);
    bool AllowZero() const { return allowZero_; }
    void setAllowZero(bool on) { allowZero_ = on; }

    std::function<void()> OnTimer;

private:
    void run();
    void fire();

    std::mutex m_;
    std::condition_variable wake_;
    std::thread thread_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool allowZero_ = false;
    bool terminated_ = false;
    unsigned generation_ = 0;
};

} // namespace vb
