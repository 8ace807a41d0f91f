#pragma once
// What a data-entry dialog needs of a dataset it edits and of the transaction behind it. The
// program's datasets are adapted to this; the dialog knows nothing else of them.

namespace vb {

class DialogTransaction {
public:
    virtual ~DialogTransaction() = default;
    // Both keep the transaction open for the dialog's next round (commit and rollback retaining).
    virtual void commitRetaining() = 0;
    virtual void rollbackRetaining() = 0;
};

class DialogDataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    virtual ~DialogDataset() = default;
    virtual State state() const = 0;
    virtual bool isModified() const = 0;
    // Writes the edited row into its transaction; throws when the database refuses it.
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual DialogTransaction *transaction() const = 0;

    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }
};

} // namespace vb
