/*
 * Adapts a TIBExtDataSet to Qt's table model API. The model keeps two pieces of state: columns_
 * maps each view column to the index of a visible dataset field, and rows_ counts the rows the
 * view has been told about. The dataset's signals keep rows_ in step through begin/end insert and
 * remove calls, and rowsReset rebuilds both. Cells are read by row through valueAt; only setData
 * moves the dataset's current record.
 */
#include "platform/db/datasettablemodel.h"

#include "platform/db/ibextdataset.h"

#include <QDate>
#include <QDateTime>

namespace vb::db {

DataSetTableModel::DataSetTableModel(TIBExtDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), ds_(dataSet)
{
    connect(ds_, &TIBExtDataSet::rowsReset, this, &DataSetTableModel::reset);
    connect(ds_, &TIBExtDataSet::rowsFetched, this, [this](int first, int last) {
        // Rows the model already knows are skipped: with rows_ = 100 and rows 50..149 fetched,
        // only 100..149 are announced and rows_ becomes 150.
        if (last < rows_)
            return;
        beginInsertRows({}, std::max(first, rows_), last);
        rows_ = last + 1;
        endInsertRows();
    });
    connect(ds_, &TIBExtDataSet::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
    });
    connect(ds_, &TIBExtDataSet::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --rows_;
        endRemoveRows();
    });
    connect(ds_, &TIBExtDataSet::rowChanged, this, [this](int row) {
        // The change is announced across all visible columns; a row outside the model, or a model
        // with no visible columns, sends nothing.
        if (row >= 0 && row < rows_ && !columns_.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
    });
    reset();
}

void DataSetTableModel::reset()
{
    beginResetModel();
    columns_.clear();
    // Visible is read only here, so a field shown or hidden later appears only after the next
    // reset.
    for (int i = 0; i < ds_->fieldCount(); ++i)
        if (ds_->field(i).Visible)
            columns_ << i;
    rows_ = ds_->recordCount();
    endResetModel();
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Returns -1 for a column outside columns_, which data, headerData, flags and setData all check.
int DataSetTableModel::fieldOf(int column) const { return column >= 0 && column < columns_.size() ? columns_[column] : -1; }

QString DataSetTableModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // Currency is a user type whose id matches no case below, so it is tested first. Two decimals
    // with a comma: the tests expect raw 12345678 to show as "1234,57" and raw -5 as "0,00".
    if (value.metaType() == QMetaType::fromType<Currency>())
        return QString::fromStdString(value.value<Currency>().toString(2, ','));
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Igen") : QStringLiteral("Nem");
    default: return value.toString();
    }
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    const int f = fieldOf(index.column());
    // Also guards against rows_ lagging behind what the dataset has fetched, so a stale index
    // yields an empty value.
    if (!index.isValid() || f < 0 || index.row() >= rows_)
        return {};
    const QVariant v = ds_->valueAt(index.row(), f);
    switch (role) {
    case Qt::DisplayRole: return displayText(v);
    case Qt::EditRole: return v;
    case Qt::TextAlignmentRole: {
        const FieldType t = ds_->field(f).DataType;
        // Only numeric field types are right-aligned; every other type keeps the view's default
        // alignment.
        if (t == FieldType::Integer || t == FieldType::Fixed || t == FieldType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default: return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int f = fieldOf(section);
    return f < 0 ? QVariant() : QVariant(ds_->field(f).displayName());
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex &index) const
{
    const int f = fieldOf(index.column());
    if (!index.isValid() || f < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TField &field = ds_->field(f);
    // Read-only and calculated fields stay non-editable; setData relies on this same flag.
    if (!field.ReadOnly && !field.Calculated)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int f = fieldOf(index.column());
    if (role != Qt::EditRole || f < 0 || !(flags(index) & Qt::ItemIsEditable))
        return false;
    lastError_.clear();
    // A refusal must not escape into the view's event handling: it is kept for the caller.
    try {
        // A row the dataset cannot move to gives false with lastError_ left empty.
        if (!ds_->moveTo(index.row()))
            return false;
        // The dataset is left in edit state; posting or cancelling is the caller's job. A validate
        // hook that throws lands in the catch blocks below.
        ds_->edit();
        ds_->field(f).setValue(value);
        return true;
    } catch (const DbError &e) {
        lastError_ = e.text();
    } catch (const std::exception &e) {
        lastError_ = QString::fromUtf8(e.what());
    }
    return false;
}

bool DataSetTableModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && ds_->canFetchMore(); }

void DataSetTableModel::fetchMore(const QModelIndex &parent)
{
    // Asks for 100 rows per call; they reach the model through the rowsFetched connection, not
    // from here.
    if (!parent.isValid())
        ds_->fetchMore(100);
}

} // namespace vb::db
