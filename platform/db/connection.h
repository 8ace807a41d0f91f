#pragma once
// A Connection is one attachment to a Firebird database, either in-process through the embedded
// engine (a plain file path, no server and no password needed) or to a server over TCP
// ("host:/path/x.gdb" or "host/3051:/path/x.gdb"). It is not copyable and detaches in its
// destructor; statements run through a Transaction on it.
//
//   vb::db::ConnectionParams p;
//   p.database = "/data/velmoraber.gdb";        // or BuildDatabasePath(host, folder, file, protocol)
//   p.user = "SYSDBA"; p.password = secret;
//   vb::db::Connection db;
//   db.connect(p);                              // or db.create(p) for a new database
//
// Text travels as UTF-8 on the wire by default (lc_ctype=UTF8): the engine converts to and from
// the WIN1250 columns of the program's databases, so Hungarian text round-trips unchanged.

#include <QString>

#include <cstdint>
#include <memory>

namespace Firebird { class IAttachment; }

namespace vb::db {

// The protocol numbers of the ini file: 0 TCP, 1 SPX, 2 NETBEUI, 3 LOCAL, 255 none.
enum : uint8_t { ProtocolTcp = 0, ProtocolSpx = 1, ProtocolNetBeui = 2, ProtocolLocal = 3, ProtocolNone = 255 };

// The index of Name among "TCP", "SPX", "NETBEUI", "LOCAL" (any case); 255 when not one of them.
uint8_t ProtocolFromName(const QString &name);
// The name of a protocol number; empty for an unknown one.
QString ProtocolName(uint8_t protocol);
// Folder + separator (unless Folder ends with one) + FileName, prefixed by the host as the
// protocol writes it. The separator is "\" unless Folder is a Unix path.
QString BuildDatabasePath(const QString &host, const QString &folder, const QString &fileName, uint8_t protocol);

struct ConnectionParams {
    QString database;            // connection string: file path, host:path or host/port:path
    QString user;
    QString password;
    QString role;
    QString charset = QStringLiteral("UTF8");
    int dialect = 3;
};

struct CreateOptions {
    int pageSize = 4096;
    QString defaultCharset = QStringLiteral("WIN1250");
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Both throw DbError; a connection string of SPX or NETBEUI form is refused with a clear text.
    void connect(const ConnectionParams &params);
    void create(const ConnectionParams &params, const CreateOptions &options = {});
    void disconnect();
    bool connected() const;
    const ConnectionParams &params() const;

    // SQL dialect of the attached database (1 or 3).
    int dialect() const;
    // Attachments of users to this database, this one included; the engine's own (garbage
    // collector, cache writer) do not count. Needs the owner's or an administrator's rights to
    // see other users' attachments.
    int attachmentCount();
    // Drops the attached database whatever else is attached (the engine refuses while other
    // attachments are open); the connection is closed afterwards.
    void dropDatabase();

    Firebird::IAttachment *handle() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Drops the database behind params when nobody else is attached to it. Returns false and puts
// "A(z) "<displayName>" adatbázist nem lehet törölni, mert valaki használja!" into *refusal when
// another attachment is open; a failure to connect throws.
bool DropDatabase(const QString &displayName, const ConnectionParams &params, QString *refusal);

} // namespace vb::db
