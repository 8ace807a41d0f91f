#include "platform/db/events.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/fbapi.h"

#include <ibase.h>

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace vb::db {

using namespace Firebird;

namespace {

// EPB: version byte, then per name its length, the name and a 4-byte little-endian count.
QByteArray eventBlock(const QStringList &names)
{
    QByteArray b;
    b += char(1); // EPB version 1
    for (const QString &n : names) {
        const QByteArray name = n.toUtf8();
        b += char(name.size());
        b += name;
        b += QByteArray(4, '\0');
    }
    return b;
}

std::vector<uint32_t> countsOf(const QByteArray &b)
{
    std::vector<uint32_t> r;
    int i = 1;
    while (i < b.size()) {
        const int len = uchar(b[i]);
        i += 1 + len;
        if (i + 4 > b.size())
            break;
        r.push_back(uint32_t(uchar(b[i])) | uint32_t(uchar(b[i + 1])) << 8 | uint32_t(uchar(b[i + 2])) << 16 |
                    uint32_t(uchar(b[i + 3])) << 24);
        i += 4;
    }
    return r;
}

} // namespace

// What the engine's thread may reach: the alerter only through the owner thread's event loop,
// and never after the alerter has gone.
struct EventAlerter::Shared : public IEventCallbackImpl<EventAlerter::Shared, CheckStatusWrapper> {
    std::mutex mutex;
    QPointer<EventAlerter> target;   // read on the owner thread only
    QObject *context = nullptr;      // cleared under the mutex when the alerter goes
    std::atomic<int> refs{1};        // the alerter's own, plus the engine's while it holds it
    IEvents *events = nullptr;

    void addRef() override { ++refs; }
    int release() override
    {
        const int r = --refs;
        if (r == 0)
            delete this;
        return r;
    }

    void eventCallbackFunction(unsigned length, const unsigned char *data) override
    {
        // No counts means the request was cancelled or its link is gone: nothing to hand on,
        // and queueing again would only repeat that.
        if (length == 0 || !data)
            return;
        const QByteArray copy(reinterpret_cast<const char *>(data), int(length));
        std::lock_guard lock(mutex);
        if (!context)
            return;
        QPointer<EventAlerter> t = target;
        QMetaObject::invokeMethod(
            context, [t, copy] { if (t) t->deliver(copy); }, Qt::QueuedConnection);
    }
};

EventAlerter::EventAlerter(Connection &connection, QStringList names, QObject *parent)
    : QObject(parent), connection_(connection), names_(std::move(names))
{
    if (names_.isEmpty() || names_.size() > 15)
        throw DbError(QStringLiteral("Egy figyelő 1-15 eseményt figyelhet."));
}

EventAlerter::~EventAlerter() { unregisterEvents(); }

bool EventAlerter::registered() const { return shared_ != nullptr; }

void EventAlerter::registerEvents()
{
    if (shared_)
        return;
    shared_ = new Shared;
    shared_->target = this;
    shared_->context = this;
    buffer_ = eventBlock(names_);
    initialised_ = false;
    queue();
}

void EventAlerter::queue()
{
    fb::Status st;
    if (shared_->events)
        shared_->events->release();
    shared_->events = connection_.handle()->queEvents(st(), shared_, unsigned(buffer_.size()),
                                                      reinterpret_cast<const unsigned char *>(buffer_.constData()));
    fb::check(st());
}

void EventAlerter::unregisterEvents()
{
    if (!shared_)
        return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->context = nullptr;
    }
    if (shared_->events) {
        fb::Status st;
        if (connection_.connected())
            shared_->events->cancel(st());
        else
            shared_->events->release();
        shared_->events = nullptr;
    }
    // The engine drops its own reference when it is done with the callback.
    shared_->release();
    shared_ = nullptr;
}

void EventAlerter::deliver(const QByteArray &counts)
{
    if (!shared_)
        return;
    const auto before = countsOf(buffer_);
    const auto after = countsOf(counts);
    buffer_ = counts;
    // The first delivery after registering only tells the current counts.
    const bool first = !initialised_;
    initialised_ = true;
    try {
        queue();
    } catch (const DbError &) {
        // The attachment is gone; no more events will come.
    }
    if (first)
        return;
    for (size_t i = 0; i < after.size() && i < before.size() && int(i) < names_.size(); ++i)
        if (after[i] > before[i])
            emit eventFired(names_[int(i)], int(after[i] - before[i]));
}

} // namespace vb::db
