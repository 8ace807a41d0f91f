/*
 * Wraps a Firebird attachment through the object-oriented API. A DPB is built from
 * ConnectionParams, then the database is attached or created; the handle is stored only after
 * success and detached on disconnect or destruction. connect() and create() first drop any current
 * attachment, and handle() throws when there is none. Helpers map protocol names and compose
 * database paths, and DropDatabase deletes a database only while this connection is its sole user
 * attachment.
 */
#include "platform/db/connection.h"

#include "platform/db/fbapi.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <QRegularExpression>

namespace vb::db {

using namespace Firebird;

namespace {

// The position in this array is the number ProtocolFromName returns and ProtocolName accepts.
const char *const ProtocolNames[] = {"TCP", "SPX", "NETBEUI", "LOCAL"};

// SPX and NETBEUI exist only on Windows networks; say so instead of letting the engine look for
// a file of that odd name.
void refuseForeignProtocol(const QString &database)
{
    // Matches a "server@path" form: text with no slash, backslash, colon or '@' up to the first
    // '@'. A leading "//" or "\\" marks the NETBEUI form.
    static const QRegularExpression spx(QStringLiteral("^[^/\\\\:@]+@"));
    if (database.startsWith(QLatin1String("//")) || database.startsWith(QLatin1String("\\\\")))
        throw DbError(QStringLiteral("A NETBEUI protokoll ezen a rendszeren nem használható: %1").arg(database));
    if (spx.match(database).hasMatch())
        throw DbError(QStringLiteral("Az SPX protokoll ezen a rendszeren nem használható: %1").arg(database));
}

// Owns a DPB builder and disposes of it when the Dpb goes out of scope.
class Dpb {
public:
    explicit Dpb(const ConnectionParams &p)
    {
        fb::Status st;
        b_ = fb::util()->getXpbBuilder(st(), IXpbBuilder::DPB, nullptr, 0);
        fb::check(st());
        // Empty parameters are left out of the DPB entirely.
        auto str = [&](unsigned char tag, const QString &v) {
            if (!v.isEmpty())
                b_->insertString(st(), tag, v.toUtf8().constData());
        };
        str(isc_dpb_user_name, p.user);
        str(isc_dpb_password, p.password);
        str(isc_dpb_sql_role_name, p.role);
        str(isc_dpb_lc_ctype, p.charset);
        // The dialect is always inserted, unlike the string parameters.
        b_->insertInt(st(), isc_dpb_sql_dialect, p.dialect);
        fb::check(st());
    }
    ~Dpb() { b_->dispose(); }
    IXpbBuilder *operator->() { return b_; }

    const unsigned char *buffer()
    {
        fb::Status st;
        const unsigned char *r = b_->getBuffer(st());
        fb::check(st());
        return r;
    }
    unsigned length()
    {
        fb::Status st;
        unsigned r = b_->getBufferLength(st());
        fb::check(st());
        return r;
    }

private:
    IXpbBuilder *b_ = nullptr;
};

} // namespace

uint8_t ProtocolFromName(const QString &name)
{
    // Compared case-insensitively over the four names; an unknown name gives ProtocolNone.
    for (uint8_t i = 0; i < 4; ++i)
        if (name.compare(QLatin1String(ProtocolNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return ProtocolNone;
}

QString ProtocolName(uint8_t protocol)
{
    // A number outside the array gives an empty string.
    return protocol < 4 ? QString::fromLatin1(ProtocolNames[protocol]) : QString();
}

QString BuildDatabasePath(const QString &host, const QString &folder, const QString &fileName, uint8_t protocol)
{
    QString path = folder;
    // The separator style follows the folder. For host "srv", folder "C:\db", file "a.fdb" and
    // TCP, the path is "srv:C:\db\a.fdb". An empty folder yields "\a.fdb".
    const bool unix = folder.startsWith(QLatin1Char('/'));
    const QChar sep = unix ? QLatin1Char('/') : QLatin1Char('\\');
    if (!path.endsWith(sep))
        path += sep;
    path += fileName;
    switch (protocol) {
    case ProtocolTcp: return host + QLatin1Char(':') + path;
    case ProtocolSpx: return host + QLatin1Char('@') + path;
    case ProtocolNetBeui: return QLatin1String("//") + host + QLatin1Char('/') + path;
    // Any other protocol gives the bare local path, without the host.
    default: return path;
    }
}

struct Connection::Impl {
    IAttachment *att = nullptr;
    ConnectionParams params;
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // Same as disconnect(): if detach fails, the handle is released instead.
    if (d->att) {
        fb::Status st;
        d->att->detach(st());
        if (st()->getState() & IStatus::STATE_ERRORS)
            d->att->release();
    }
}

void Connection::connect(const ConnectionParams &params)
{
    // Detaches first, so a failed attach leaves the object disconnected rather than still on the
    // old database.
    disconnect();
    refuseForeignProtocol(params.database);
    Dpb dpb(params);
    fb::Status st;
    IAttachment *att = fb::provider()->attachDatabase(st(), params.database.toUtf8().constData(),
                                                      dpb.length(), dpb.buffer());
    fb::check(st());
    // Stored only after check() passed, so a failed attach keeps connected() false.
    d->att = att;
    d->params = params;
}

void Connection::create(const ConnectionParams &params, const CreateOptions &options)
{
    disconnect();
    refuseForeignProtocol(params.database);
    Dpb dpb(params);
    {
        fb::Status st;
        // Page size and default character set apply only when a database is created, so they are
        // added to this DPB alone.
        dpb->insertInt(st(), isc_dpb_page_size, options.pageSize);
        if (!options.defaultCharset.isEmpty())
            dpb->insertString(st(), isc_dpb_set_db_charset, options.defaultCharset.toUtf8().constData());
        fb::check(st());
    }
    fb::Status st;
    IAttachment *att = fb::provider()->createDatabase(st(), params.database.toUtf8().constData(),
                                                      dpb.length(), dpb.buffer());
    fb::check(st());
    d->att = att;
    d->params = params;
}

void Connection::disconnect()
{
    if (!d->att)
        return;
    fb::Status st;
    d->att->detach(st());
    if (st()->getState() & IStatus::STATE_ERRORS) {
        // A broken link cannot be detached cleanly; the handle is gone either way.
        d->att->release();
    }
    d->att = nullptr;
}

bool Connection::connected() const { return d->att != nullptr; }

const ConnectionParams &Connection::params() const { return d->params; }

IAttachment *Connection::handle() const
{
    if (!d->att)
        throw DbError(QStringLiteral("Nincs kapcsolat az adatbázissal."));
    return d->att;
}

int Connection::dialect() const
{
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char buf[32] = {};
    fb::Status st;
    handle()->getInfo(st(), sizeof items, items, sizeof buf, buf);
    fb::check(st());
    // The reply is the item tag, a two-byte little-endian length, then the value. If the tag is
    // not first, 3 is assumed.
    if (buf[0] == isc_info_db_sql_dialect) {
        const int len = isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(buf + 1), 2);
        return isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(buf + 3), short(len));
    }
    return 3;
}

int Connection::attachmentCount()
{
    // Counts user attachments only (system flag 0), this one included, inside a read-only
    // snapshot.
    Transaction tr(*this, TransactionParams::readOnlySnapshot());
    Statement q(tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
    q.open();
    q.fetch();
    const int n = q.value(0).toInt();
    tr.commit();
    return n;
}

void Connection::dropDatabase()
{
    fb::Status st;
    handle()->dropDatabase(st());
    fb::check(st());
    // Dropping ends the attachment, so the handle is cleared and the destructor will not detach it
    // again.
    d->att = nullptr;
}

bool DropDatabase(const QString &displayName, const ConnectionParams &params, QString *refusal)
{
    const QString inUse = QStringLiteral("A(z) \"%1\" adatbázist nem lehet törölni, mert valaki használja!").arg(displayName);
    Connection c;
    c.connect(params);
    // This connection counts as one attachment, so any other count means someone else is attached.
    // c detaches on return either way.
    if (c.attachmentCount() != 1) {
        if (refusal)
            *refusal = inUse;
        return false;
    }
    // Only an object-in-use error becomes a refusal; any other error propagates.
    try {
        c.dropDatabase();
    } catch (const DbError &e) {
        // Someone attached between the count and the drop.
        if (!e.hasCode(isc_obj_in_use))
            throw;
        if (refusal)
            *refusal = inUse;
        return false;
    }
    return true;
}

} // namespace vb::db
