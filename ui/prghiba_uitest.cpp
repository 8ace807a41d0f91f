// The fault register over a system database that holds its three tables.

#include "ui/prghiba.h"

#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"
#include "ui/uitestsupport.h"
#include "ui/velmoradbgrid.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// The schema mirrors the module's SQL. The generator starts at 10. There are two priorities and
// one fix method. Fault 1 is urgent and unfixed; fault 2 is low priority and fixed, with its fix
// method and description set.
class FaultRegister : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        fx.run({"create table PRIORITY (PRIORITY_ID integer not null primary key, MEGNEVEZES varchar(30))",
                "create table JAVMOD (JAVMOD_ID integer not null primary key, MEGNEVEZES varchar(30))",
                "create table PRGHIBAK (PRGHIBA_ID integer not null primary key, PRIORITY_ID integer not null "
                "references PRIORITY, DATUM date not null, TARGY varchar(50) not null, LEIRAS blob sub_type text not null, "
                "JAVDATUM date, JAVMOD_ID integer references JAVMOD, JAVLEIR blob sub_type text)",
                "create generator GEN_PRGHIBA_ID",
                "set generator GEN_PRGHIBA_ID to 10",
                "insert into PRIORITY values (1, 'Sürgős')",
                "insert into PRIORITY values (2, 'Alacsony')",
                "insert into JAVMOD values (1, 'Programjavítás')",
                "insert into PRGHIBAK values (1, 1, date '2024-01-05', 'Lefagy a bérszámfejtés', 'x', null, null, null)",
                "insert into PRGHIBAK values (2, 2, date '2024-02-01', 'Rossz felirat', 'y', date '2024-02-03', 1, 'kész')"});
    }
    // The form is deleted through the QPointer. If it is already gone, data() is null and the
    // delete does nothing.
    void TearDown() override
    {
        delete form.data();
        ScriptedUser::TearDown();
    }
    Tfrm_PRGHIBA *open()
    {
        // The form's data module runs on the temporary database, so the module's SQL meets the
        // tables created in SetUp.
        form = new Tfrm_PRGHIBA(new Tdm_PRGHIBA(fx.db));
        form->show();
        return form;
    }
    db::test::TempDatabase fx;
    QPointer<Tfrm_PRGHIBA> form;
};

TEST_F(FaultRegister, ColumnsSortingByPriorityNameAndFixedFaultsStruckOut)
{
    Tfrm_PRGHIBA *w = open();
    QAbstractItemModel *m = w->gr_BROWSE()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Dátum", "Fontosság", "Tárgy", "Jav. dátum", "Jav, mód"}));

    // Column 1 is Fontosság. Sorting ascending by name puts "Alacsony" before "Sürgős", so the
    // fixed fault 2 becomes row 0 and the current record.
    w->gr_BROWSE()->headerClicked(1, Qt::NoModifier);
    EXPECT_TRUE(w->dm()->eds_PRGHIBA.SelectSQL.contains("order by PR.MEGNEVEZES asc"));
    EXPECT_EQ(w->dm()->eds_PRGHIBA.fieldByName("MEGNEVEZES").asString(), "Alacsony");

    auto *delegate = static_cast<QStyledItemDelegate *>(w->gr_BROWSE()->itemDelegate());
    // initStyleOption is protected. The local Open type re-exports it so the test can ask the
    // grid's delegate how a cell would be styled.
    auto style = [&](int row, int column) {
        QStyleOptionViewItem o;
        struct Open : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        };
        static_cast<Open *>(delegate)->initStyleOption(&o, m->index(row, column));
        return o;
    };
    // Row 0 is the fixed one now ("Alacsony").
    EXPECT_TRUE(style(0, 2).font.strikeOut());
    EXPECT_FALSE(style(0, 1).font.strikeOut());
    EXPECT_EQ(style(0, 1).palette.color(QPalette::Text), QColor(Qt::black));
    EXPECT_FALSE(style(1, 2).font.strikeOut());
}

TEST_F(FaultRegister, NewFaultIsDatedTodayAndSaved)
{
    Tfrm_PRGHIBA *w = open();
    // The script runs when the edit dialog opens modally. It fills the required priority, subject
    // and description, then posts.
    vb::test::whenModalOpens([](QWidget *dlg) {
        dlg->findChild<QComboBox *>("lc_PRIORITY")->setCurrentIndex(0);
        dlg->findChild<QLineEdit *>("ed_TARGY")->setText("Nem nyomtat");
        dlg->findChild<QPlainTextEdit *>("mm_LEIRAS")->setPlainText("A lista üres.");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->action("a_EDIT_INSERT")->trigger();
    db::Transaction reader(fx.db);
    db::Statement st(reader, "select PRGHIBA_ID, DATUM, TARGY, PRIORITY_ID from PRGHIBAK where TARGY = 'Nem nyomtat'");
    st.open();
    ASSERT_TRUE(st.fetch());
    // The generator stood at 10, so the key is 11. The date comes from OnNewRecord. Entry 0 of the
    // priority list is id 1, because that query is ordered by id.
    EXPECT_EQ(st.value(0).toInt(), 11);
    EXPECT_EQ(st.value(1).toDate(), QDate::currentDate());
    EXPECT_EQ(st.value(3).toInt(), 1);
    // The joined priority name is only known after the row is reread through RefreshSQL.
    EXPECT_EQ(w->dm()->eds_PRGHIBA.fieldByName("MEGNEVEZES").asString(), "Sürgős") << "the name is read back";
}

} // namespace
