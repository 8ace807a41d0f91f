/*
 * Implements Transaction over the Firebird object interface. TransactionParams describes
 * isolation, record versions, waiting and access mode, and buildTpb turns it into a transaction
 * parameter buffer. start uses that buffer either on a single attachment or, for several
 * connections, through the distributed transaction coordinator. The engine handle lives in Impl
 * and stays null until start or handle is called; commit and rollback null it again, while the
 * retaining forms keep it. Whatever is still active when the object is destroyed is rolled back.
 */
#include "platform/db/transaction.h"

#include "platform/db/connection.h"
#include "platform/db/fbapi.h"

#include <ibase.h>

namespace vb::db {

using namespace Firebird;

TransactionParams TransactionParams::readOnlySnapshot()
{
    TransactionParams p;
    p.isolation = Isolation::Snapshot;
    p.readOnly = true;
    return p;
}

// Names are trimmed and compared in lower case, and empty names are skipped. A later name
// overrides an earlier one, so {"wait", "nowait"} ends with wait false. The error message quotes
// the name as it was given.
TransactionParams TransactionParams::fromNames(const QStringList &names)
{
    TransactionParams p;
    for (const QString &raw : names) {
        const QString n = raw.trimmed().toLower();
        if (n.isEmpty())
            continue;
        if (n == QLatin1String("read_committed")) p.isolation = Isolation::ReadCommitted;
        else if (n == QLatin1String("concurrency")) p.isolation = Isolation::Snapshot;
        else if (n == QLatin1String("consistency")) p.isolation = Isolation::Consistency;
        else if (n == QLatin1String("rec_version")) p.recordVersion = true;
        else if (n == QLatin1String("no_rec_version")) p.recordVersion = false;
        else if (n == QLatin1String("nowait")) p.wait = false;
        else if (n == QLatin1String("wait")) p.wait = true;
        else if (n == QLatin1String("read")) p.readOnly = true;
        else if (n == QLatin1String("write")) p.readOnly = false;
        else if (n.startsWith(QLatin1String("lock_timeout="))) {
            // The 13 characters of "lock_timeout=" are cut off, so "lock_timeout=30" gives 30 and
            // turns waiting on. A non-numeric value gives 0.
            p.wait = true;
            p.lockTimeout = n.mid(13).toInt();
        } else
            throw DbError(QStringLiteral("Ismeretlen tranzakció paraméter: %1").arg(raw));
    }
    return p;
}

namespace {

// The builder goes back to the caller, who must dispose of it. The record version tag is written
// only for read committed, and the lock timeout only when waiting with a positive timeout. Status
// errors from the inserts are checked once, at the end.
IXpbBuilder *buildTpb(const TransactionParams &p)
{
    fb::Status st;
    IXpbBuilder *b = fb::util()->getXpbBuilder(st(), IXpbBuilder::TPB, nullptr, 0);
    fb::check(st());
    switch (p.isolation) {
    case TransactionParams::Isolation::ReadCommitted:
        b->insertTag(st(), isc_tpb_read_committed);
        b->insertTag(st(), p.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    case TransactionParams::Isolation::Snapshot: b->insertTag(st(), isc_tpb_concurrency); break;
    case TransactionParams::Isolation::Consistency: b->insertTag(st(), isc_tpb_consistency); break;
    }
    b->insertTag(st(), p.wait ? isc_tpb_wait : isc_tpb_nowait);
    if (p.wait && p.lockTimeout > 0)
        b->insertInt(st(), isc_tpb_lock_timeout, p.lockTimeout);
    b->insertTag(st(), p.readOnly ? isc_tpb_read : isc_tpb_write);
    fb::check(st());
    return b;
}

} // namespace

struct Transaction::Impl {
    std::vector<Connection *> connections;
    TransactionParams params;
    ITransaction *tr = nullptr;
};

Transaction::Transaction(Connection &connection, TransactionParams params)
    : Transaction(std::vector<Connection *>{&connection}, params)
{
}

// An empty list is refused here, which is what lets connection() take the first element without a
// check. The engine transaction is not started yet.
Transaction::Transaction(std::vector<Connection *> connections, TransactionParams params)
    : d(std::make_unique<Impl>())
{
    if (connections.empty())
        throw DbError(QStringLiteral("A tranzakcióhoz nincs adatbázis kapcsolat."));
    d->connections = std::move(connections);
    d->params = params;
}

Transaction::~Transaction()
{
    // A successful rollback frees the engine's interface itself, so release is called only when
    // the rollback failed.
    if (d->tr) {
        fb::Status st;
        d->tr->rollback(st());
        if (st()->getState() & IStatus::STATE_ERRORS)
            d->tr->release();
    }
}

void Transaction::start()
{
    // Starting twice is an error; handle() calls start only when no handle exists yet.
    if (d->tr)
        throw DbError(QStringLiteral("A tranzakció már aktív."));
    IXpbBuilder *tpb = buildTpb(d->params);
    fb::Status st;
    const unsigned len = tpb->getBufferLength(st());
    const unsigned char *buf = tpb->getBuffer(st());
    // Every connection gets the same parameter buffer. In the coordinated case each add is skipped
    // once the status holds an error. The builder is disposed by start on success, or here
    // otherwise.
    if (d->connections.size() == 1) {
        d->tr = d->connections.front()->handle()->startTransaction(st(), len, buf);
    } else {
        IDtcStart *ds = fb::master()->getDtc()->startBuilder(st());
        for (Connection *c : d->connections)
            if (!(st()->getState() & IStatus::STATE_ERRORS))
                ds->addWithTpb(st(), c->handle(), len, buf);
        if (!(st()->getState() & IStatus::STATE_ERRORS))
            d->tr = ds->start(st()); // start() disposes the builder
        else
            ds->dispose();
    }
    // The buffer is disposed before the status is checked, so it is released whether or not the
    // start failed.
    tpb->dispose();
    fb::check(st());
}

bool Transaction::active() const { return d->tr != nullptr; }

void Transaction::commit()
{
    if (!d->tr)
        return;
    fb::Status st;
    d->tr->commit(st());
    fb::check(st());
    // The handle is cleared only after a successful commit. If check throws, the transaction stays
    // active and the destructor rolls it back.
    d->tr = nullptr;
}

void Transaction::rollback()
{
    if (!d->tr)
        return;
    fb::Status st;
    d->tr->rollback(st());
    fb::check(st());
    d->tr = nullptr;
}

// The engine keeps the transaction's context, so the handle stays set and active() stays true.
void Transaction::commitRetaining()
{
    if (!d->tr)
        return;
    fb::Status st;
    d->tr->commitRetaining(st());
    fb::check(st());
}

void Transaction::rollbackRetaining()
{
    if (!d->tr)
        return;
    fb::Status st;
    d->tr->rollbackRetaining(st());
    fb::check(st());
}

Connection &Transaction::connection() const { return *d->connections.front(); }

const TransactionParams &Transaction::params() const { return d->params; }

// Starts the transaction lazily, so a Transaction that no statement ever used never reaches the
// engine.
ITransaction *Transaction::handle()
{
    if (!d->tr)
        start();
    return d->tr;
}

} // namespace vb::db
