/*
 * Prepares and runs one SQL statement through the engine's object interface, turning :NAME
 * parameters into positional markers and moving values between QVariant and the engine's message
 * buffers. Statement forwards to Impl, which prepares lazily on first need. Impl builds an input
 * message described by the given values, so the engine converts them, and reads results through an
 * output message whose text columns are forced to UTF-8. setSql drops any prepared state and
 * resets every parameter to null. execute runs a non-select once, open and fetch walk a cursor,
 * and blobs are read or written within the statement's transaction.
 */
#include "platform/db/statement.h"

#include "platform/db/connection.h"
#include "platform/db/fbapi.h"
#include "platform/db/sqlparams.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace vb::db {

using namespace Firebird;

namespace {

// Engine character-set ids used here: none, octets (binary) and UTF-8.
constexpr unsigned CharsetNone = 0;
constexpr unsigned CharsetOctets = 1;
constexpr unsigned CharsetUtf8 = 4;

// memcpy reads and writes message fields without relying on the buffer's alignment.
template <typename T> T load(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void store(unsigned char *p, T v) { std::memcpy(p, &v, sizeof v); }

ISC_DATE encodeDate(const QDate &d) { return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())); }

QDate decodeDate(ISC_DATE v)
{
    unsigned y, m, d;
    fb::util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

ISC_TIME encodeTime(const QTime &t)
{
    // The engine counts time fractions in tenths of a millisecond, so 12:30:05.250 is stored with
    // fraction 2500; decodeTime divides by 10 again, which drops the last digit.
    return fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()) * 10);
}

QTime decodeTime(ISC_TIME v)
{
    unsigned h, m, s, frac;
    fb::util()->decodeTime(v, &h, &m, &s, &frac);
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

// Every charset except octets is treated as text, so NONE columns are read as text.
bool isTextCharset(unsigned cs) { return cs != CharsetOctets; }

// Holds an open blob so that the destructor closes it if reading or writing throws. On the normal
// path the handle is closed and cleared explicitly, so errors there are checked.
class Blob {
public:
    ~Blob()
    {
        if (b_) {
            fb::Status st;
            b_->close(st());
            if (st()->getState() & IStatus::STATE_ERRORS)
                b_->release();
        }
    }
    static QByteArray read(IAttachment *att, ITransaction *tr, ISC_QUAD id)
    {
        Blob blob;
        fb::Status st;
        blob.b_ = att->openBlob(st(), tr, &id, 0, nullptr);
        fb::check(st());
        QByteArray out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // Each call fills at most 32768 bytes, so a longer segment comes back in parts; the
            // loop ends only on RESULT_NO_DATA.
            const int r = blob.b_->getSegment(st(), sizeof buf, buf, &got);
            fb::check(st());
            if (r == IStatus::RESULT_NO_DATA)
                break;
            out.append(buf, int(got));
        }
        blob.b_->close(st());
        fb::check(st());
        blob.b_ = nullptr;
        return out;
    }
    static ISC_QUAD write(IAttachment *att, ITransaction *tr, const QByteArray &data, const QByteArray &bpb)
    {
        Blob blob;
        ISC_QUAD id{};
        fb::Status st;
        // createBlob writes the new blob's id into id; an empty bpb stores the bytes unconverted.
        blob.b_ = att->createBlob(st(), tr, &id, unsigned(bpb.size()), reinterpret_cast<const unsigned char *>(bpb.constData()));
        fb::check(st());
        // The data goes out in segments of up to 32768 bytes; for example, 70000 bytes are written
        // as 32768, 32768 and 4464. Empty data writes no segment and gives an empty blob.
        for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
            const qsizetype n = std::min<qsizetype>(32768, data.size() - pos);
            blob.b_->putSegment(st(), unsigned(n), data.constData() + pos);
            fb::check(st());
        }
        blob.b_->close(st());
        fb::check(st());
        blob.b_ = nullptr;
        return id;
    }

private:
    IBlob *b_ = nullptr;
};

// A text blob written from UTF-8 into a column of another character set.
QByteArray textBlobBpb(unsigned targetCharset)
{
    // Each item is a tag, a length of 1 and a value. The source is declared as text in UTF-8 and
    // the target as text in the column's charset, so the engine transliterates while writing.
    QByteArray b;
    b += char(isc_bpb_version1);
    auto tag = [&](char t, char v) { b += t; b += char(1); b += v; };
    tag(isc_bpb_source_type, 1);
    tag(isc_bpb_source_interp, char(CharsetUtf8));
    tag(isc_bpb_target_type, 1);
    tag(isc_bpb_target_interp, char(targetCharset));
    return b;
}

bool isType(const QVariant &v, QMetaType::Type t) { return v.metaType().id() == t; }

} // namespace

// Shared state of one Statement: the SQL as given and its positional form, one value slot per
// marker, and the prepared engine objects with their output buffer, column descriptions and the
// last row read.
struct Statement::Impl {
    Transaction *tr = nullptr;
    // When set, the statement uses this connection instead of the transaction's own; att and
    // dialect both follow it.
    Connection *conn = nullptr;
    QString sql;
    PositionalSql positional;
    QVector<QVariant> params;

    IStatement *stmt = nullptr;
    IMessageMetadata *inEngine = nullptr;   // what the engine asks for
    IMessageMetadata *out = nullptr;        // what we read (text forced to UTF-8)
    unsigned type = 0;
    IResultSet *rs = nullptr;
    std::vector<unsigned char> outBuf;
    std::vector<Column> columns;
    Row row;

    ~Impl() { unprepare(); }

    // The cursor pointer is cleared either way, so a second call returns at once.
    void closeCursor()
    {
        if (!rs)
            return;
        fb::Status st;
        rs->close(st());
        if (st()->getState() & IStatus::STATE_ERRORS)
            rs->release(); // the transaction ended and took the cursor with it
        rs = nullptr;
    }

    // Tears down in the reverse of how prepare builds: the cursor first, then the metadata, then
    // the statement. A failed free is followed by release so that the reference is still dropped.
    void unprepare()
    {
        closeCursor();
        if (out) { out->release(); out = nullptr; }
        if (inEngine) { inEngine->release(); inEngine = nullptr; }
        if (stmt) {
            fb::Status st;
            stmt->free(st());
            if (st()->getState() & IStatus::STATE_ERRORS)
                stmt->release();
            stmt = nullptr;
        }
        columns.clear();
        row.clear();
    }

    IAttachment *att() { return (conn ? conn : &tr->connection())->handle(); }
    int dialect() { return (conn ? conn : &tr->connection())->params().dialect; }

    // Does nothing once prepared; setSql clears stmt, so the next use prepares again.
    void prepare()
    {
        if (stmt)
            return;
        fb::Status st;
        // The SQL with ? markers is prepared, not the original text with names.
        IStatement *s = att()->prepare(st(), tr->handle(), 0, positional.sql.toUtf8().constData(), unsigned(dialect()),
                                       IStatement::PREPARE_PREFETCH_METADATA);
        fb::check(st());
        // stmt is stored before the later checks, so if one of them throws, unprepare still frees
        // the statement later.
        stmt = s;
        type = stmt->getType(st());
        inEngine = stmt->getInputMetadata(st());
        fb::check(st());
        // Each marker counts, including repeats: "select :a, :a" has two markers and two names,
        // both filled from the same value.
        if (inEngine->getCount(st()) != unsigned(positional.names.size()))
            throw DbError(QStringLiteral("A paraméterek száma nem egyezik az utasításéval: %1").arg(sql));
        describeOutput();
    }

    // Builds Column descriptions from the engine's output metadata, plus a copy of that metadata
    // in which non-UTF-8 text columns are switched to UTF-8, so readRow always decodes text as
    // UTF-8.
    void describeOutput()
    {
        fb::Status st;
        IMessageMetadata *engineOut = stmt->getOutputMetadata(st());
        fb::check(st());
        const unsigned n = engineOut->getCount(st());
        IMetadataBuilder *b = engineOut->getBuilder(st());
        fb::check(st());
        columns.clear();
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            c.name = QString::fromUtf8(engineOut->getAlias(st(), i));
            c.field = QString::fromUtf8(engineOut->getField(st(), i));
            c.relation = QString::fromUtf8(engineOut->getRelation(st(), i));
            c.nullable = engineOut->isNullable(st(), i);
            // The low bit marks nullability; masking it off leaves the base type.
            const unsigned t = engineOut->getType(st(), i) & ~1u;
            const int scale = engineOut->getScale(st(), i);
            const unsigned len = engineOut->getLength(st(), i);
            const unsigned cs = engineOut->getCharSet(st(), i);
            switch (t) {
            case SQL_SHORT: case SQL_LONG: case SQL_INT64:
                // A negative scale means fixed point; for example, NUMERIC(15,2) has scale -2,
                // which gives Fixed with scale 2.
                c.type = scale < 0 ? FieldType::Fixed : FieldType::Integer;
                c.scale = -scale;
                break;
            case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: c.type = FieldType::Double; break;
            case SQL_TYPE_DATE: c.type = FieldType::Date; break;
            case SQL_TYPE_TIME: c.type = FieldType::Time; break;
            case SQL_TIMESTAMP: c.type = FieldType::Timestamp; break;
            case SQL_BOOLEAN: c.type = FieldType::Boolean; break;
            case SQL_BLOB:
                c.type = engineOut->getSubType(st(), i) == 1 ? FieldType::TextBlob : FieldType::Blob;
                break;
            case SQL_TEXT: case SQL_VARYING:
                if (!isTextCharset(cs)) {
                    c.type = FieldType::Binary;
                    c.size = int(len);
                } else {
                    c.type = FieldType::Text;
                    const unsigned bpc = bytesPerChar(cs);
                    // Size is in characters: a UTF-8 VARCHAR(40) reports 160 bytes, which gives
                    // 40.
                    c.size = int(len / bpc);
                    if (cs != CharsetUtf8 && cs != CharsetNone) {
                        b->setCharSet(st(), i, CharsetUtf8);
                        // Four bytes per character leave room for any character after conversion
                        // to UTF-8.
                        b->setLength(st(), i, unsigned(c.size) * 4);
                    }
                }
                break;
            default:
                throw DbError(QStringLiteral("Nem kezelt mezőtípus (%1): %2").arg(t).arg(c.name));
            }
            columns.push_back(c);
        }
        out = b->getMetadata(st());
        b->release();
        engineOut->release();
        fb::check(st());
        // outBuf is sized from the rewritten metadata, which is the layout that execute and fetch
        // write into.
        outBuf.assign(out->getMessageLength(st()), 0);
        fb::check(st());
    }

    // Bytes per character of a charset, used to turn a byte length into characters; any unlisted
    // set counts as 1.
    unsigned bytesPerChar(unsigned cs)
    {
        switch (cs) {
        case CharsetNone: case CharsetOctets: return 1;
        case CharsetUtf8: return 4;
        case 3: return 3;               // UNICODE_FSS
        case 5: case 6: case 8: case 44: case 56: case 57: case 64: case 67: case 68: case 69:
            return 2;                   // the East Asian multi-byte sets
        default: return 1;
        }
    }

    // The input message is described by the values given, so the engine converts them to the
    // parameter's own type.
    void bindInput(IMessageMetadata **meta, std::vector<unsigned char> &buf)
    {
        // Each value's type is set from its QVariant rather than from the parameter. texts and
        // blobs keep the bytes and blob ids alive until the second pass copies them into the
        // buffer.
        fb::Status st;
        IMetadataBuilder *b = inEngine->getBuilder(st());
        fb::check(st());
        const unsigned n = unsigned(params.size());
        std::vector<QByteArray> texts(n);
        std::vector<ISC_QUAD> blobs(n);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            const unsigned engineType = inEngine->getType(st(), i) & ~1u;
            auto setType = [&](unsigned t, unsigned len, int scale = 0) {
                b->setType(st(), i, t | 1u);
                b->setLength(st(), i, len);
                b->setScale(st(), i, scale);
            };
            // A null value keeps the engine's own type; only its null flag is used later.
            if (v.isNull()) {
                b->setType(st(), i, engineType | 1u);
            } else if (v.metaType() == QMetaType::fromType<Currency>()) {
                // Currency goes as a scaled 64-bit integer; the second pass recognises it by its
                // non-zero scale.
                setType(SQL_INT64, 8, -Currency::Decimals);
            } else if (isType(v, QMetaType::Bool)) {
                setType(SQL_BOOLEAN, 1);
            } else if (isType(v, QMetaType::Int) || isType(v, QMetaType::LongLong) || isType(v, QMetaType::UInt) ||
                       isType(v, QMetaType::Short) || isType(v, QMetaType::UShort) || isType(v, QMetaType::Long) ||
                       isType(v, QMetaType::Char) || isType(v, QMetaType::ULongLong)) {
                setType(SQL_INT64, 8);
            } else if (isType(v, QMetaType::Double) || isType(v, QMetaType::Float)) {
                setType(SQL_DOUBLE, 8);
            } else if (isType(v, QMetaType::QDate)) {
                setType(SQL_TYPE_DATE, 4);
            } else if (isType(v, QMetaType::QTime)) {
                setType(SQL_TYPE_TIME, 4);
            } else if (isType(v, QMetaType::QDateTime)) {
                setType(SQL_TIMESTAMP, 8);
            } else if (isType(v, QMetaType::QByteArray)) {
                // Bytes bound to a blob parameter are written now as a blob in the same
                // transaction; otherwise they go as octets text.
                if (engineType == SQL_BLOB) {
                    setType(SQL_BLOB, 8);
                    blobs[i] = Blob::write(att(), tr->handle(), v.toByteArray(), {});
                } else {
                    texts[i] = v.toByteArray();
                    // An empty value still gets a declared length of 1, while the stored length is
                    // 0.
                    setType(SQL_VARYING, unsigned(std::max<qsizetype>(1, texts[i].size())));
                    b->setCharSet(st(), i, CharsetOctets);
                }
            } else if (v.canConvert<QString>()) {
                texts[i] = v.toString().toUtf8();
                if (engineType == SQL_BLOB) {
                    const unsigned cs = inEngine->getCharSet(st(), i);
                    setType(SQL_BLOB, 8);
                    blobs[i] = Blob::write(att(), tr->handle(), texts[i],
                                           inEngine->getSubType(st(), i) == 1 && cs != CharsetNone ? textBlobBpb(cs) : QByteArray());
                } else {
                    setType(SQL_VARYING, unsigned(std::max<qsizetype>(1, texts[i].size())));
                    b->setCharSet(st(), i, CharsetUtf8);
                }
            } else {
                // The builder is released before the throw, since nothing else would release it.
                b->release();
                throw DbError(QStringLiteral("A(z) %1. paraméter értékének típusa nem kezelhető: %2").arg(i + 1).arg(v.typeName()));
            }
        }
        *meta = b->getMetadata(st());
        b->release();
        fb::check(st());
        // The second pass fills the buffer at the offsets of the built message; each null
        // indicator is -1 for null and 0 otherwise.
        IMessageMetadata *m = *meta;
        buf.assign(m->getMessageLength(st()), 0);
        for (unsigned i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            unsigned char *data = buf.data() + m->getOffset(st(), i);
            short *nul = reinterpret_cast<short *>(buf.data() + m->getNullOffset(st(), i));
            if (v.isNull()) {
                *nul = -1;
                continue;
            }
            *nul = 0;
            // Switches on the built type, which matches the first pass's choice for each value;
            // null values were skipped above.
            switch (m->getType(st(), i) & ~1u) {
            case SQL_INT64:
                // Only Currency sets a scale, so plain integers go through toLongLong.
                if (m->getScale(st(), i) != 0)
                    store<int64_t>(data, v.value<Currency>().raw());
                else
                    store<int64_t>(data, v.toLongLong());
                break;
            case SQL_BOOLEAN: *data = v.toBool() ? 1 : 0; break;
            case SQL_DOUBLE: store<double>(data, v.toDouble()); break;
            case SQL_TYPE_DATE: store<ISC_DATE>(data, encodeDate(v.toDate())); break;
            case SQL_TYPE_TIME: store<ISC_TIME>(data, encodeTime(v.toTime())); break;
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                store(data, ts);
                break;
            }
            case SQL_BLOB: store(data, blobs[i]); break;
            case SQL_VARYING:
                // A varying field is a 2-byte length followed by the bytes; for example, "abc" is
                // stored as the length 3 and then a, b, c.
                store<uint16_t>(data, uint16_t(texts[i].size()));
                std::memcpy(data + 2, texts[i].constData(), size_t(texts[i].size()));
                break;
            }
        }
        fb::check(st());
    }

    // Decodes outBuf into row using the built metadata; a non-zero null indicator gives a null
    // QVariant.
    void readRow()
    {
        fb::Status st;
        row.resize(int(columns.size()));
        for (unsigned i = 0; i < columns.size(); ++i) {
            const unsigned char *data = outBuf.data() + out->getOffset(st(), i);
            const short nul = load<short>(outBuf.data() + out->getNullOffset(st(), i));
            QVariant &v = row[int(i)];
            if (nul) {
                v = QVariant();
                continue;
            }
            const Column &c = columns[i];
            const unsigned t = out->getType(st(), i) & ~1u;
            switch (t) {
            case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
                // Reads the width the engine used for the column: 2, 4 or 8 bytes.
                const int64_t raw = t == SQL_SHORT ? load<int16_t>(data) : t == SQL_LONG ? load<int32_t>(data) : load<int64_t>(data);
                // Fixed columns become a Currency built from the raw value and the column's scale.
                v = c.type == FieldType::Fixed ? QVariant::fromValue(Currency::fromScaled(raw, c.scale)) : QVariant(qlonglong(raw));
                break;
            }
            case SQL_FLOAT: v = double(load<float>(data)); break;
            case SQL_DOUBLE: case SQL_D_FLOAT: v = load<double>(data); break;
            case SQL_TYPE_DATE: v = decodeDate(load<ISC_DATE>(data)); break;
            case SQL_TYPE_TIME: v = decodeTime(load<ISC_TIME>(data)); break;
            case SQL_TIMESTAMP: {
                const auto ts = load<ISC_TIMESTAMP>(data);
                v = QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
                break;
            }
            case SQL_BOOLEAN: v = *data != 0; break;
            case SQL_BLOB: {
                // Blob contents are read whole at fetch time, within the statement's transaction.
                const QByteArray bytes = Blob::read(att(), tr->handle(), load<ISC_QUAD>(data));
                v = c.type == FieldType::TextBlob ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
                break;
            }
            case SQL_TEXT: case SQL_VARYING: {
                const char *p = reinterpret_cast<const char *>(data);
                // CHAR uses the full declared length, and VARCHAR uses its 2-byte length prefix.
                int len = int(out->getLength(st(), i));
                if (t == SQL_VARYING) {
                    len = load<uint16_t>(data);
                    p += 2;
                }
                if (c.type == FieldType::Binary) {
                    v = QByteArray(p, len);
                } else {
                    QString s = QString::fromUtf8(p, len);
                    // CHAR values come padded with blanks, so 'ab' in a CHAR(5) column reads back
                    // as "ab".
                    if (t == SQL_TEXT) {
                        qsizetype e = s.size();
                        while (e > 0 && s[e - 1] == QLatin1Char(' '))
                            --e;
                        s.truncate(e);
                    }
                    v = s;
                }
                break;
            }
            }
        }
        fb::check(st());
    }
};

// Nothing is prepared here; setSql only parses the parameters.
Statement::Statement(Transaction &transaction, const QString &sql, Connection *on) : d(std::make_unique<Impl>())
{
    d->tr = &transaction;
    d->conn = on;
    setSql(sql);
}

Statement::~Statement() = default;

// Changing the SQL drops the prepared statement and any open cursor, and resets every parameter to
// null.
void Statement::setSql(const QString &sql)
{
    d->unprepare();
    d->sql = sql;
    d->positional = ToPositional(sql);
    d->params = QVector<QVariant>(d->positional.names.size());
}

const QString &Statement::sql() const { return d->sql; }

void Statement::prepare() { d->prepare(); }

bool Statement::prepared() const { return d->stmt != nullptr; }

// Prepares if needed, because the statement type is known only after preparing.
bool Statement::isSelect()
{
    d->prepare();
    return d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
}

// Unique names in first-seen order; plain ? markers are left out.
QStringList Statement::paramNames() const
{
    QStringList r;
    for (const QString &n : d->positional.names)
        if (!n.isEmpty() && !r.contains(n))
            r << n;
    return r;
}

bool Statement::hasParam(const QString &name) const { return d->positional.names.contains(name.toUpper()); }

// Fills every position that has this name, so a name used twice gets the value at both. Names
// match case-insensitively through upper-casing.
void Statement::setParam(const QString &name, const QVariant &value)
{
    const QString upper = name.toUpper();
    bool found = false;
    for (int i = 0; i < d->positional.names.size(); ++i) {
        if (d->positional.names[i] == upper) {
            d->params[i] = value;
            found = true;
        }
    }
    if (!found)
        throw DbError(QStringLiteral("Ismeretlen paraméter: %1").arg(name));
}

// Positions count markers from 0, including repeats of one name; the error message numbers them
// from 1.
void Statement::setParam(int position, const QVariant &value)
{
    if (position < 0 || position >= d->params.size())
        throw DbError(QStringLiteral("Nincs %1. paraméter.").arg(position + 1));
    d->params[position] = value;
}

// Returns the value at the name's first position, or null for an unknown name.
QVariant Statement::param(const QString &name) const
{
    const int i = int(d->positional.names.indexOf(name.toUpper()));
    return i < 0 ? QVariant() : d->params[i];
}

void Statement::clearParams()
{
    for (QVariant &v : d->params)
        v = QVariant();
}

// A select is opened as a cursor and returns -1. Anything else runs once, and if the statement has
// output columns, its single row is read into row. Input is bound again on every call, so
// parameter changes take effect.
qint64 Statement::execute()
{
    if (isSelect()) {
        open();
        return -1;
    }
    d->closeCursor();
    IMessageMetadata *in = nullptr;
    std::vector<unsigned char> inBuf;
    d->bindInput(&in, inBuf);
    fb::Status st;
    const bool hasOutput = !d->columns.empty();
    d->stmt->execute(st(), d->tr->handle(), in, inBuf.data(), hasOutput ? d->out : nullptr,
                     hasOutput ? d->outBuf.data() : nullptr);
    // The input metadata is released before the status check, so a failure still releases it.
    in->release();
    fb::check(st());
    if (hasOutput)
        d->readRow();
    const qint64 n = qint64(d->stmt->getAffectedRecords(st()));
    fb::check(st());
    return n;
}

// Reopening closes any previous cursor and clears the row first.
void Statement::open()
{
    d->prepare();
    d->closeCursor();
    d->row.clear();
    IMessageMetadata *in = nullptr;
    std::vector<unsigned char> inBuf;
    d->bindInput(&in, inBuf);
    fb::Status st;
    IResultSet *rs = d->stmt->openCursor(st(), d->tr->handle(), in, inBuf.data(), d->out, 0);
    in->release();
    fb::check(st());
    d->rs = rs;
}

bool Statement::isOpen() const { return d->rs != nullptr; }

// Throws if no cursor is open. At the end of the data, the row is cleared and false is returned,
// and the cursor stays open until close.
bool Statement::fetch()
{
    if (!d->rs)
        throw DbError(QStringLiteral("A lekérdezés nincs megnyitva: %1").arg(d->sql));
    fb::Status st;
    const int r = d->rs->fetchNext(st(), d->outBuf.data());
    fb::check(st());
    if (r != IStatus::RESULT_OK) {
        d->row.clear();
        return false;
    }
    d->readRow();
    return true;
}

// Opens the cursor if needed, collects the remaining rows and closes it; rows the caller has
// already fetched are not included.
std::vector<Row> Statement::fetchAll()
{
    if (!d->rs)
        open();
    std::vector<Row> rows;
    while (fetch())
        rows.push_back(d->row);
    close();
    return rows;
}

void Statement::close() { d->closeCursor(); }

int Statement::columnCount()
{
    d->prepare();
    return int(d->columns.size());
}

// at throws std::out_of_range for an index outside the columns.
const Column &Statement::column(int i)
{
    d->prepare();
    return d->columns.at(size_t(i));
}

// Matches the alias case-insensitively, and the first match wins.
int Statement::columnIndex(const QString &name) const
{
    d->prepare();
    for (size_t i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const Row &Statement::row() const { return d->row; }

// An out-of-range index gives a null QVariant, whereas value by name throws for an unknown name.
QVariant Statement::value(int i) const { return i >= 0 && i < d->row.size() ? d->row[i] : QVariant(); }

QVariant Statement::value(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Ismeretlen mező: %1").arg(name));
    return value(i);
}

} // namespace vb::db
