/*
 * Turns a table view's header sort and a filter criteria tree into the sort and search of a
 * TBrowseStatement that wraps the dataset, then applies it with the view disabled. setDataSet must
 * come first: SortingChanged and FilterChanged do nothing while no dataset is set. setTableView
 * routes the header's sort signal into SortingChanged. FilterText walks nested criteria
 * recursively, and conditionText writes each comparison while adding its value to a parameter map
 * under the names QOR_1, QOR_2 and so on.
 */
#include "ui/gridcontroller.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/datasettablemodel.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

namespace vb {

TqorGridController::TqorGridController(QObject *parent) : QObject(parent) {}

TqorGridController::~TqorGridController() = default;

void TqorGridController::setDataSet(db::TIBExtDataSet *dataSet)
{
    ds_ = dataSet;
    // The statement is rebuilt for each dataset and cleared together with it, so statement_ is
    // non-null exactly while ds_ is.
    statement_ = dataSet ? std::make_unique<TBrowseStatement>(*dataSet) : nullptr;
}

void TqorGridController::setTableView(QTableView *view)
{
    // The old connection is dropped first so a previous view's header stops driving the sort; a
    // null view only disconnects.
    if (sortConnection_)
        disconnect(sortConnection_);
    view_ = view;
    if (!view)
        return;
    sortConnection_ = connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                              [this](int section, Qt::SortOrder order) {
                                  // view_ is read when the signal fires, and as a QPointer it is
                                  // null once the view is destroyed, which gives no model and so
                                  // no field.
                                  auto *m = view_ ? qobject_cast<db::DataSetTableModel *>(view_->model()) : nullptr;
                                  // Maps the header section to the dataset's field index; without
                                  // a DataSetTableModel or a dataset this is -1 and an empty
                                  // column list is passed on.
                                  const int f = m && ds_ ? m->fieldOf(section) : -1;
                                  QList<TSortColumn> columns;
                                  if (f >= 0)
                                      columns << TSortColumn{ds_->field(f).FieldName, ds_->field(f).FieldName,
                                                             order == Qt::DescendingOrder};
                                  // Goes through the virtual SortingChanged, so an override also
                                  // sees header clicks.
                                  SortingChanged(columns);
                              });
}

void TqorGridController::reopen()
{
    if (view_)
        view_->setEnabled(false);
    // The guard re-enables the view even when apply() throws, and checks view_ again because the
    // view may have died during the apply.
    auto enable = qScopeGuard([this] {
        if (view_)
            view_->setEnabled(true);
    });
    // Requires statement_, which holds because both callers return early without a dataset.
    statement_->apply();
}

void TqorGridController::SortingChanged(const QList<TSortColumn> &columns)
{
    if (!ds_)
        return;
    statement_->setSortColumns(columns, QString());
    reopen();
}

void TqorGridController::FilterChanged(const TFilterCriteria &criteria)
{
    if (!ds_)
        return;
    TSearchCondition c;
    // FilterText fills the condition's own moreParams, so the parameter names in c.sql always
    // travel with their values.
    c.sql = FilterText(criteria, c.moreParams);
    // DefaultWhere is set again on every filter, so clearing the filter (empty text) still leaves
    // the default condition in force.
    statement_->setDefaultWhere(DefaultWhere);
    statement_->setSearch(c);
    reopen();
}

QString TqorGridController::FilterText(const TFilterCriteria &criteria, QVariantMap &params) const
{
    QStringList parts;
    for (const TFilterItem &item : criteria.items) {
        const QString text = item.list ? FilterText(*item.list, params) : conditionText(item.condition, params);
        // Empty parts, such as a nested list with no items, are dropped; the others are
        // parenthesised so and/or precedence between levels holds.
        if (!text.isEmpty())
            parts << QLatin1Char('(') + text + QLatin1Char(')');
    }
    const bool isOr = criteria.boolOperator == TFilterBoolOperator::fboOr || criteria.boolOperator == TFilterBoolOperator::fboNotOr;
    const QString joined = parts.join(isOr ? QStringLiteral(" or ") : QStringLiteral(" and "));
    // An empty result stays empty rather than becoming "not ()"; for example fboNotOr over A and B
    // gives "not ((A = :QOR_1) or (B > :QOR_2))".
    if (!joined.isEmpty()
        && (criteria.boolOperator == TFilterBoolOperator::fboNotAnd || criteria.boolOperator == TFilterBoolOperator::fboNotOr))
        return QStringLiteral("not (") + joined + QLatin1Char(')');
    return joined;
}

QString TqorGridController::conditionText(const TFilterCondition &c, QVariantMap &params) const
{
    // Without a statement the field name is used as written.
    const QString expr = statement_ ? statement_->fieldExpression(c.fieldName) : c.fieldName;
    if (!c.ownExpression.isEmpty()) {
        for (auto it = c.ownParams.cbegin(); it != c.ownParams.cend(); ++it)
            params.insert(it.key(), it.value());
        // Every "^FIELDNAME" is replaced on a copy; the condition's own parameters keep their
        // names and overwrite equal keys already in params.
        return QString(c.ownExpression).replace(QStringLiteral("^FIELDNAME"), expr);
    }
    // A null value means a standalone operator such as "KILEPES is null", and no parameter is
    // added.
    if (c.value.isNull())
        return expr + QLatin1Char(' ') + c.operatorText;
    // Numbered from the map's current size, so the first parameter is QOR_1; with two already
    // present this gives QOR_3.
    const QString name = QStringLiteral("QOR_%1").arg(params.size() + 1);
    QVariant value = c.value;
    if (c.type == db::FieldType::Boolean)
        value = c.value.toBool() ? 1 : 0;
    params.insert(name, value);
    if (FieldClassOf(c.type) == TFieldClass::Character)
        return QStringLiteral("upper(%1) %2 upper(:%3)").arg(expr, c.operatorText, name);
    return QStringLiteral("%1 %2 :%3").arg(expr, c.operatorText, name);
}

} // namespace vb
