// The save and cancel of a data-entry dialog over a real database: two rows edited in one
// dialog, written by statements in the dialog's transaction, read back by a transaction of its own.

#include "ui/basedbdialog.h"
#include "ui/uitestsupport.h"

#include "platform/db/testdb.h"

#include <QPushButton>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// Adapts a db::Transaction to the dialog's transaction interface. It holds only a reference, so
// the db::Transaction must outlive it.
class DbTransaction : public DialogTransaction {
public:
    explicit DbTransaction(db::Transaction &t) : t_(t) {}
    void commitRetaining() override { t_.commitRetaining(); }
    void rollbackRetaining() override { t_.rollbackRetaining(); }

private:
    db::Transaction &t_;
};

// One row in edit: post runs its statement in the dialog's transaction.
class RowDataset : public DialogDataset {
public:
    RowDataset(db::Transaction &t, DbTransaction &dialogTransaction, QString sql)
        : t_(t), dt_(dialogTransaction), sql_(std::move(sql)) {}

    void edit(QVariantMap values)
    {
        values_ = std::move(values);
        state_ = State::Edit;
    }
    State state() const override { return state_; }
    bool isModified() const override { return state_ == State::Edit; }
    void post() override
    {
        // The statement runs in the dialog's transaction, so its change is not visible to other
        // transactions until that transaction commits.
        db::Statement st(t_, sql_);
        // Each key of the edited values binds the statement parameter of the same name.
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            st.setParam(it.key(), it.value());
        st.execute();
        // The state changes to Browse only after execute returns, so a failed statement leaves the
        // dataset in Edit.
        state_ = State::Browse;
    }
    void cancel() override { state_ = State::Browse; }
    // Every RowDataset built on the same DbTransaction returns the same pointer, so the form
    // commits or rolls it back once per save or cancel.
    DialogTransaction *transaction() const override { return &dt_; }

private:
    db::Transaction &t_;
    DbTransaction &dt_;
    QString sql_;
    QVariantMap values_;
    State state_ = State::Browse;
};

class DialogOverDatabase : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        // The foreign key from DOLGOZOJOGV to DOLGOZO makes an insert naming a missing DOLGOZO_ID
        // fail when posted.
        fixture.run({"create table DOLGOZO (DOLGOZO_ID integer not null primary key, NEV varchar(60))",
                     "create table DOLGOZOJOGV (DOLGOZOJOGV_ID integer not null primary key, "
                     "DOLGOZO_ID integer not null references DOLGOZO, KEZDETE date not null)",
                     "insert into DOLGOZO values (1, 'Kiss Anna')"});
    }

    // What another clerk sees: only what was committed.
    QVariant committed(const char *sql)
    {
        // A fresh transaction on each call, so only committed data is read.
        db::Transaction reader(fixture.db);
        db::Statement st(reader, QString::fromUtf8(sql));
        st.open();
        // Returns an invalid QVariant when no row comes back.
        return st.fetch() ? st.value(0) : QVariant();
    }

    db::test::TempDatabase fixture;
};

TEST_F(DialogOverDatabase, RefusedSecondPostCommitsNothingAndLeavingRollsBackTheFirst)
{
    db::Transaction tr(fixture.db);
    DbTransaction dialogTr(tr);
    RowDataset employee(tr, dialogTr, "update DOLGOZO set NEV = :NEV where DOLGOZO_ID = :ID");
    RowDataset relationship(tr, dialogTr,
                            "insert into DOLGOZOJOGV (DOLGOZOJOGV_ID, DOLGOZO_ID, KEZDETE) values (:ID, :DOLGOZO_ID, :KEZDETE)");

    Tfrm_BASEDBDIALOG_SIMPLE dlg;
    // Makes the cancel click ask; answerYes below supplies the answer.
    dlg.setQuestionOnCancel(true);
    dlg.AddDataset(&employee);
    dlg.AddDataset(&relationship);
    employee.edit({{"NEV", "Kissné Nagy Anna"}, {"ID", 1}});
    relationship.edit({{"ID", 10}, {"DOLGOZO_ID", 99}, {"KEZDETE", QDate(2024, 3, 1)}}); // no employee 99
    dlg.show();

    // The click goes through postFromUser. The update is posted, the insert fails, and the error
    // is reported rather than thrown, with no commit and no accept.
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(user.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(user.texts(UiRequestKind::Error)[0].contains("FOREIGN KEY", Qt::CaseInsensitive))
        << user.texts(UiRequestKind::Error)[0].toStdString();
    // The posted update is not yet committed, so the separate reader still sees the old name.
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 1"), "Kiss Anna");

    user.answerYes();
    // The question is answered Yes, so Cancel rolls back the shared transaction and the dialog
    // closes.
    dlg.findChild<QPushButton *>("btn_CANCEL")->click();
    EXPECT_FALSE(dlg.isVisible());
    // Rolled back in the dialog's own transaction too, not only invisible to others.
    db::Statement own(tr, "select NEV from DOLGOZO where DOLGOZO_ID = 1");
    own.open();
    ASSERT_TRUE(own.fetch());
    EXPECT_EQ(own.value(0), "Kiss Anna");
}

TEST_F(DialogOverDatabase, CorrectedSaveCommitsBothRows)
{
    db::Transaction tr(fixture.db);
    DbTransaction dialogTr(tr);
    RowDataset employee(tr, dialogTr, "update DOLGOZO set NEV = :NEV where DOLGOZO_ID = :ID");
    RowDataset relationship(tr, dialogTr,
                            "insert into DOLGOZOJOGV (DOLGOZOJOGV_ID, DOLGOZO_ID, KEZDETE) values (:ID, :DOLGOZO_ID, :KEZDETE)");
    Tfrm_BASEDBDIALOG_SIMPLE dlg;
    dlg.AddDataset(&employee);
    dlg.AddDataset(&relationship);
    employee.edit({{"NEV", "Kissné Nagy Anna"}, {"ID", 1}});
    relationship.edit({{"ID", 10}, {"DOLGOZO_ID", 99}, {"KEZDETE", QDate(2024, 3, 1)}});
    // Called directly rather than through postFromUser, so the failed insert propagates as an
    // exception.
    EXPECT_ANY_THROW(dlg.Post());
    EXPECT_EQ(committed("select count(*) from DOLGOZOJOGV"), 0);

    // The first row stays posted but uncommitted, so only the corrected row needs editing again.
    relationship.edit({{"ID", 10}, {"DOLGOZO_ID", 1}, {"KEZDETE", QDate(2024, 3, 1)}});
    // This save posts the insert and commits the shared transaction once, which carries both
    // changes.
    dlg.Post();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 1"), "Kissné Nagy Anna");
    EXPECT_EQ(committed("select KEZDETE from DOLGOZOJOGV where DOLGOZOJOGV_ID = 10"), QDate(2024, 3, 1));
}

} // namespace
