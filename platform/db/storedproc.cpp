/*
 * Calls a stored procedure by name. The constructor reads its input and output parameter names
 * from the system tables in declared order. setParam() stores values by input position. execute()
 * or open() builds a statement with one "?" per input, binds every stored value and keeps the
 * statement in st_. fetch(), fetchAll() and value() then read through st_.
 */
#include "platform/db/storedproc.h"

#include "platform/db/dberror.h"
#include "platform/db/toolkit.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

namespace vb::db {

StoredProc::StoredProc(Transaction &transaction, const QString &name) : tr_(transaction), name_(name)
{
    // An unknown procedure would give empty parameter lists, indistinguishable from a procedure
    // without parameters, so existence is checked separately.
    Statement exists(tr_, "select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :N");
    exists.setParam("N", name);
    exists.open();
    exists.fetch();
    if (exists.value(0).toInt() == 0)
        throw DbError(QStringLiteral("Nincs ilyen tárolt eljárás: %1").arg(name));
    Statement q(tr_, "select RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE from RDB$PROCEDURE_PARAMETERS "
                     "where RDB$PROCEDURE_NAME = :N order by RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER");
    q.setParam("N", name);
    for (const Row &r : q.fetchAll())
        (r[1].toInt() == 0 ? inputs_ : outputs_) << r[0].toString().trimmed();
    // One value per input, all null until set.
    values_ = QVector<QVariant>(inputs_.size());
}

StoredProc::~StoredProc() = default;

const QStringList &StoredProc::inputNames() const { return inputs_; }
const QStringList &StoredProc::outputNames() const { return outputs_; }

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    // Case-insensitive linear search; the first match gets the value.
    for (int i = 0; i < inputs_.size(); ++i) {
        if (inputs_[i].compare(name, Qt::CaseInsensitive) == 0) {
            values_[i] = value;
            return;
        }
    }
    throw DbError(QStringLiteral("A(z) %1 eljárásnak nincs %2 paramétere.").arg(name_, name));
}

void StoredProc::clearParams()
{
    // Values return to null; the number of inputs stays the same.
    for (QVariant &v : values_)
        v = QVariant();
}

std::unique_ptr<Statement> StoredProc::statement(bool selectable)
{
    QString args;
    // For two inputs args is "?, ?", giving "select * from NAME(?, ?)" or "execute procedure NAME
    // ?, ?".
    for (int i = 0; i < inputs_.size(); ++i)
        args += (i ? QStringLiteral(", ?") : QStringLiteral("?"));
    const QString quoted = QuoteIdentifier(name_, tr_.connection().params().dialect);
    QString sql = selectable ? QStringLiteral("select * from %1").arg(quoted) : QStringLiteral("execute procedure %1").arg(quoted);
    if (!inputs_.isEmpty())
        sql += selectable ? QStringLiteral("(%1)").arg(args) : QStringLiteral(" %1").arg(args);
    auto st = std::make_unique<Statement>(tr_, sql);
    // Every input is bound, including those never set, which go in as null.
    for (int i = 0; i < values_.size(); ++i)
        st->setParam(i, values_[i]);
    return st;
}

void StoredProc::execute()
{
    // Replaces and destroys any earlier statement, so earlier results are gone.
    st_ = statement(false);
    st_->execute();
}

void StoredProc::open()
{
    st_ = statement(true);
    st_->open();
}

bool StoredProc::fetch()
{
    // Only a statement opened by open() or fetchAll() can be fetched.
    if (!st_ || !st_->isOpen())
        throw DbError(QStringLiteral("A(z) %1 eljárás nincs megnyitva.").arg(name_));
    return st_->fetch();
}

std::vector<Row> StoredProc::fetchAll()
{
    // Opens with the current values when nothing is open yet.
    if (!st_ || !st_->isOpen())
        open();
    return st_->fetchAll();
}

void StoredProc::close()
{
    if (st_)
        st_->close();
}

// Null before any execute() or open().
QVariant StoredProc::value(const QString &name) const { return st_ ? st_->value(name) : QVariant(); }

QVariant StoredProc::value(int i) const { return st_ ? st_->value(i) : QVariant(); }

} // namespace vb::db
