/*
 * Integration tests for TIBExtDataSet and TIBExtQuery against a temporary database, with a second
 * attachment, `other`, that plays another client. Each test builds a dataset over the CEG table
 * through setUpCeg, opens it in its own transaction, and then checks edit locking, required-field
 * checks, auto-commit, generator keys, validation, master-detail following, calculated fields and
 * lazy fetching. Results are checked through dataset state, thrown errors and what `other` can
 * read.
 */
#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

using namespace vb;
using namespace vb::db;

namespace {

class DataSetTest : public ::testing::Test {
protected:
    // The schema gives the tests their edge cases. The NOT NULL on NEV makes it Required, and
    // CK_KOD lets a lock statement fail for a reason other than a conflict. The sequence restarted
    // at 10 makes the first generated key 11. The company with ID 1 has two employees and the one
    // with ID 2 has one.
    void SetUp() override
    {
        t.run({"create table CEG (ID integer not null primary key, NEV varchar(40) not null, MEGJ varchar(40), "
               "KOD integer not null, constraint CK_KOD check (KOD >= 0))",
               "create table DOLGOZO (ID integer not null primary key, CEG_ID integer not null, NEV varchar(40) not null, "
               "BER numeric(18,4))",
               "create sequence GEN_CEG_ID",
               "alter sequence GEN_CEG_ID restart with 10",
               "insert into CEG values (1, 'Első Kft.', null, 1)",
               "insert into CEG values (2, 'Második Bt.', null, 2)",
               "insert into DOLGOZO values (1, 1, 'Kiss Ádám', 1000)",
               "insert into DOLGOZO values (2, 1, 'Nagy Éva', 2000)",
               "insert into DOLGOZO values (3, 2, 'Tóth Ödön', 3000)"});
        // A separate connection to the same database, so its uncommitted changes hold row locks
        // against the dataset and it sees only committed data.
        other.connect(t.params);
    }

    // Installs the select, modify, insert, delete and refresh statements used by every CEG test.
    // Later tests blank or replace ModifySQL and InsertSQL to change how edit and post behave.
    void setUpCeg(TIBExtDataSet &ds)
    {
        ds.SelectSQL = "select ID, NEV, MEGJ, KOD from CEG order by ID";
        ds.ModifySQL = "update CEG set NEV = :NEV, MEGJ = :MEGJ, KOD = :KOD where ID = :OLD_ID";
        ds.InsertSQL = "insert into CEG (ID, NEV, MEGJ, KOD) values (:ID, :NEW_NEV, :MEGJ, :KOD)";
        ds.DeleteSQL = "delete from CEG where ID = :OLD_ID";
        ds.RefreshSQL = "select ID, NEV, MEGJ, KOD from CEG where ID = :ID";
    }

    // Reads in a fresh transaction of the other attachment, so it only sees committed changes. It
    // returns a null QString when the row is gone.
    QString nameSeenByOther(int id)
    {
        Transaction tr(other);
        Statement q(tr, "select NEV from CEG where ID = :ID");
        q.setParam("ID", id);
        const auto rows = q.fetchAll();
        return rows.empty() ? QString() : rows[0][0].toString();
    }

    test::TempDatabase t;
    Connection other;
};

TEST_F(DataSetTest, ProtectedEditRefusesARowHeldByAnotherAttachment)
{
    // The uncommitted update makes `other` hold row 1 until holder commits, so a protected edit of
    // row 1 conflicts.
    Transaction holder(other);
    Statement(holder, "update CEG set MEGJ = 'fogva' where ID = 1").execute();

    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.ProtectedEdit = true;
    ds.open();
    std::vector<TLockStatus> seen;
    // The callback records each lock status it is given. It leaves the action alone, so the edit
    // fails with the conflict message.
    ds.OnLockError = [&](TIBExtDataSet &, TLockStatus s, const QString &, TDataAction &) { seen.push_back(s); };
    try {
        ds.edit();
        FAIL() << "edit of a held row started";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), "Az adat nem módosítható, mert szerkesztés alatt áll!");
    }
    EXPECT_EQ(seen, std::vector<TLockStatus>{TLockStatus::lsUnknownError});
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // Abort: the edit silently does not start.
    ds.OnLockError = [](TIBExtDataSet &, TLockStatus, const QString &, TDataAction &a) { a = TDataAction::daAbort; };
    EXPECT_THROW(ds.edit(), EAbort);
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // Retry: the other side commits while we are asked, and the lock then succeeds.
    int asked = 0;
    // The callback commits the holder before asking for a retry, so the second lock attempt finds
    // the row free. `asked` proves the callback ran exactly once.
    ds.OnLockError = [&](TIBExtDataSet &, TLockStatus, const QString &, TDataAction &a) {
        ++asked;
        holder.commit();
        a = TDataAction::daRetry;
    };
    ds.edit();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    // Now we hold the row: the other side cannot change it.
    Transaction second(other);
    // Once the edit has started, the dataset's lock statement has touched row 1 in its own
    // transaction, so a write from the other attachment is refused.
    EXPECT_THROW(Statement(second, "update CEG set MEGJ = 'x' where ID = 1").execute(), DbError);
}

TEST_F(DataSetTest, LockOutcomesOtherThanConflict)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.ProtectedEdit = true;
    ds.open();
    // Deleted by another client since we read it.
    {
        Transaction o(other);
        // The delete is committed, so the dataset still shows row 1 but the lock statement finds
        // no row to change.
        Statement(o, "delete from CEG where ID = 1").execute();
        o.commit();
    }
    try {
        ds.edit();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), "Az adat nem módosítható, mert nem található!");
    }
    // A lock statement that changes several rows.
    ds.next();
    // The current row is now ID 2, so the lock condition becomes CEG_ID = 1, which matches two
    // employees. This yields the several-rows error.
    ds.LockSQL = QStringList{"update DOLGOZO set NEV = NEV", "where CEG_ID = :OLD_ID - 1"};
    try {
        ds.edit();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), "Több sort akar módosítani egyszerre!");
    }
    // Any other database error keeps its own text: it is no sign of another editor.
    ds.LockSQL = QStringList{"update CEG set KOD = -1 where ID = :ID"};
    try {
        ds.edit();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("CK_KOD")) << e.text().toStdString();
    }
    // A lock parameter without a field of its name is left as it is (null here).
    ds.LockSQL = QStringList{"update CEG set NEV = NEV where ID = :ID or ID = :NINCS"};
    EXPECT_EQ(ds.LockRecord(false), TLockStatus::lsSuccess);
    // Without a modify statement there is nothing to lock with, LockSQL or not.
    ds.ModifySQL = " ";
    try {
        ds.edit();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), "Az adatot nem lehet zárolni, mert az \"Update SQL\" nincs megadava!");
    }
}

TEST_F(DataSetTest, RequiredFieldsStopThePostUnlessReadOnlyOrCalculated)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.open();
    TField &nev = ds.fieldByName("NEV");
    nev.DisplayLabel = "Cégnév";
    EXPECT_TRUE(nev.Required);
    EXPECT_FALSE(ds.fieldByName("MEGJ").Required);
    // With Required cleared, KOD can only get its value from the OnBeforeCheckrequired callback,
    // which must run before the check.
    ds.fieldByName("KOD").Required = false; // the database default is not enough: ask for it
    int before = 0;
    ds.OnBeforeCheckrequired = [&](TIBExtDataSet &d) { ++before; d.fieldByName("KOD").setValue(5); };
    ds.insert();
    ds.fieldByName("ID").setValue(50);
    try {
        // NEV was never set on the new row, so the required check throws. The message is built
        // from DisplayLabel rather than the field name.
        ds.post();
        FAIL() << "posted without a name";
    } catch (const ERequiredException &e) {
        EXPECT_EQ(e.message(), "A mezőt 'Cégnév' kötelező kitölteni");
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(ds.state(), DataSetState::Insert);

    // Read-only or calculated: the check lets it through (the engine then decides).
    nev.ReadOnly = true;
    // Both statements are replaced with a harmless update. Otherwise the engine would reject the
    // null NEV through NOT NULL once the required check let it pass.
    ds.ModifySQL = ds.InsertSQL = "update CEG set MEGJ = 'x' where ID = 1";
    ds.post();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    ds.edit();
    nev.ReadOnly = false;
    nev.Calculated = true;
    nev.setValue(QVariant());
    ds.post();
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(DataSetTest, AutoCommitMakesPostAndDeleteVisibleToOthers)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.AutoCommit = true;
    ds.open();
    ds.edit();
    ds.fieldByName("NEV").setValue("Új név Kft.");
    ds.post();
    EXPECT_EQ(nameSeenByOther(1), "Új név Kft.");
    // The post committed with retaining, so the transaction the dataset was opened in is still
    // active.
    EXPECT_TRUE(tr.active()); // committed retaining: the context stays

    ds.last();
    ds.deleteRecord();
    // The delete was committed as well, so the other attachment finds no row 2. The dataset keeps
    // one row.
    EXPECT_EQ(nameSeenByOther(2), "");
    EXPECT_EQ(ds.recordCount(), 1);

    // Without auto-commit another attachment does not see the change yet.
    ds.AutoCommit = false;
    ds.first();
    ds.edit();
    ds.fieldByName("NEV").setValue("Még nem");
    ds.post();
    EXPECT_EQ(nameSeenByOther(1), "Új név Kft.");
}

TEST_F(DataSetTest, GeneratorKeyAndRefreshOnInsert)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.setGenerator("ID", "GEN_CEG_ID");
    // KOD is NOT NULL and is never set by the test, so each new record gets it here.
    ds.OnNewRecord = [](TIBExtDataSet &d) { d.fieldByName("KOD").setValue(0); };
    ds.open();
    ds.append();
    // The generator fills ID only at post. Before that the field stays null.
    EXPECT_TRUE(ds.fieldByName("ID").isNull());
    ds.fieldByName("NEV").setValue("Harmadik Zrt.");
    ds.post();
    // The sequence was restarted with 10, so its next value is 11.
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 11);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.recordCount(), 3);
    ds.refresh();
    EXPECT_EQ(ds.fieldByName("NEV").asString(), "Harmadik Zrt.");

    // Cancelling an insert removes the new row again.
    ds.insert();
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(DataSetTest, ValidateRefusesAndTheFieldKeepsItsValue)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    setUpCeg(ds);
    ds.open();
    TField &nev = ds.fieldByName("NEV");
    QStringList changed;
    // Throwing from OnValidate rejects the new value before it is stored. The field keeps its
    // previous value and OnChange is not called for it.
    nev.OnValidate = [](TField &, const QVariant &v) {
        if (v.toString().startsWith(' '))
            throw std::runtime_error("szóközzel kezdődik");
    };
    nev.OnChange = [&](TField &f) { changed << f.asString(); };
    ds.edit();
    nev.setValue("Jó név");
    EXPECT_THROW(nev.setValue(" rossz"), std::runtime_error);
    EXPECT_EQ(nev.asString(), "Jó név");
    EXPECT_EQ(changed, QStringList{"Jó név"});
    ds.cancel();
    // Cancel restores the value read from the database, not the last accepted edit.
    EXPECT_EQ(nev.asString(), "Első Kft.");
    // Outside edit a value cannot be set.
    EXPECT_THROW(nev.setValue("x"), DbError);
}

TEST_F(DataSetTest, DetailFollowsItsMaster)
{
    Transaction tr(t.db);
    TIBExtDataSet ceg(tr);
    setUpCeg(ceg);
    TIBExtDataSet dolgozo(tr);
    // The :ID parameter takes its value from the master's ID field. Company 1 therefore gives two
    // rows and company 2 gives one.
    dolgozo.SelectSQL = "select ID, NEV, BER from DOLGOZO where CEG_ID = :ID order by ID";
    dolgozo.FetchAllRecord = true;
    dolgozo.setMaster(&ceg);
    ceg.open();
    dolgozo.open();
    EXPECT_EQ(dolgozo.recordCount(), 2);
    ceg.next();
    ASSERT_EQ(dolgozo.recordCount(), 1);
    EXPECT_EQ(dolgozo.fieldByName("NEV").asString(), "Tóth Ödön");
    EXPECT_EQ(dolgozo.fieldByName("BER").asCurrency(), Currency(3000));
    ceg.insert();
    // A new master row has a null ID, so the detail selects nothing.
    EXPECT_EQ(dolgozo.recordCount(), 0);
    ceg.cancel();
    ceg.first();
    EXPECT_EQ(dolgozo.recordCount(), 2);
    ceg.close();
    // Closing the master also closes the detail.
    EXPECT_FALSE(dolgozo.active());
}

TEST_F(DataSetTest, CalculatedFieldsAndQuery)
{
    Transaction tr(t.db);
    TIBExtQuery q(tr);
    q.SelectSQL = "select ID, NEV, BER from DOLGOZO where BER >= :MIN order by ID";
    q.FetchAllRecord = true;
    TField &dupla = q.addCalculatedField("DUPLA", FieldType::Fixed);
    q.OnCalcFields = [](TIBExtDataSet &d) {
        d.fieldByName("DUPLA").setValue(QVariant::fromValue(d.fieldByName("BER").asCurrency() * 2));
    };
    // With MIN at 2000, two employees qualify: those earning 2000 and 3000. Their doubled values
    // are 4000 and 6000.
    q.setParam("MIN", QVariant::fromValue(Currency(2000)));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_FALSE(q.canFetchMore());
    EXPECT_EQ(dupla.asCurrency(), Currency(4000));
    q.next();
    EXPECT_EQ(dupla.asCurrency(), Currency(6000));
    EXPECT_TRUE(dupla.Calculated);
    // A query has no modify or delete statements here, so editing or deleting its rows throws.
    EXPECT_THROW(q.edit(), DbError);
    EXPECT_THROW(q.deleteRecord(), DbError);

    // Without fetch-all the rows come as they are visited.
    TIBExtDataSet lazy(tr);
    lazy.SelectSQL = "select ID from DOLGOZO order by ID";
    lazy.open();
    // Without FetchAllRecord, only the first row has been fetched after open. Moving to the last
    // row fetches the other two.
    EXPECT_EQ(lazy.recordCount(), 1);
    EXPECT_TRUE(lazy.canFetchMore());
    lazy.last();
    EXPECT_EQ(lazy.recordCount(), 3);
    EXPECT_EQ(lazy.fieldByName("ID").asInteger(), 3);
}

} // namespace
