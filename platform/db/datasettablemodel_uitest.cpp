/*
 * Drives DataSetTableModel through a real QTableView. It uses 250 employee rows in a temporary
 * database and a dataset with one read-only field and one hidden field. It checks the columns,
 * headers and formatting, fetching on scroll, editing with and without a refusing validate hook,
 * and emptying on close.
 */
#include "platform/db/datasettablemodel.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

using namespace vb;
using namespace vb::db;

namespace {

class ModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps referring to argc and argv for its whole life; the
        // instance is created once per process.
        static int argc = 1;
        static char name[] = "uitest";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        t.run({"create table DOLGOZO (ID integer not null primary key, NEV varchar(40) not null, BER numeric(18,4), "
               "BELEPES date)"});
        Transaction tr(t.db);
        Statement ins(tr, "insert into DOLGOZO values (:ID, :NEV, :BER, :BELEPES)");
        for (int i = 1; i <= 250; ++i) {
            ins.setParam("ID", i);
            // Zero-padded to three digits, e.g. "Dolgozó 001 Árvíztűrő", so the accented letters
            // also check that text round-trips.
            ins.setParam("NEV", QStringLiteral("Dolgozó %1 Árvíztűrő").arg(i, 3, 10, QLatin1Char('0')));
            // With four decimal places the raw value for row 1 is 1234.5678, which the model shows
            // as "1234,57".
            ins.setParam("BER", QVariant::fromValue(Currency::fromRaw(i * 12345678LL)));
            ins.setParam("BELEPES", QDate(1899, 12, 31).addDays(i));
            ins.execute();
        }
        tr.commit();
    }
    test::TempDatabase t;
};

TEST_F(ModelTest, ViewShowsTheRowsAndFetchesMoreOnScroll)
{
    Transaction tr(t.db);
    TIBExtDataSet ds(tr);
    ds.SelectSQL = "select ID, NEV, BER, BELEPES from DOLGOZO order by ID";
    // The update finds the row by the old key, OLD_ID.
    ds.ModifySQL = "update DOLGOZO set NEV = :NEV where ID = :OLD_ID";
    ds.prepareFields();
    ds.fieldByName("NEV").DisplayLabel = "Név";
    ds.fieldByName("ID").ReadOnly = true;
    // Hiding BELEPES leaves three columns: ID, NEV and BER.
    ds.fieldByName("BELEPES").Visible = false;
    ds.open();

    DataSetTableModel model(&ds);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    QApplication::processEvents();

    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Név");
    EXPECT_EQ(model.index(0, 1).data().toString(), "Dolgozó 001 Árvíztűrő");
    EXPECT_EQ(model.index(0, 2).data().toString(), "1234,57");
    EXPECT_EQ(model.index(0, 2).data(Qt::EditRole).value<Currency>(), Currency::fromRaw(12345678));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // The view asked for what it shows, not for every row.
    EXPECT_GE(model.rowCount(), 1);
    // Only the first batch has been fetched when the view is first shown, so the model holds fewer
    // than all 250 rows.
    EXPECT_LT(model.rowCount(), 250);

    view.scrollToBottom();
    // Fetches and scrolls until the dataset reports nothing left, processing events so the view
    // keeps up.
    while (model.canFetchMore({})) {
        model.fetchMore({});
        view.scrollToBottom();
        QApplication::processEvents();
    }
    EXPECT_EQ(model.rowCount(), 250);
    EXPECT_EQ(view.model()->index(249, 1).data().toString(), "Dolgozó 250 Árvíztűrő");
    EXPECT_TRUE(view.visualRect(model.index(249, 1)).isValid());

    // Editing through the model edits the dataset; the view sees the new value.
    EXPECT_TRUE(model.setData(model.index(3, 1), "Új Név"));
    // setData moved the dataset to row 3 and left it in edit state; the test posts.
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.recNo(), 3);
    ds.post();
    EXPECT_EQ(model.index(3, 1).data().toString(), "Új Név");
    // A validate hook that throws makes setData return false and keeps the thrown text in
    // lastError, with the cell unchanged.
    ds.fieldByName("NEV").OnValidate = [](TField &, const QVariant &) { throw DbError(QStringLiteral("Nem szabad")); };
    EXPECT_FALSE(model.setData(model.index(4, 1), "Másik"));
    EXPECT_EQ(model.lastError(), "Nem szabad");
    EXPECT_EQ(model.index(4, 1).data().toString(), "Dolgozó 005 Árvíztűrő");

    // Closing the dataset empties the view.
    ds.cancel();
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DisplayText, Formats)
{
    EXPECT_EQ(DataSetTableModel::displayText(QDate(2024, 3, 7)), "2024.03.07");
    EXPECT_EQ(DataSetTableModel::displayText(QVariant::fromValue(Currency::fromRaw(-5))), "0,00");
    EXPECT_EQ(DataSetTableModel::displayText(QVariant()), "");
}

} // namespace
