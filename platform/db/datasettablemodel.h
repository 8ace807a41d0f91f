#pragma once
// A table model over a TIBExtDataSet for views: one row per fetched record, one column per
// visible field, headers from the display labels. Rows beyond the fetched ones come through
// canFetchMore/fetchMore as the view scrolls. Editing a cell moves the dataset to the row, puts
// it in edit state and sets the field (its validate hook may refuse); posting stays with the
// caller. Sorting is the dataset's statement's business, not the model's.
//
//   vb::db::DataSetTableModel model(&ds);
//   view->setModel(&model);

#include <QAbstractTableModel>
#include <QVector>

namespace vb::db {

class TIBExtDataSet;

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(TIBExtDataSet *dataSet, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The dataset field shown in a column.
    int fieldOf(int column) const;
    // Why the last setData was refused, empty when it was not.
    const QString &lastError() const { return lastError_; }

    // How a value is shown: amounts with two decimals, dates as yyyy.MM.dd.
    static QString displayText(const QVariant &value);

private:
    void reset();

    TIBExtDataSet *ds_;
    QVector<int> columns_;
    int rows_ = 0;
    QString lastError_;
};

} // namespace vb::db
