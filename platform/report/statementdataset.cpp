/*
 * Runs a database statement into rows held in memory and serves them by cursor position. open
 * binds the master link, reads the column names and every row, then closes the statement, so no
 * database cursor stays open while the report walks the data.
 */
#include "platform/report/statementdataset.h"

#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/report/reporterror.h"

namespace vb {

StatementDataSet::StatementDataSet(db::Transaction &transaction, const QString &sql)
    : st_(std::make_unique<db::Statement>(transaction, sql))
{
}

StatementDataSet::~StatementDataSet() = default;

void StatementDataSet::setParam(const QString &name, const QVariant &value)
{
    st_->setParam(name, value);
}

void StatementDataSet::setMasterLink(ReportDataSet *master, const QString &masterField, const QString &param)
{
    master_ = master;
    masterField_ = masterField;
    param_ = param;
}

void StatementDataSet::open()
{
    // The count goes up before anything else, so every call shows in openCount.
    ++openCount_;
    close();
    if (master_)
        st_->setParam(param_, master_->eof() ? QVariant() : master_->value(masterField_));
    st_->open();
    fields_.clear();
    for (int i = 0; i < st_->columnCount(); ++i)
        fields_ << st_->column(i).name;
    for (db::Row &r : st_->fetchAll())
        rows_.push_back(std::move(r));
    st_->close();
    open_ = true;
    pos_ = 0;
}

void StatementDataSet::close()
{
    open_ = false;
    rows_.clear();
    pos_ = 0;
}

void StatementDataSet::next()
{
    if (pos_ < rows_.size())
        ++pos_;
}

QVariant StatementDataSet::value(const QString &field) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return eof() ? QVariant() : rows_[pos_][i];
    throw ReportError(QStringLiteral("A(z) %1 mező nem létezik").arg(field));
}

} // namespace vb
