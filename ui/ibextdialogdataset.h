#pragma once
// The program's dataset (TIBExtDataSet) as a data-entry dialog's DialogDataset.
//
//   AddIBExtDataset(dialog, dm->eds_DOLGOZO);   // the adapter lives as long as the dialog
//
// Datasets of one dialog that share a database transaction share one DialogTransaction, so the
// dialog commits and rolls that transaction back once per save or cancel. While the dialog posts,
// the dataset's own AutoCommit is held back: a dialog commits all of its datasets together or none
// of them. A rollback re-reads the datasets that posted since the last commit, so they never show
// a row the database no longer has.

#include "ui/dialogdataset.h"

#include <QObject>
#include <QPointer>

namespace vb::db {
class TIBExtDataSet;
class Transaction;
}

namespace vb {

class Tfrm_CUSTOM_BASEDBDIALOG;
class IBExtDialogDataset;

class IBExtDialogTransaction : public QObject, public DialogTransaction {
    Q_OBJECT
public:
    IBExtDialogTransaction(db::Transaction &transaction, QObject *parent = nullptr);

    db::Transaction &transaction() const { return tr_; }
    void commitRetaining() override;
    void rollbackRetaining() override;

private:
    friend class IBExtDialogDataset;
    db::Transaction &tr_;
    QList<QPointer<IBExtDialogDataset>> datasets_;
};

class IBExtDialogDataset : public QObject, public DialogDataset {
    Q_OBJECT
public:
    IBExtDialogDataset(db::TIBExtDataSet &dataset, IBExtDialogTransaction &transaction, QObject *parent = nullptr);

    db::TIBExtDataSet *dataset() const { return alive_ ? ds_ : nullptr; }
    State state() const override;
    bool isModified() const override { return modified_; }
    void post() override;
    void cancel() override;
    DialogTransaction *transaction() const override { return tr_; }

private:
    friend class IBExtDialogTransaction;
    // After a rollback: the rows are read again, the cursor stays where it was.
    void reread();

    db::TIBExtDataSet *ds_;
    QPointer<QObject> alive_;   // the dataset, while it lives
    IBExtDialogTransaction *tr_;
    bool modified_ = false;
    bool uncommitted_ = false;
};

// Adds the dataset to the dialog's Datasets through an adapter the dialog owns; returns it.
IBExtDialogDataset *AddIBExtDataset(Tfrm_CUSTOM_BASEDBDIALOG *dialog, db::TIBExtDataSet &dataset);

} // namespace vb
