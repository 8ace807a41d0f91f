#pragma once
// How a browse list narrows and sorts in the database: the statement of the list's dataset is
// rebuilt from the statement the module wrote (its base), and the dataset reopened.
//
// The WHERE clause is the base statement's own condition, the list's default condition, the
// search condition and the bookmark keys, each in parentheses and joined by "and": a search can
// only narrow what the module and the default condition allow, never widen it. Every value the
// user typed or a bookmark file gave is a parameter of the statement; the only text spliced in is
// what the program chose (field expressions, operators, collation, parameter names).

#include <QList>
#include <QVariantMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vb::db {
class TIBExtDataSet;
class TField;
enum class FieldType;
}

namespace vb {

enum class TFiltermethod { fmEqual, fmNotEqual, fmlessthan, fmgreaterthan, fmEqualLess, fmEqualGreater, fmStartingwith, fmContaining, fmEndingwith };
// "Egyenlő", "Nem egyenlő", ...
QString FiltermethodName(TFiltermethod m);
QList<TFiltermethod> AllFiltermethods();

enum class TFieldClass { Character, Number, Date, Other };
TFieldClass FieldClassOf(db::FieldType type);

// One search condition: its SQL text names the parameter; the value goes in as that parameter.
struct TSearchCondition {
    QString sql;
    QString paramName;
    QVariant value;
    // Conditions built of several values name each of them here.
    QVariantMap moreParams;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The condition "expression <operator> value" for a field of the given class and type. A blank
// text gives an empty condition. A date is read as "yyyy.MM.dd" (also "yyyy.MM.dd." and
// "yyyy-MM-dd"), a number with a decimal point or comma; anything else is refused with
// ber_EXCEPTION ("Hibás a dátum megadása", "Hibás a szám megadása").
TSearchCondition BuildSearchCondition(const QString &expression, db::FieldType type, TFiltermethod method,
                                      const QString &text, bool caseInsensitive,
                                      const QString &paramName = QStringLiteral("BRW_DATA"));

// One column of a header sort, in sort order.
struct TSortColumn {
    QString fieldName;
    QString columnName;
    bool descending = false;
};
// Lets a window sort a column by another expression (a list of "name[=asc|desc]" parts).
using GetSortExpression = std::function<void(const QString &fieldName, const QString &columnName, QString &expression)>;

class TBrowseStatement {
public:
    explicit TBrowseStatement(db::TIBExtDataSet &dataSet);

    db::TIBExtDataSet &dataSet() const { return ds_; }
    // The statement the module wrote; taken from the dataset when first needed.
    QString baseSQL() const;
    // The module changed its statement: it becomes the new base, narrowing and sorting are dropped.
    void rebase();

    void setDefaultWhere(const QString &condition) { defaultWhere_ = condition.trimmed(); }
    const QString &DefaultWhere() const { return defaultWhere_; }

    void setSearch(const TSearchCondition &condition) { search_ = condition; }
    void clearSearch() { search_ = {}; }
    const TSearchCondition &search() const { return search_; }

    // Narrows to the rows whose key is one of these (an empty list shows no row).
    void setKeyFilter(const QString &keyField, const QList<qint64> &keys);
    void clearKeyFilter();
    bool keyFilterActive() const { return keyFilter_.has_value(); }

    // The ORDER BY text; empty removes it. Until set, the base statement's own order stays.
    void setOrderBy(const QString &orderBy) { orderBy_ = orderBy.trimmed(); }
    // Builds and sets the ORDER BY of sorted columns as the header sort does.
    void setSortColumns(const QList<TSortColumn> &columns, const QString &collate, const GetSortExpression &getExpression = {});

    // The select list expression behind a field name of the dataset.
    QString fieldExpression(const QString &fieldName) const;

    QString composedSQL() const;
    // Gives the dataset the composed statement and its parameters and reopens it when it was
    // open. With a key field the current row's key is kept. A failing open leaves it closed.
    void apply(const QString &keepKeyField = {});

private:
    void ensureBase() const;

    db::TIBExtDataSet &ds_;
    mutable std::optional<QString> base_;
    QString defaultWhere_;
    TSearchCondition search_;
    std::optional<QList<qint64>> keyFilter_;
    QString keyField_;
    std::optional<QString> orderBy_;
};

// Moves the dataset to the first row whose field matches; false (not moved) when none does.
bool Locate(db::TIBExtDataSet &ds, const QString &fieldName, const QVariant &value, bool partial, bool caseInsensitive);

} // namespace vb
