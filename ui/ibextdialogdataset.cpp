/*
 * Adapts a TIBExtDataSet to a dialog's DialogDataset and DialogTransaction. Each adapter registers
 * with the transaction adapter given to it, and AddIBExtDataset shares one transaction adapter
 * among a dialog's datasets on the same db::Transaction. The adapter tracks modification from the
 * dataset's signals and posts with the dataset's AutoCommit switched off, marking itself
 * uncommitted. A commit clears those marks; a rollback re-reads the marked datasets.
 */
#include "ui/ibextdialogdataset.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/basedbdialog.h"

namespace vb {

IBExtDialogTransaction::IBExtDialogTransaction(db::Transaction &transaction, QObject *parent)
    : QObject(parent), tr_(transaction)
{
}

void IBExtDialogTransaction::commitRetaining()
{
    tr_.commitRetaining();
    // Entries are QPointers, which become null when an adapter is destroyed, so null ones are
    // skipped.
    for (auto &ds : datasets_)
        if (ds)
            ds->uncommitted_ = false;
}

void IBExtDialogTransaction::rollbackRetaining()
{
    tr_.rollbackRetaining();
    // Only datasets that posted since the last commit are re-read, so their rows match the
    // database again after the rollback.
    for (auto &ds : datasets_)
        if (ds && ds->uncommitted_)
            ds->reread();
}

IBExtDialogDataset::IBExtDialogDataset(db::TIBExtDataSet &dataset, IBExtDialogTransaction &transaction, QObject *parent)
    : QObject(parent), ds_(&dataset), alive_(&dataset), tr_(&transaction)
{
    tr_->datasets_ << this;
    connect(&dataset, &db::TIBExtDataSet::stateChanged, this, [this] {
        // Entering Edit starts unmodified, entering Insert counts as modified, and any other state
        // clears the flag.
        if (alive_ && (ds_->state() == db::DataSetState::Edit || ds_->state() == db::DataSetState::Insert))
            modified_ = ds_->state() == db::DataSetState::Insert;
        else
            modified_ = false;
    });
    connect(&dataset, &db::TIBExtDataSet::rowChanged, this, [this] {
        if (isEditing())
            modified_ = true;
    });
    // A dataset already inserting when wrapped sends no state change, so it starts modified here.
    if (dataset.state() == db::DataSetState::Insert)
        modified_ = true;
}

DialogDataset::State IBExtDialogDataset::state() const
{
    if (!alive_)
        return State::Inactive;
    switch (ds_->state()) {
    case db::DataSetState::Inactive: return State::Inactive;
    case db::DataSetState::Browse: return State::Browse;
    case db::DataSetState::Edit: return State::Edit;
    case db::DataSetState::Insert: return State::Insert;
    }
    // Fallback for a state value outside the four listed cases.
    return State::Inactive;
}

void IBExtDialogDataset::post()
{
    if (!alive_)
        return;
    const bool autoCommit = ds_->AutoCommit;
    // AutoCommit is restored on both the throwing and the normal path; uncommitted_ is set only
    // after post succeeds, so a later rollback re-reads this dataset.
    ds_->AutoCommit = false;
    try {
        ds_->post();
    } catch (...) {
        ds_->AutoCommit = autoCommit;
        throw;
    }
    ds_->AutoCommit = autoCommit;
    uncommitted_ = true;
}

void IBExtDialogDataset::cancel()
{
    if (alive_)
        ds_->cancel();
}

void IBExtDialogDataset::reread()
{
    // Cleared first, even when the dataset is gone or closed, so it is never re-read twice.
    uncommitted_ = false;
    if (!alive_ || !ds_->active())
        return;
    // The record number is kept across the reopen; a position of 0 or less skips the move, and if
    // that row no longer exists the cursor goes to the last row.
    const int at = ds_->recNo();
    ds_->open();
    if (at > 0 && !ds_->moveTo(at))
        ds_->last();
}

IBExtDialogDataset *AddIBExtDataset(Tfrm_CUSTOM_BASEDBDIALOG *dialog, db::TIBExtDataSet &dataset)
{
    IBExtDialogTransaction *shared = nullptr;
    // Reuses the dialog's direct-child transaction adapter for the same db::Transaction, compared
    // by address; otherwise it makes a new one owned by the dialog.
    for (auto *t : dialog->findChildren<IBExtDialogTransaction *>(Qt::FindDirectChildrenOnly))
        if (&t->transaction() == &dataset.transaction())
            shared = t;
    if (!shared)
        shared = new IBExtDialogTransaction(dataset.transaction(), dialog);
    // Parented to the dialog, which owns the adapter from then on.
    auto *adapter = new IBExtDialogDataset(dataset, *shared, dialog);
    dialog->AddDataset(adapter);
    return adapter;
}

} // namespace vb
