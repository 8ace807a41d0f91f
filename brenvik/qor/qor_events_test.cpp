/*
 * Tests TEvent by attaching the same method more than once, switching an event off, detaching
 * through QObject destruction with free notification on and off, letting a procedure detach
 * itself, counting OnChanged reports and attaching from several threads. TReceiver is a QObject
 * target and TPlain a plain one, so both ways Make builds a method handler are used.
 */
#include "brenvik/qor/qor_events.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brenvik;

namespace {

// Being derived from QObject, its handlers get Component set, so the event can watch it for
// destruction.
class TReceiver : public QObject {
    Q_OBJECT
public:
    void OnZoom(int percent) { FCalls.push_back(percent); }
    std::vector<int> FCalls;
};

struct TPlain {
    void OnZoom(int percent) { FSum += percent; }
    int FSum = 0;
};

} // namespace

TEST(QorEvents, SameHandlerTwiceIsCalledTwice)
{
    TEvent<int> ev;
    TReceiver r;
    ev.Add(&r, &TReceiver::OnZoom);
    ev.Add(&r, &TReceiver::OnZoom);
    ev.Invoke(5);
    EXPECT_EQ(r.FCalls, (std::vector<int>{5, 5}));
    // Remove detaches one copy of an equal handler and leaves the other, so Count drops from 2 to
    // 1 and Exists stays true.
    ev.Remove(&r, &TReceiver::OnZoom);
    EXPECT_EQ(ev.Count(), 1);
    EXPECT_TRUE(ev.Exists(&r, &TReceiver::OnZoom));
    ev.Invoke(6);
    EXPECT_EQ(r.FCalls.back(), 6);
    EXPECT_EQ(r.FCalls.size(), 3u);
}

TEST(QorEvents, DisabledEventKeepsButDoesNotCallItsHandlers)
{
    TEvent<int> ev;
    TPlain p;
    ev.Add(&p, &TPlain::OnZoom);
    ev.SetEnabled(false);
    EXPECT_FALSE(ev.IsEmpty());
    EXPECT_FALSE(ev.CanInvoke());
    ev.Invoke(1);
    EXPECT_EQ(p.FSum, 0);
    ev.SetEnabled(true);
    ev.Invoke(1);
    EXPECT_EQ(p.FSum, 1);
    // RemoveAll detaches every handler whose target is p, whatever its method.
    ev.RemoveAll(&p);
    EXPECT_TRUE(ev.IsEmpty());
}

TEST(QorEvents, DestroyedComponentIsDetachedWhileFreeNotificationIsOn)
{
    TEvent<int> ev;
    auto *r = new TReceiver;
    ev.Add(r, &TReceiver::OnZoom);
    // Deleting the QObject detaches its handler with no explicit Remove.
    delete r;
    EXPECT_TRUE(ev.IsEmpty());

    TEvent<int> off;
    off.SetUseFreeNotification(false);
    auto *s = new TReceiver;
    off.Add(s, &TReceiver::OnZoom);
    // With free notification off nothing watches s, so its handler is still counted after the
    // delete.
    delete s;
    EXPECT_EQ(off.Count(), 1);

    // Switched on again, it watches the targets attached meanwhile.
    TEvent<int> later;
    later.SetUseFreeNotification(false);
    auto *t = new TReceiver;
    later.Add(t, &TReceiver::OnZoom);
    later.SetUseFreeNotification(true);
    delete t;
    EXPECT_TRUE(later.IsEmpty());
}

TEST(QorEvents, HandlerDetachingItselfRunsThisRoundOnly)
{
    TEvent<int> ev;
    int calls = 0;
    auto self = std::make_shared<TEvent<int>::TProcedure>();
    // Weak rather than shared, because a shared_ptr captured in the lambda stored inside the
    // procedure would keep the procedure alive by itself.
    std::weak_ptr<TEvent<int>::TProcedure> alive = self;
    *self = [&ev, &calls, alive](int) {
        ++calls;
        // The removal only affects later calls. The snapshot being iterated still holds the
        // handler, so the procedure runs to its end even after the event has let go of it.
        ev.Remove(alive.lock());
    };
    ev.Add(self);
    self.reset(); // the event keeps an attached procedure alive
    ASSERT_FALSE(alive.expired());
    ev.Invoke(0);
    ev.Invoke(0);
    // The second Invoke finds the event empty, so the count stays at 1.
    EXPECT_EQ(calls, 1);
}

TEST(QorEvents, NilHandlerChangesNothingAndChangesAreReported)
{
    TEvent<int> ev;
    int changes = 0;
    ev.OnChanged = [&](TEventBase &) { ++changes; };
    // Add ignores a null target or an empty procedure pointer before any change is reported.
    ev.Add(static_cast<TPlain *>(nullptr), &TPlain::OnZoom);
    ev.Add(std::shared_ptr<TEvent<int>::TProcedure>());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(ev.IsEmpty());
    TPlain p;
    ev.Add(&p, &TPlain::OnZoom);
    ev.Add(&p, &TPlain::OnZoom);
    ev.Clear();
    // Two attaches, plus Clear reporting each of the two handlers it removes, make four.
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(ev.IsEmpty());
}

TEST(QorEvents, AttachingFromSeveralThreads)
{
    TEvent<int> ev;
    std::vector<TPlain> targets(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread attaches its own 100 targets, from t*100 to t*100+99, and writes the enabled
        // flag too, so Add and SetEnabled on one event overlap.
        threads.emplace_back([&, t] {
            for (int i = t * 100; i < (t + 1) * 100; ++i) {
                ev.Add(&targets[i], &TPlain::OnZoom);
                if (i % 2)
                    ev.SetEnabled(true);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    // No attach is lost: 4 threads times 100 handlers.
    EXPECT_EQ(ev.Count(), 400);
    ev.Invoke(1);
    for (const TPlain &p : targets)
        EXPECT_EQ(p.FSum, 1);
}

#include "qor_events_test.moc"
