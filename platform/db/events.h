#pragma once
// Database events (POST_EVENT in PSQL) delivered to the thread that owns the alerter, as the
// Qt signal eventFired, with the number of times the event was posted since the last delivery.
// The engine calls back on a thread of its own; the alerter hands each delivery over through
// the owner thread's event loop, so slots may touch widgets.
//
//   vb::db::EventAlerter alerter(db, {"CEG_VALTOZOTT"});
//   QObject::connect(&alerter, &vb::db::EventAlerter::eventFired, [](const QString &name, int count) { ... });
//   alerter.registerEvents();
//
// Events are posted when the posting transaction commits. At most 15 names per alerter.

#include <QObject>
#include <QStringList>

#include <memory>

namespace vb::db {

class Connection;

class EventAlerter : public QObject {
    Q_OBJECT
public:
    EventAlerter(Connection &connection, QStringList names, QObject *parent = nullptr);
    ~EventAlerter() override;

    void registerEvents();
    void unregisterEvents();
    bool registered() const;

signals:
    void eventFired(const QString &name, int count);

private:
    void deliver(const QByteArray &counts);
    void queue();

    struct Shared;
    Connection &connection_;
    QStringList names_;
    Shared *shared_ = nullptr;
    QByteArray buffer_;   // the event parameter block with the counts last seen
    bool initialised_ = false;
};

} // namespace vb::db
