#pragma once
// TIBExtDataSet: the editable dataset every data module uses. It reads its rows with a select
// statement and writes them back with the insert, modify and delete statements, whose
// parameters follow the usual convention: ":NAME" and ":NEW_NAME" take the field's current
// value, ":OLD_NAME" the value it had when the edit began. On top of the plain dataset it can
// commit (retaining) after each post and delete, fetch every row at open, lock the row in the
// database before edit and delete (ProtectedEdit), and check required fields before a post.
//
//   vb::db::TIBExtDataSet ds(tr);
//   ds.SelectSQL = "select ID, NEV from DOLGOZO where CEG_ID = :CEG_ID";
//   ds.ModifySQL = "update DOLGOZO set NEV = :NEV where ID = :OLD_ID";
//   ds.InsertSQL = "insert into DOLGOZO (ID, NEV) values (:ID, :NEV)";
//   ds.DeleteSQL = "delete from DOLGOZO where ID = :OLD_ID";
//   ds.ProtectedEdit = true;  ds.AutoCommit = true;
//   ds.setGenerator("ID", "GEN_DOLGOZO_ID");
//   ds.setParam("CEG_ID", 1);
//   ds.open();
//   ds.edit();  ds.fieldByName("NEV").setValue("Kiss Ádám");  ds.post();
//
// A detail dataset follows its master with setMaster(): its select parameters named like the
// master's fields get the master's current values, and it re-opens whenever the master moves to
// another row. TIBExtQuery is the read-only kind: a select with the fetch-all option.
//
// The dataset signals its changes (rows reset, one row changed, inserted or removed, the
// current row moved) for models such as DataSetTableModel; the hooks (std::function members)
// are where modules put their rules, and a hook refuses by throwing.

#include "platform/db/dberror.h"
#include "platform/db/statement.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vb::db {

class Transaction;
class TIBExtDataSet;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class TLockStatus { lsSuccess, lsDeadLock, lsNotExist, lsMultiply, lsUnknownError };
enum class TDataAction { daFail, daAbort, daRetry };

// An empty required field stopped a post; the message is the whole user text.
class ERequiredException : public std::runtime_error {
public:
    explicit ERequiredException(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// The silent abort: the operation does not start and nobody is told.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "abort"; }
};

class TField {
public:
    QString FieldName;
    QString DisplayLabel;          // shown in messages and headers; the field name when empty
    FieldType DataType = FieldType::Text;
    int Size = 0;
    int Scale = 0;
    bool Required = false;         // from NOT NULL of a table column; may be changed
    bool ReadOnly = false;
    bool Calculated = false;       // not a column of the select: computed by OnCalcFields
    bool Visible = true;

    // Called before a new value is stored; throwing refuses it and the field keeps its value.
    std::function<void(TField &, const QVariant &newValue)> OnValidate;
    // Called after a new value was stored.
    std::function<void(TField &)> OnChange;

    QString displayName() const { return DisplayLabel.isEmpty() ? FieldName : DisplayLabel; }
    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    // Only in edit or insert state (or for a calculated field inside OnCalcFields).
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    QString asString() const { return value().toString(); }
    qint64 asInteger() const { return value().toLongLong(); }
    Currency asCurrency() const;
    int index() const { return index_; }

private:
    friend class TIBExtDataSet;
    TIBExtDataSet *ds_ = nullptr;
    int index_ = 0;
    bool fromSelect_ = true;
};

class TIBExtDataSet : public QObject {
    Q_OBJECT
public:
    explicit TIBExtDataSet(Transaction &transaction, QObject *parent = nullptr);
    ~TIBExtDataSet() override;

    QString SelectSQL;
    QString InsertSQL;
    QString ModifySQL;
    QString DeleteSQL;
    QString RefreshSQL;            // one row by its key; re-reads the row after post and refresh()
    QStringList LockSQL;           // empty: the modify statement locks
    bool AutoCommit = false;
    bool FetchAllRecord = false;
    bool ProtectedEdit = false;

    std::function<void(TIBExtDataSet &, TLockStatus, const QString &message, TDataAction &action)> OnLockError;
    std::function<void(TIBExtDataSet &)> OnBeforeCheckrequired;
    std::function<void(TIBExtDataSet &)> BeforeEdit, AfterEdit, BeforeInsert, OnNewRecord, AfterInsert;
    std::function<void(TIBExtDataSet &)> BeforePost, AfterPost, BeforeDelete, AfterDelete, BeforeCancel, AfterCancel;
    std::function<void(TIBExtDataSet &)> AfterOpen, AfterScroll;
    // Fills the calculated fields of the current row (their setValue works inside it).
    std::function<void(TIBExtDataSet &)> OnCalcFields;

    Transaction &transaction() const { return *tr_; }
    void setTransaction(Transaction &transaction);

    // Parameters of the select statement, kept from one open to the next.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // Key by generator: on posting an insert whose field is null, the field gets the
    // generator's next value (before the required check).
    void setGenerator(const QString &fieldName, const QString &generatorName, int step = 1);
    // A field not in the select, filled by OnCalcFields. Only while the dataset is closed.
    TField &addCalculatedField(const QString &name, FieldType type);

    void setMaster(TIBExtDataSet *master);
    TIBExtDataSet *master() const { return master_; }

    // Builds the fields from the select statement without opening, so that their flags,
    // labels and hooks can be set first. open() does it too when needed.
    void prepareFields();
    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }
    void fetchAll();

    int recordCount() const { return int(rows_.size()); }
    int recNo() const { return cur_; }               // 0-based, -1 when empty
    bool isEmpty() const { return rows_.empty(); }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void next();
    void prior();
    void last();
    // Moves to row i, fetching up to it when needed; false when there is no such row.
    bool moveTo(int i);
    // Whether rows beyond the fetched ones may follow.
    bool canFetchMore() const;
    // Fetches up to n more rows; returns how many came.
    int fetchMore(int n);

    int fieldCount() const { return int(fields_.size()); }
    TField &field(int i) { return *fields_.at(size_t(i)); }
    TField *findField(const QString &name);
    TField &fieldByName(const QString &name);
    // A value of a fetched row without moving to it (for views).
    QVariant valueAt(int row, int field) const;

    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();

    TLockStatus LockRecord(bool raiseOnFailure);

signals:
    void rowsReset();
    void rowsFetched(int first, int last);
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged();

protected:
    virtual void checkEditable() const {}

private:
    friend class TField;
    QVariant fieldValue(const TField &f) const;
    void setFieldValue(TField &f, const QVariant &v);
    bool fetchOne();
    void readFields();
    void scrolled();
    void calc(Row &row);
    void bindFromRecord(Statement &st, const Row &current, const Row &old) const;
    void checkRequired();
    void doLockError(TLockStatus status, const QString &message, bool &retry);
    void setState(DataSetState s);
    void masterMoved();

    Transaction *tr_;
    std::unique_ptr<Statement> select_;
    QVector<QVariant> paramValues_;
    QStringList paramNames_;
    std::vector<std::unique_ptr<TField>> fields_;   // the select's columns, then calculated ones
    std::vector<Row> rows_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool allFetched_ = true;
    DataSetState state_ = DataSetState::Inactive;
    Row editRow_;                    // the row being edited or inserted
    Row oldRow_;                     // its values when the edit began
    Row *calcRow_ = nullptr;         // the row OnCalcFields works on
    QString generatorField_, generatorName_;
    int generatorStep_ = 1;
    TIBExtDataSet *master_ = nullptr;
    std::vector<TIBExtDataSet *> details_;
};

// The read-only query: a select with the fetch-all option; edit, insert and delete refuse.
class TIBExtQuery : public TIBExtDataSet {
    Q_OBJECT
public:
    using TIBExtDataSet::TIBExtDataSet;

protected:
    void checkEditable() const override;
};

} // namespace vb::db
