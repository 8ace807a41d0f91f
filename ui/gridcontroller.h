#pragma once
// TqorGridController turns the sorting and the filter of a table view into the ORDER BY and
// WHERE of the dataset's statement and reopens it, so the newer grids sort and filter in the
// database as the program grid does. Filter values become statement parameters (":QOR_1", ...).

#include "ui/browsestatement.h"

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <memory>



namespace vb {

enum class TFilterBoolOperator { fboAnd, fboOr, fboNotAnd, fboNotOr };

struct TFilterCondition {
    QString fieldName;
    db::FieldType type{};
    // "=", "<>", "<", ">", "<=", ">=", "like", "not like", "is null", "is not null" ...
    QString operatorText;
    QVariant value;   // null: the operator stands alone
    // An operator that writes its own expression ("between", "in", a date period): its text
    // with "^FIELDNAME" for the field; its values are named in ownParams.
    QString ownExpression;
    QVariantMap ownParams;
};

struct TFilterCriteria;
struct TFilterItem {
    TFilterCondition condition;
    std::shared_ptr<TFilterCriteria> list;   // set for a nested list
};

struct TFilterCriteria {
    TFilterBoolOperator boolOperator = TFilterBoolOperator::fboAnd;
    QList<TFilterItem> items;
};

class TqorGridController : public QObject {
    Q_OBJECT
public:
    explicit TqorGridController(QObject *parent = nullptr);
    ~TqorGridController() override;

    void setDataSet(db::TIBExtDataSet *dataSet);
    db::TIBExtDataSet *DataSet() const { return ds_; }
    QString DefaultWhere;
    // Follows the view's header sorting; the previous view is let go.
    void setTableView(QTableView *view);
    QTableView *TableView() const { return view_; }

    // The view's sort changed: (field, descending) in sort order.
    virtual void SortingChanged(const QList<TSortColumn> &columns);
    virtual void FilterChanged(const TFilterCriteria &criteria);

    // The WHERE text of a criteria list; its values are added to `params`.
    QString FilterText(const TFilterCriteria &criteria, QVariantMap &params) const;

private:
    QString conditionText(const TFilterCondition &c, QVariantMap &params) const;
    void reopen();

    db::TIBExtDataSet *ds_ = nullptr;
    std::unique_ptr<TBrowseStatement> statement_;
    QPointer<QTableView> view_;
    QMetaObject::Connection sortConnection_;
};

} // namespace vb
