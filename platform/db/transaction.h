#pragma once
// A Transaction on one Connection (or on several, committed in two phases). It starts on first
// use by a statement or by start(); the destructor rolls back whatever is still active, so a
// failure between the changes of a batch never half-commits it.
//
//   vb::db::Transaction tr(db);                 // read committed, record version, no wait
//   vb::db::Statement st(tr, "update T set A = :A where ID = :ID");
//   ...
//   tr.commitRetaining();                       // a window's commit: the context stays open
//
// The parameters of a transaction can also be given by the names the program's units use:
// TransactionParams::fromNames({"read_committed", "rec_version", "nowait"}).

#include <QStringList>

#include <memory>
#include <vector>

namespace Firebird { class ITransaction; }

namespace vb::db {

class Connection;

struct TransactionParams {
    enum class Isolation { ReadCommitted, Snapshot, Consistency };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true;
    bool wait = false;
    int lockTimeout = 0;         // seconds, with wait only; 0 waits for ever
    bool readOnly = false;

    static TransactionParams readOnlySnapshot();
    // Names as in a transaction parameter list: read_committed, rec_version, no_rec_version,
    // nowait, wait, concurrency, consistency, read, write, lock_timeout=N. Throws DbError on an
    // unknown name.
    static TransactionParams fromNames(const QStringList &names);
};

class Transaction {
public:
    explicit Transaction(Connection &connection, TransactionParams params = {});
    // One transaction over several attachments; commit runs the two-phase protocol.
    Transaction(std::vector<Connection *> connections, TransactionParams params = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    bool active() const;
    void commit();
    void rollback();
    // End the work but keep the transaction's context, as the program's windows do.
    void commitRetaining();
    void rollbackRetaining();

    // The first connection: the one statements run on unless they name another.
    Connection &connection() const;
    const TransactionParams &params() const;

    // Starts the transaction when needed and hands out the engine's handle.
    Firebird::ITransaction *handle();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vb::db
