// The sample pay list over a real database: the same pages as over the in-memory tables.

#include "platform/db/testdb.h"
#include "platform/report/report.h"
#include "platform/report/statementdataset.h"

#include <gtest/gtest.h>

using namespace vb;

// The pay list's text dump as prepared from in-memory tables; the database run must reproduce it
// exactly.
QString memoryPayListDump();

namespace {

TEST(ReportOverDatabase, SampleListMatchesTheInMemoryOne)
{
    db::test::TempDatabase fdb;
    fdb.run({
        "create table DOLGOZO (ID integer not null primary key, NEV varchar(60), OSZTALY varchar(40),"
        " BELEPES date, BER numeric(18,4))",
        "create table TETEL (ID integer not null primary key, DOLGOZO_ID integer not null,"
        " MEGNEVEZES varchar(60), OSSZEG numeric(18,4))",
    });
    // Each employee's items add up to their pay, so the item totals and pay columns agree on every
    // row.
    fdb.run({
        "insert into DOLGOZO values (1, 'Kovács Anna', 'Bérszámfejtés', '2019-03-01', 450000)",
        "insert into DOLGOZO values (2, 'Nagy Péter', 'Bérszámfejtés', '2020-07-15', 398500.5)",
        "insert into DOLGOZO values (3, 'O''Brien Máté', 'Gyártás', '2021-01-04', 512000)",
        "insert into DOLGOZO values (4, 'Szabó Éva', 'Raktár', '2018-11-20', 365000)",
        "insert into DOLGOZO values (5, 'Tóth Ödön', 'Raktár', '2022-05-02', 401250)",
        "insert into TETEL values (1, 1, 'Alapbér', 400000)",
        "insert into TETEL values (2, 1, 'Pótlék', 50000)",
        "insert into TETEL values (3, 2, 'Alapbér', 398500.5)",
        "insert into TETEL values (4, 3, 'Alapbér', 480000)",
        "insert into TETEL values (5, 3, 'Túlóra', 32000)",
        "insert into TETEL values (6, 4, 'Alapbér', 365000)",
        "insert into TETEL values (7, 5, 'Alapbér', 380000)",
        "insert into TETEL values (8, 5, 'Műszakpótlék', 21250)",
    });

    db::Transaction tr(fdb.db);
    // Ordering by department, then ID, delivers the rows already grouped, as the group bands need:
    // a group ends where the department changes.
    StatementDataSet dolgozo(tr, "select ID, NEV, OSZTALY, BELEPES, BER from DOLGOZO order by OSZTALY, ID");
    StatementDataSet tetel(tr, "select DOLGOZO_ID, MEGNEVEZES, OSSZEG from TETEL where DOLGOZO_ID = :DOLGOZO_ID order by ID");
    // Ties the detail's DOLGOZO_ID parameter to the master's ID, so each re-open fetches the
    // current employee's items.
    tetel.setMasterLink(&dolgozo, "ID", "DOLGOZO_ID");
    Report r;
    r.setReportFolder(VB_TEST_DIR "/testdata");
    ASSERT_TRUE(r.loadTemplate("berlista.frf"));
    r.addDataSet("dolgozo", &dolgozo);
    r.addDataSet("tetel", &tetel);
    r.setVariable("CEGNEV", QString::fromUtf8("Próba Kft."));
    r.setVariable("KELT", QDate(2024, 3, 15));
    int moves = 0;
    r.setMasterMovedHook([&](const MasterMove &) { ++moves; });
    // Three pages, one per department; five master moves, one per employee; and five detail opens,
    // one re-open per master row.
    ASSERT_EQ(r.prepare(), 3);
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(tetel.openCount(), 5);

    EXPECT_EQ(r.preparedPages().textDump(), memoryPayListDump());
}

} // namespace
