/*
 * Provides the shared dataset helpers and the in-memory table, which keeps every appended row plus
 * a list of visible row indices that open() rebuilds. A plain table shows all rows; a linked
 * detail shows only rows whose detail field equals the master's current key. The cursor and
 * value() work over the visible list, so a table yields no rows until it is opened.
 */
#include "platform/report/reportdataset.h"

#include "platform/report/reporterror.h"

namespace vb {

// Case-insensitive, matching how value() finds fields.
bool ReportDataSet::hasField(const QString &name) const
{
    for (const QString &f : fieldNames())
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Opens only if closed, then rewinds, so the check also leaves the cursor on the first row.
bool ReportDataSet::isEmpty()
{
    if (!isOpen())
        open();
    first();
    return eof();
}

MemoryDataSet::MemoryDataSet(QStringList fields) : fields_(std::move(fields)) {}

void MemoryDataSet::setFields(const QStringList &fields)
{
    fields_ = fields;
    rows_.clear();
    visible_.clear();
}

void MemoryDataSet::appendRow(const QVariantList &values)
{
    if (values.size() != fields_.size())
        throw ReportError(QStringLiteral("A sor mezőszáma (%1) eltér a tábláétól (%2)")
                              .arg(values.size()).arg(fields_.size()));
    rows_.push_back(values);
    // An open plain table shows the new row at once; a linked detail shows it only after its next
    // open().
    if (open_ && !master_)
        visible_.push_back(int(rows_.size()) - 1);
}

void MemoryDataSet::clearRows()
{
    rows_.clear();
    visible_.clear();
    pos_ = 0;
}

void MemoryDataSet::setMasterLink(ReportDataSet *master, const QString &masterField,
                                  const QString &detailField)
{
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
}

int MemoryDataSet::column(const QString &field) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MemoryDataSet::open()
{
    ++openCount_;
    visible_.clear();
    int detailColumn = -1;
    QVariant key;
    // Filtering needs the master open and on a row; otherwise a linked detail shows no rows at
    // all.
    bool filtered = master_ && master_->isOpen() && !master_->eof();
    if (master_) {
        detailColumn = column(detailField_);
        if (detailColumn < 0)
            throw ReportError(QStringLiteral("A(z) %1 mező nem létezik").arg(detailField_));
        if (filtered)
            key = master_->value(masterField_);
    }
    for (int i = 0; i < rows_.size(); ++i) {
        if (master_ && (!filtered || rows_[i][detailColumn] != key))
            continue;
        visible_.push_back(i);
    }
    open_ = true;
    pos_ = 0;
}

void MemoryDataSet::close()
{
    open_ = false;
    visible_.clear();
    pos_ = 0;
}

void MemoryDataSet::next()
{
    // Stops at the end, so pos_ never passes the visible count and eof() stays true.
    if (pos_ < visible_.size())
        ++pos_;
}

bool MemoryDataSet::eof() const
{
    return !open_ || pos_ >= visible_.size();
}

QVariant MemoryDataSet::value(const QString &field) const
{
    int c = column(field);
    if (c < 0)
        throw ReportError(QStringLiteral("A(z) %1 mező nem létezik").arg(field));
    // The field name is checked first, so a bad name throws even when the table is empty or at its
    // end.
    if (eof())
        return QVariant();
    return rows_[visible_[pos_]][c];
}

} // namespace vb
