#pragma once
// Controls that write through to the fields of the row a dataset is editing: a text edit writes
// when the user leaves it (so a field rule such as the postal-code look-up runs once, not at
// every key), a check box, a lookup list and a date edit at once. After every write all bound
// controls show the row again, since a rule may have changed other fields. A failure of a rule
// is reported, never thrown into the event loop.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;

namespace vb::db {
class TIBExtDataSet;
}

namespace vb {

class TFieldBinder : public QObject {
    Q_OBJECT
public:
    using LookupItems = QList<QPair<QVariant, QString>>;

    TFieldBinder(db::TIBExtDataSet &dataset, QObject *parent = nullptr);

    // "ed_<FIELD>"; the field's size limits the length; `mask` uses "#" for a digit.
    QLineEdit *text(QWidget *parent, const QString &field, const QString &mask = QString());
    // "cb_<FIELD>"; 1 ticked, 0 not.
    QCheckBox *check(QWidget *parent, const QString &field, const QString &caption);
    // "lc_<FIELD>"; with `allowEmpty` an empty first entry stands for null.
    QComboBox *lookup(QWidget *parent, const QString &field, const LookupItems &items, bool allowEmpty = true);
    // "de_<FIELD>"; the blank entry stands for null.
    QDateEdit *date(QWidget *parent, const QString &field);

    void load();
    // Writes a text edit still holding the focus.
    void storePending();
    void write(const QString &field, const QVariant &value);

    // Called after every write (for marks that depend on the row).
    std::function<void()> AfterWrite;

private:
    struct Binding {
        QString field;
        QWidget *widget;
        std::function<void()> load;
        std::function<void()> store;
    };
    db::TIBExtDataSet &ds_;
    QList<Binding> bindings_;
    bool loading_ = false;
};

// The edit mask of the program ("#" a digit) as Qt's input mask (digits optional, blanks kept).
QString QtInputMask(const QString &mask);

} // namespace vb
