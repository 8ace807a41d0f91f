// A data-entry dialog over the program's real dataset: save commits every dataset together,
// leaving rolls back and the datasets show again what the database holds.

#include "ui/ibextdialogdataset.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"
#include "ui/basedbdialog.h"
#include "ui/uitestsupport.h"

#include <QPushButton>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// Two tables joined by a foreign key, with both datasets on one transaction and AutoCommit on, so
// the tests can see whether the dialog holds the dataset's own commit back.
class IBExtDialog : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        fixture.run({"create table DOLGOZO (DOLGOZO_ID integer not null primary key, NEV varchar(60) not null)",
                     "create table DOLGOZOJOGV (DOLGOZOJOGV_ID integer not null primary key, "
                     "DOLGOZO_ID integer not null references DOLGOZO, KEZDETE date)",
                     "insert into DOLGOZO values (1, 'Kiss Anna')"});
        employees.SelectSQL = "select DOLGOZO_ID, NEV from DOLGOZO order by DOLGOZO_ID";
        employees.ModifySQL = "update DOLGOZO set NEV = :NEV where DOLGOZO_ID = :OLD_DOLGOZO_ID";
        employees.InsertSQL = "insert into DOLGOZO (DOLGOZO_ID, NEV) values (:DOLGOZO_ID, :NEV)";
        employees.AutoCommit = true;
        relationships.SelectSQL = "select DOLGOZOJOGV_ID, DOLGOZO_ID, KEZDETE from DOLGOZOJOGV";
        relationships.InsertSQL = "insert into DOLGOZOJOGV values (:DOLGOZOJOGV_ID, :DOLGOZO_ID, :KEZDETE)";
        relationships.AutoCommit = true;
        employees.open();
        relationships.open();
    }

    // Reads through a separate transaction, so it sees only what is committed and not the unsaved
    // posts on tr.
    QVariant committed(const char *sql)
    {
        db::Transaction reader(fixture.db);
        db::Statement st(reader, QString::fromUtf8(sql));
        st.open();
        return st.fetch() ? st.value(0) : QVariant();
    }

    db::test::TempDatabase fixture;
    // Members are built in declaration order and destroyed in reverse, so the datasets go before
    // their transaction and the transaction before the database.
    db::Transaction tr{fixture.db};
    db::TIBExtDataSet employees{tr};
    db::TIBExtDataSet relationships{tr};
};

TEST_F(IBExtDialog, SaveCommitsAllDatasetsOnceAndOnlyWhenEveryPostSucceeded)
{
    Tfrm_BASEDBDIALOG_SIMPLE dlg;
    IBExtDialogDataset *e = AddIBExtDataset(&dlg, employees);
    IBExtDialogDataset *r = AddIBExtDataset(&dlg, relationships);
    // Both datasets use tr, so AddIBExtDataset gives them the same transaction adapter.
    EXPECT_EQ(e->transaction(), r->transaction()) << "one transaction, one commit";

    employees.edit();
    // Entering Edit alone is not a change; setting a field value makes the adapter modified.
    EXPECT_FALSE(e->isModified());
    employees.fieldByName("NEV").setValue("Kissné Nagy Anna");
    EXPECT_TRUE(e->isModified());
    relationships.insert();
    relationships.fieldByName("DOLGOZOJOGV_ID").setValue(10);
    // 99 breaks the foreign key, so the second post is refused after the first has already posted.
    relationships.fieldByName("DOLGOZO_ID").setValue(99); // no such employee
    dlg.show();
    // The test expects the dialog to stay open with one error, nothing committed, employees back
    // in Browse after its own post, and AutoCommit restored to true.
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(user.texts(UiRequestKind::Error).size(), 1);
    // The dataset's own AutoCommit did not commit the first post behind the dialog's back.
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 1"), "Kiss Anna");
    EXPECT_EQ(employees.state(), db::DataSetState::Browse);
    EXPECT_TRUE(employees.AutoCommit);

    // After the key is fixed, a second save posts the insert, and one commit stores both the
    // earlier employee post and the new row.
    relationships.fieldByName("DOLGOZO_ID").setValue(1);
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 1"), "Kissné Nagy Anna");
    EXPECT_EQ(committed("select DOLGOZO_ID from DOLGOZOJOGV where DOLGOZOJOGV_ID = 10"), 1);
}

TEST_F(IBExtDialog, LeavingRollsBackAndTheDatasetsShowWhatTheDatabaseHolds)
{
    Tfrm_BASEDBDIALOG_SIMPLE dlg;
    AddIBExtDataset(&dlg, employees);
    AddIBExtDataset(&dlg, relationships);
    employees.edit();
    employees.fieldByName("NEV").setValue("Kissné Nagy Anna");
    relationships.insert();
    relationships.fieldByName("DOLGOZOJOGV_ID").setValue(10);
    relationships.fieldByName("DOLGOZO_ID").setValue(99);
    dlg.show();
    // The employee edit posts and the relationship insert is refused, leaving one uncommitted post
    // behind.
    dlg.findChild<QPushButton *>("btn_POST")->click(); // first posts, second refused
    ASSERT_EQ(user.texts(UiRequestKind::Error).size(), 1);

    // Cancel rolls back; employees posted since the last commit, so it is re-read and shows the
    // old name again, and the refused insert leaves no row.
    dlg.findChild<QPushButton *>("btn_CANCEL")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(employees.state(), db::DataSetState::Browse);
    EXPECT_EQ(employees.fieldByName("NEV").asString(), "Kiss Anna") << "the rolled-back post is not shown";
    EXPECT_EQ(relationships.recordCount(), 0) << "the unsaved insert is gone";
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 1"), "Kiss Anna");
    EXPECT_EQ(committed("select count(*) from DOLGOZOJOGV"), 0);
}

TEST_F(IBExtDialog, RequiredFieldRefusalKeepsTheDialogAndTheEdit)
{
    Tfrm_BASEDBDIALOG_SIMPLE dlg;
    AddIBExtDataset(&dlg, employees);
    // NEV is not null and stays unset, so the post is refused with an error that names the field.
    employees.insert();
    employees.fieldByName("DOLGOZO_ID").setValue(2);
    dlg.show();
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_TRUE(dlg.isVisible());
    // The refusal keeps the dataset in Insert, so the user's typed values survive for the next
    // try.
    EXPECT_EQ(employees.state(), db::DataSetState::Insert);
    ASSERT_EQ(user.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(user.texts(UiRequestKind::Error)[0].contains("NEV")) << user.texts(UiRequestKind::Error)[0].toStdString();

    // Once NEV is filled, the same dialog's save posts and commits the new row.
    employees.fieldByName("NEV").setValue("Nagy Béla");
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_EQ(committed("select NEV from DOLGOZO where DOLGOZO_ID = 2"), "Nagy Béla");
}

} // namespace
