// The browse window over a real database of a few thousand rows: sorting and narrowing rewrite
// the statement and the database does the work; typed values never become SQL text; a default
// condition is never widened; bookmarks narrow and restore the list.

#include "ui/basebrowse.h"

#include "platform/db/events.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/testdb.h"
#include "ui/basedbdialog.h"
#include "ui/filteredit.h"
#include "ui/uitestsupport.h"
#include "ui/threadedtimer.h"
#include "ui/useroptions.h"
#include "ui/velmoradbgrid.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <QAction>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// Rows sets the table size, and several expected counts follow from it: CEG_ID is i % 3, so a
// default of CEG_ID 0 or 1 keeps 2000 of the 3000 rows.
constexpr int Rows = 3000;

// The data module a browse window attaches to: one transaction and one dataset over DOLGOZO, named
// like a designed module.
class TestModule : public QObject {
public:
    // The transaction is declared before the dataset, so it is built first and the dataset is made
    // over it.
    explicit TestModule(db::Connection &c) : tr(c), eds(tr)
    {
        setObjectName(QStringLiteral("dm_TEST"));
        // The alias D is what the sort clauses and default conditions below refer to; further
        // clauses are appended after a line break.
        eds.SelectSQL = "select D.DOLGOZO_ID, D.NEV, D.CEG_ID, D.BELEPES\nfrom DOLGOZO D";
        // An edit writes NEV only, and the row is found by its old key.
        eds.ModifySQL = "update DOLGOZO set NEV = :NEV where DOLGOZO_ID = :OLD_DOLGOZO_ID";
        eds.InsertSQL = "insert into DOLGOZO (DOLGOZO_ID, NEV, CEG_ID) values (:DOLGOZO_ID, :NEV, :CEG_ID)";
        eds.DeleteSQL = "delete from DOLGOZO where DOLGOZO_ID = :OLD_DOLGOZO_ID";
    }
    db::Transaction tr;
    db::TIBExtDataSet eds;
};

// A list window built in the order derived windows use: attach the module, configure the grid,
// open the dataset, call BrowseCreate, then set the search fields.
class TestBrowse : public Tfrm_BASE_BROWSE {
public:
    explicit TestBrowse(TestModule *dm, const QString &defaultWhere = {})
    {
        AttachDataModule(dm);
        // The column whose value identifies a row for the grid.
        gr_BROWSE()->KeyField = QStringLiteral("DOLGOZO_ID");
        // Only these two columns react to header clicks, so DOLGOZO_ID and CEG_ID stay unsortable.
        gr_BROWSE()->Sortablecolumns = {QStringLiteral("NEV"), QStringLiteral("BELEPES")};
        gr_BROWSE()->SortCollate = QStringLiteral("PXW_HUNDC");
        // The search field gets the default condition too, so a later search is combined with it
        // rather than replacing it.
        bfe_DATA()->setDefaultWhere(defaultWhere);
        if (!defaultWhere.isEmpty()) {
            // The default is written into the statement before it is opened, so the first fetch
            // already holds only its rows.
            dm->eds.SelectSQL += QStringLiteral("\nwhere ") + defaultWhere;
        }
        dm->eds.open();
        // BrowseCreate runs after the dataset is open and the grid is configured.
        BrowseCreate(&dm->eds);
        // Three searchable fields, each with its own default match method: names by prefix,
        // company and entry date by equality.
        bfe_FIELD()->setDisplayFields({{QStringLiteral("Név"), QStringLiteral("NEV"), TCharcases::ecNormal, {}, 0, TFiltermethod::fmStartingwith},
                                       {QStringLiteral("Cég"), QStringLiteral("CEG_ID"), TCharcases::ecNormal, {}, 0, TFiltermethod::fmEqual},
                                       {QStringLiteral("Belépés"), QStringLiteral("BELEPES"), TCharcases::ecNormal, {}, 0, TFiltermethod::fmEqual}});
        bfe_FIELD()->setDefaultField(QStringLiteral("NEV"));
    }
    db::TIBExtDataSet &ds() { return *BrowseDataSet(); }
};

// A list window class of its own, as ShowBrowse looks for an open one by class.
class PickBrowse : public TestBrowse {
    Q_OBJECT
public:
    using TestBrowse::TestBrowse;
};

// One temporary database for the whole suite, windows made per test, and scripted answers to every
// question a window asks.
class BrowseOverDatabase : public ScriptedUser {
protected:
    static void SetUpTestSuite()
    {
        // Built once for all tests, so rows a test commits (an edit, a delete, another client's
        // insert) are still there for the tests after it.
        fixture = new db::test::TempDatabase;
        fixture->run({"create table DOLGOZO (DOLGOZO_ID integer not null primary key, NEV varchar(60), "
                      "CEG_ID integer, BELEPES date)"});
        {
            // One prepared statement in one transaction: a few thousand rows in a moment.
            db::Transaction tr(fixture->db);
            db::Statement st(tr, "insert into DOLGOZO values (:ID, :NEV, :CEG_ID, :BELEPES)");
            for (int i = 1; i <= Rows; ++i) {
                // Worked example: i = 7 gives "Dolgozó 0007", CEG_ID 1 and BELEPES 2015-01-08.
                st.setParam("ID", i);
                st.setParam("NEV", QStringLiteral("Dolgozó %1").arg(i, 4, 10, QLatin1Char('0')));
                st.setParam("CEG_ID", i % 3);
                st.setParam("BELEPES", QDate(2015, 1, 1).addDays(i));
                st.execute();
            }
            tr.commit();
        }
        // Each trigger posts its named event once per changed row. They are created after the bulk
        // load, so the insert loop posts none.
        fixture->run({"create trigger DOLGOZO_I for DOLGOZO after insert as begin post_event 'I_DOLGOZO'; end",
                      "create trigger DOLGOZO_U for DOLGOZO after update as begin post_event 'U_DOLGOZO'; end",
                      "create trigger DOLGOZO_D for DOLGOZO after delete as begin post_event 'D_DOLGOZO'; end"});
        // Two names for collation and quoting: one with an apostrophe, doubled in the SQL text,
        // and one starting with Á.
        fixture->run({
                      "update DOLGOZO set NEV = 'O''Brien Ádám' where DOLGOZO_ID = 7",
                      "update DOLGOZO set NEV = 'Ábel Zita' where DOLGOZO_ID = 8"});
    }
    static void TearDownTestSuite()
    {
        delete fixture;
        fixture = nullptr;
    }

    // Each call makes a new window over a data module of its own and records it for TearDown.
    TestBrowse *open(const QString &defaultWhere = {})
    {
        auto *w = new TestBrowse(new TestModule(fixture->db), defaultWhere);
        w->show();
        windows.push_back(w);
        return w;
    }
    void TearDown() override
    {
        // These are QPointers: windows that already freed themselves are null here, and deleting
        // null does nothing.
        for (auto &w : windows)
            delete w.data();
        // Puts back the reader that was in place before this test's first switches call.
        if (readerInstalled)
            installUserParamReader(previousReader);
        ScriptedUser::TearDown();
    }

    // The user's switches for this test; any other name is off.
    void switches(QHash<QString, QString> values)
    {
        // The hash is copied into the reader, so the caller's map may go away afterwards.
        auto reader = [values](const QString &name) { return values.value(name); };
        // Only the first call keeps the reader it replaces. A second call within one test
        // therefore never records this test's own reader as the one to restore.
        if (!readerInstalled)
            previousReader = installUserParamReader(reader);
        else
            installUserParamReader(reader);
        readerInstalled = true;
    }
    // What a module entry passes to ShowBrowse: a window over a data module of its own.
    std::function<PickBrowse *()> entry(int *made = nullptr)
    {
        // When given, made counts how often ShowBrowse really builds a window; the int it points
        // to must outlive every call.
        return [made] {
            if (made)
                ++*made;
            // The default keeps a picker to ids 1 to 20, so the rows selected by index 2 and 4
            // exist.
            return new PickBrowse(new TestModule(fixture->db), QStringLiteral("D.DOLGOZO_ID <= 20"));
        };
    }
    // Another client's change, committed.
    void otherClient(const char *sql)
    {
        // A separate connection makes the change come from another client. Its event alerts are
        // delivered when that transaction commits.
        db::Connection c;
        c.connect(fixture->params);
        db::Transaction tr(c);
        db::Statement st(tr, QString::fromUtf8(sql));
        st.execute();
        tr.commit();
    }

    UserParamReader previousReader;
    bool readerInstalled = false;

    // Reads the first column of the first row in a transaction of its own, and gives a null
    // QVariant when no row comes back.
    QVariant scalar(const QString &sql)
    {
        db::Transaction tr(fixture->db);
        db::Statement st(tr, sql);
        st.open();
        return st.fetch() ? st.value(0) : QVariant();
    }
    int rowsOf(db::TIBExtDataSet &ds)
    {
        // recordCount counts only the rows fetched so far (the sort test relies on fewer than Rows
        // being there), so every row is fetched first.
        ds.fetchAll();
        return ds.recordCount();
    }
    // A search made the way a user makes it: field, match method, text, then the find action.
    void search(TestBrowse *w, const QString &field, TFiltermethod method, const QString &text)
    {
        w->bfe_FIELD()->selectField(field);
        w->bfe_DATA()->setFiltermethod(method);
        w->bfe_DATA()->setText(text);
        w->action(QStringLiteral("a_FILTER_FIND"))->trigger();
    }

    static db::test::TempDatabase *fixture;
    std::vector<QPointer<TestBrowse>> windows;
};

db::test::TempDatabase *BrowseOverDatabase::fixture = nullptr;

TEST_F(BrowseOverDatabase, HeaderClickSortsThroughTheDatabase)
{
    TestBrowse *w = open();
    const QString base = w->ds().SelectSQL;
    TVelmoraDBGrid *grid = w->gr_BROWSE();

    // Column 2 is CEG_ID, which is not in Sortablecolumns, so the statement stays as it was.
    grid->headerClicked(2, Qt::NoModifier); // CEG_ID is not sortable
    EXPECT_EQ(w->ds().SelectSQL, base);

    // A plain click on NEV replaces the order with that one column, ascending, under the Hungarian
    // collation.
    grid->headerClicked(1, Qt::NoModifier);
    EXPECT_TRUE(w->ds().SelectSQL.endsWith("order by D.NEV collate PXW_HUNDC asc\n")) << w->ds().SelectSQL.toStdString();
    EXPECT_LT(w->ds().recordCount(), Rows) << "the database sorted, not the rows fetched so far";
    EXPECT_EQ(w->ds().fieldByName("NEV").asString(), "Ábel Zita") << "Hungarian order: Á with A, before D";

    // A second plain click on the same column turns it descending. The apostrophe name starts with
    // O, after every name starting with D.
    grid->headerClicked(1, Qt::NoModifier);
    EXPECT_TRUE(w->ds().SelectSQL.endsWith("order by D.NEV collate PXW_HUNDC desc\n"));
    EXPECT_EQ(w->ds().fieldByName("NEV").asString(), "O'Brien Ádám");

    // Shift adds BELEPES as a second sort column behind the existing one.
    grid->headerClicked(3, Qt::ShiftModifier);
    EXPECT_TRUE(w->ds().SelectSQL.endsWith("order by D.NEV collate PXW_HUNDC desc, D.BELEPES asc\n"));

    // A control-click takes a column out of the order; once both are out, no order by is left.
    grid->headerClicked(1, Qt::ControlModifier);
    grid->headerClicked(3, Qt::ControlModifier);
    EXPECT_FALSE(w->ds().SelectSQL.contains("order by", Qt::CaseInsensitive));
}

TEST_F(BrowseOverDatabase, ResortKeepsTheCurrentRecord)
{
    TestBrowse *w = open();
    // With Keepsorting, the window stays on its current record after a resort.
    w->gr_BROWSE()->Keepsorting = true;
    w->gr_BROWSE()->headerClicked(3, Qt::NoModifier);
    ASSERT_TRUE(Locate(w->ds(), "DOLGOZO_ID", 1234, false, false));
    // Worked example: descending by BELEPES puts id 1234 at zero-based row 3000 − 1234 = 1766.
    w->gr_BROWSE()->headerClicked(3, Qt::NoModifier); // descending: the record is now far away
    EXPECT_EQ(w->ds().fieldByName("DOLGOZO_ID").asInteger(), 1234);
    EXPECT_EQ(w->ds().recNo(), Rows - 1234);
}

TEST_F(BrowseOverDatabase, TypedValuesAreParametersNeverStatementText)
{
    TestBrowse *w = open();
    // Values shaped like closing quotes, conditions and comments. Each one is tried with every
    // match method.
    const char *const hostile[] = {"x' or 1=1 --", "' or '1'='1", "Dolgozó 0001' or 1=1 or NEV='", "or 1=1"};
    for (const char *text : hostile) {
        for (TFiltermethod m : {TFiltermethod::fmEqual, TFiltermethod::fmStartingwith, TFiltermethod::fmContaining,
                                TFiltermethod::fmEndingwith}) {
            SCOPED_TRACE(text);
            search(w, "NEV", m, QString::fromUtf8(text));
            // The count of zero shows no message was raised for any of these values.
            EXPECT_EQ(user.asked().size(), 0) << "nothing raised";
            EXPECT_FALSE(w->ds().SelectSQL.contains(QString::fromUtf8(text))) << w->ds().SelectSQL.toStdString();
            EXPECT_EQ(rowsOf(w->ds()), 0);
        }
    }
    // Equality ignores case here, and the doubled quote in the data matches a single quote typed
    // by the user.
    search(w, "NEV", TFiltermethod::fmEqual, "o'brien ádám");
    EXPECT_EQ(rowsOf(w->ds()), 1) << "a quote in a value is just a character, and case does not matter";
    // If _ stood for any character, names such as Dolgozó 0199 would match. Zero rows shows the
    // underscore is taken literally.
    search(w, "NEV", TFiltermethod::fmEndingwith, "_99");
    EXPECT_EQ(rowsOf(w->ds()), 0) << "the user's wild cards are plain characters";
    search(w, "NEV", TFiltermethod::fmEndingwith, "299");
    EXPECT_EQ(rowsOf(w->ds()), 3); // 0299, 1299, 2299
    // Dates are typed as yyyy.MM.dd: 2015.01.11 is 2015-01-01 plus 10 days, which is id 10.
    search(w, "BELEPES", TFiltermethod::fmEqual, "2015.01.11");
    ASSERT_EQ(rowsOf(w->ds()), 1);
    EXPECT_EQ(w->ds().fieldByName("DOLGOZO_ID").asInteger(), 10);
    // CEG_ID is numeric: text that is not a number gives exactly one message.
    search(w, "CEG_ID", TFiltermethod::fmEqual, "1 or 1=1");
    EXPECT_EQ(user.texts(UiRequestKind::Error).size() + user.texts(UiRequestKind::Warning).size()
                  + user.texts(UiRequestKind::Information).size(), 1u);
    EXPECT_EQ(user.asked().last().text, "Hibás a szám megadása");

    search(w, "NEV", TFiltermethod::fmStartingwith, "");
    EXPECT_EQ(rowsOf(w->ds()), Rows) << "an empty value restores the whole list";
}

TEST_F(BrowseOverDatabase, DefaultConditionIsNeverWidened)
{
    // A default with "or" at its top: a search joined without parentheses would show CEG_ID 2.
    TestBrowse *w = open("D.CEG_ID = 0 or D.CEG_ID = 1");
    // Worked example: i % 3 is 0 or 1 for 2000 of the 3000 ids.
    EXPECT_EQ(rowsOf(w->ds()), 2000);
    // 5 % 3 = 2, so the only exact match lies outside the default.
    search(w, "NEV", TFiltermethod::fmEqual, "Dolgozó 0005"); // CEG_ID 2
    EXPECT_EQ(rowsOf(w->ds()), 0);
    // Ids 2900 to 2999 start with this text; the loop checks that none with CEG_ID 2 got through.
    search(w, "NEV", TFiltermethod::fmStartingwith, "Dolgozó 29");
    ASSERT_GT(rowsOf(w->ds()), 0);
    for (int i = 0; i < w->ds().recordCount(); ++i)
        EXPECT_NE(w->ds().valueAt(i, w->ds().fieldByName("CEG_ID").index()).toInt(), 2);
    search(w, "NEV", TFiltermethod::fmStartingwith, "");
    EXPECT_EQ(rowsOf(w->ds()), 2000) << "clearing the search keeps the default";
}

TEST_F(BrowseOverDatabase, TypingSearchesAfterTheDelay)
{
    TestBrowse *w = open();
    // The search waits 30 ms after the last key. keyClicks returns right after typing, so the next
    // check still sees the statement unchanged.
    w->bfe_DATA()->setKeyPressInterval(30);
    w->bfe_DATA()->setFiltermethod(TFiltermethod::fmContaining);
    w->bfe_DATA()->setFocus();
    QTest::keyClicks(w->bfe_DATA(), "1234");
    EXPECT_FALSE(w->ds().SelectSQL.contains("containing")) << "not before the delay";
    // Spins the event loop until the delayed search has rewritten the statement.
    QTRY_COMPARE_WITH_TIMEOUT(w->ds().SelectSQL.contains("containing"), true, 3000);
    // Only Dolgozó 1234 contains 1234.
    EXPECT_EQ(rowsOf(w->ds()), 1);
}

TEST_F(BrowseOverDatabase, BookmarksNarrowAndRestore)
{
    TestBrowse *w = open();
    // Each bookmark takes the current record's key, and answerText supplies the caption the add
    // asks for.
    for (int id : {5, 1500, 2999}) {
        ASSERT_TRUE(Locate(w->ds(), "DOLGOZO_ID", id, false, false));
        user.answerText(QStringLiteral("jelző; %1").arg(id));
        w->BookmarkAdd();
    }
    // Once bookmarks exist, the grid shows an extra first column headed B.
    EXPECT_TRUE(w->gr_BROWSE()->gridModel()->bookmarkColumn());
    EXPECT_EQ(w->gr_BROWSE()->model()->headerData(0, Qt::Horizontal).toString(), "B");

    // Worked example: narrowing keeps ids 5, 1500 and 2999, so three rows.
    w->BookmarkFilterTo();
    EXPECT_TRUE(w->BookmarkFilterActive);
    EXPECT_EQ(rowsOf(w->ds()), 3);
    w->UpdateBookmarkActions();
    // While the list is narrowed, adding is disabled and removing the narrowing is enabled.
    EXPECT_FALSE(w->action("a_BOOK_ADD")->isEnabled());
    EXPECT_TRUE(w->action("a_BOOK_DELFILTER")->isEnabled());

    // A search inside the narrowing narrows further, never beyond the bookmarks.
    search(w, "NEV", TFiltermethod::fmContaining, "29");
    // Of Dolgozó 0005, 1500 and 2999, only 2999 contains 29.
    EXPECT_EQ(rowsOf(w->ds()), 1);
    search(w, "NEV", TFiltermethod::fmContaining, "");

    const QString file = fixture->path("jelzok.bmr");
    user.answerFile(UiRequestKind::SaveFile, file);
    w->BookmarkSave();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per bookmark: caption, semicolon, key, CRLF. The ő of the caption is a single byte
    // in the file.
    EXPECT_EQ(f.readAll(), QByteArray("jelz\xf5; 5;5\r\njelz\xf5; 1500;1500\r\njelz\xf5; 2999;2999\r\n"));
    f.close();

    // Removing the narrowing brings back all 3000 rows.
    w->BookmarkDelFilter();
    EXPECT_FALSE(w->BookmarkFilterActive);
    EXPECT_EQ(rowsOf(w->ds()), Rows);

    // With no bookmarks left, the B column goes away.
    w->BookmarkDeleteAll();
    EXPECT_FALSE(w->gr_BROWSE()->gridModel()->bookmarkColumn());
    user.answerFile(UiRequestKind::OpenFile, file);
    w->BookmarkLoad();
    ASSERT_EQ(w->Bookmarks().count(), 3);
    // The caption keeps its own semicolon, and the key is read from the text after it.
    EXPECT_EQ(w->Bookmarks().items()[1].Caption, "jelző; 1500") << "a semicolon of the caption stays in it";
    EXPECT_EQ(w->Bookmarks().items()[1].key(), 1500);

    // A key that is not an integer refuses the whole file; the bookmarks stay.
    const QString bad = fixture->path("rossz.bmr");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // The second key has condition text after its number, so it is not an integer.
    b.write("egy;1\r\nketto;2) or (1=1\r\n");
    b.close();
    user.answerFile(UiRequestKind::OpenFile, bad);
    // Refreshes the item states, so the load action is enabled before it is triggered.
    w->UpdateBookmarkActions(); // as the context menu does before it opens
    w->action("a_BOOK_LOAD")->trigger();
    ASSERT_EQ(user.texts(UiRequestKind::Error).size() + user.texts(UiRequestKind::Warning).size()
                  + user.texts(UiRequestKind::Information).size(), 1u);
    EXPECT_TRUE(user.asked().last().text.contains("nem egész szám")) << user.asked().last().text.toStdString();
    EXPECT_EQ(w->Bookmarks().count(), 3);
}

TEST_F(BrowseOverDatabase, EditAndDeleteGoThroughTheDatabase)
{
    TestBrowse *w = open();
    // The dialog class a_EDIT_EDIT opens for the current record.
    w->setEditDialogClass([](QWidget *parent) { return new Tfrm_BASEDBDIALOG_SIMPLE(parent); });
    ASSERT_TRUE(Locate(w->ds(), "DOLGOZO_ID", 42, false, false));
    // Runs when the dialog opens modally: it changes NEV in the window's dataset and posts with
    // the dialog's button.
    vb::test::whenModalOpens([&](QWidget *dlg) {
        w->ds().fieldByName("NEV").setValue("Új Név");
        dlg->findChild<QPushButton *>("btn_POST")->click();
    });
    w->action("a_EDIT_EDIT")->trigger();
    // A post through the dialog marks the list as changed.
    EXPECT_TRUE(w->DataChanged);
    EXPECT_EQ(scalar("select NEV from DOLGOZO where DOLGOZO_ID = 42"), "Új Név");

    // Answering No to the delete question leaves row 42; answering Yes deletes it.
    user.answerNo();
    w->action("a_EDIT_DELETE")->trigger();
    EXPECT_EQ(scalar("select count(*) from DOLGOZO where DOLGOZO_ID = 42"), 1);
    user.answerYes();
    w->action("a_EDIT_DELETE")->trigger();
    EXPECT_EQ(scalar("select count(*) from DOLGOZO where DOLGOZO_ID = 42"), 0);
    EXPECT_EQ(user.asked().last().caption, "Törlés");
    EXPECT_EQ(user.asked().last().text, "Valóban törölni akarja?");
}

TEST_F(BrowseOverDatabase, TypedCharactersGoToTheSearchField)
{
    TestBrowse *w = open();
    // With FilterEditOnKeyPress on, characters typed into the grid go to the search text. An
    // interval of 0 searches without delay.
    w->gr_BROWSE()->FilterEditOnKeyPress = true;
    w->bfe_DATA()->setKeyPressInterval(0);
    w->gr_BROWSE()->setFocus();
    QTest::keyClicks(w->gr_BROWSE(), "12");
    EXPECT_EQ(w->bfe_DATA()->text(), "12");
    // Switched off, the grid keeps its keys and the search text stays 12.
    w->gr_BROWSE()->FilterEditOnKeyPress = false;
    w->gr_BROWSE()->setFocus();
    QTest::keyClicks(w->gr_BROWSE(), "3");
    EXPECT_EQ(w->bfe_DATA()->text(), "12");
}

TEST_F(BrowseOverDatabase, TextExportWritesEveryRowWithThreeBlanks)
{
    // Only ids 1 and 2: CEG_ID 1 and 2, BELEPES 2015.01.02 and 2015.01.03.
    TestBrowse *w = open("D.DOLGOZO_ID < 3");
    const QString path = fixture->path("ment.txt");
    user.answerFile(UiRequestKind::SaveFile, path);
    w->gr_BROWSE()->exportGrid(TExportKind::Txt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A header of field names, then every row. Columns are separated by three blanks, lines end in
    // CRLF and dates are written as yyyy.MM.dd.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "DOLGOZO_ID   NEV   CEG_ID   BELEPES\r\n"
                                              "1   Dolgozó 0001   1   2015.01.02\r\n"
                                              "2   Dolgozó 0002   2   2015.01.03\r\n");
    // Exporting to the same path again asks before overwriting, and No is answered.
    user.answerFile(UiRequestKind::SaveFile, path).answerNo();
    w->gr_BROWSE()->exportGrid(TExportKind::Txt);
    EXPECT_EQ(user.asked().last().text, "A fájl már létezik. Kívánja felülírni?");
}

TEST_F(BrowseOverDatabase, WinMultiOpensAChildPerCallAndAModalCallerStillGetsAModalWindow)
{
    // WIN_MULTI is on, yet a modal caller still has to get a modal window.
    switches({{"WIN_MULTI", "1"}});
    QMdiArea area;
    // MDI children go into this area; the guard unsets it before the area is destroyed.
    setMdiArea(&area);
    auto unset = qScopeGuard([] { setMdiArea(nullptr); });

    QDialog caller;
    caller.setModal(true);
    QPointer<PickBrowse> fromModal;
    bool wasModal = false;
    // Records whether the modal window is the one ShowBrowse made and stands as its own window,
    // then closes it to end the modal loop.
    vb::test::whenModalOpens([&](QWidget *w) {
        wasModal = w == fromModal.data() && w->isWindow();
        w->close();
    });
    // Returns only after the modal window has closed.
    Tfrm_BASE_BROWSE::ShowBrowse(fromModal, &caller, QString(), entry());
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(fromModal) << "the modal window freed itself";
    EXPECT_TRUE(area.subWindowList().isEmpty());

    QPointer<PickBrowse> first, second;
    // Without a caller, each call makes a new MDI child and returns at once.
    Tfrm_BASE_BROWSE::ShowBrowse(first, nullptr, QString(), entry());
    Tfrm_BASE_BROWSE::ShowBrowse(second, nullptr, QString(), entry());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_TRUE(first->isMdiChild() && second->isMdiChild());
    EXPECT_NE(first->DataModule(), second->DataModule()) << "each window owns a data module of its own";
    // Closes both children before the area goes out of scope.
    area.closeAllSubWindows();
}

TEST_F(BrowseOverDatabase, WinMultiOffReusesTheOpenWindowAsAModalWindow)
{
    switches({{"WIN_MULTI", "1"}});
    QMdiArea area;
    setMdiArea(&area);
    auto unset = qScopeGuard([] { setMdiArea(nullptr); });
    QPointer<PickBrowse> open;
    // Leaves one PickBrowse open as an MDI child.
    Tfrm_BASE_BROWSE::ShowBrowse(open, nullptr, QString(), entry());
    ASSERT_TRUE(open && open->isMdiChild());
    QWidget *opened = open.data();

    // With the switch off, ShowBrowse first looks for an open PickBrowse before it builds one.
    switches({{"WIN_MULTI", "0"}});
    int made = 0;
    QPointer<PickBrowse> again;
    QWidget *modal = nullptr;
    vb::test::whenModalOpens([&](QWidget *w) {
        modal = w;
        EXPECT_TRUE(w->isWindow()) << "out of the MDI frame";
        w->close();
    });
    Tfrm_BASE_BROWSE::ShowBrowse(again, nullptr, QString(), entry(&made));
    EXPECT_EQ(made, 0) << "the open window was reused";
    EXPECT_EQ(modal, opened) << "and shown modally";
    // Closing the modal window freed it, and with it the former MDI child.
    EXPECT_FALSE(open);
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // With nothing open a modal window is made.
    vb::test::whenModalOpens([](QWidget *w) { w->close(); });
    Tfrm_BASE_BROWSE::ShowBrowse(again, nullptr, QString(), entry(&made));
    EXPECT_EQ(made, 1);
}

TEST_F(BrowseOverDatabase, PickerReturnsTheChosenKeyAfterTheWindowFreedItself)
{
    // BrowseSelect fills picker before its modal loop, so the script below can reach the window.
    QPointer<PickBrowse> picker;
    vb::test::whenModalOpens([&](QWidget *) {
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->action("a_EDIT_SELECT")->isVisible());
        // Choosing id 12 and pressing the select button ends the modal loop.
        ASSERT_TRUE(Locate(*picker->BrowseDataSet(), "DOLGOZO_ID", 12, false, false));
        picker->findChild<QPushButton *>("btn_SELECT")->click();
    });
    auto r = Tfrm_BASE_BROWSE::BrowseSelect(picker, false, "DOLGOZO_ID", entry());
    // The window freed itself; the value arrived through the finished handler.
    EXPECT_FALSE(picker);
    EXPECT_EQ(r.value.toInt(), 12);
    EXPECT_FALSE(r.changed);

    // Closed with its close button after an edit inside the picker: no value, but changed.
    vb::test::whenModalOpens([&](QWidget *) {
        // An edit posted and committed inside the picker, then the close button: nothing is
        // chosen, but DataChanged is set.
        db::TIBExtDataSet &ds = *picker->BrowseDataSet();
        ASSERT_TRUE(Locate(ds, "DOLGOZO_ID", 13, false, false));
        ds.edit();
        ds.fieldByName("NEV").setValue("Dolgozó 0013");
        ds.post();
        // commitRetaining keeps the transaction open under the window's dataset.
        ds.transaction().commitRetaining();
        picker->findChild<QPushButton *>("btn_CLOSE")->click();
    });
    r = Tfrm_BASE_BROWSE::BrowseSelect(picker, false, "DOLGOZO_ID", entry());
    EXPECT_TRUE(r.value.isNull());
    EXPECT_TRUE(r.changed);

    // Multi-select: nothing selected keeps the window open; two rows give both keys.
    QVariantList expected;
    vb::test::whenModalOpens([&](QWidget *) {
        TVelmoraDBGrid *grid = picker->gr_BROWSE();
        // With nothing selected, the select action leaves the window open.
        grid->clearSelection();
        picker->action("a_EDIT_SELECT")->trigger();
        EXPECT_TRUE(picker->isVisible());
        // Rows 4 and then 2 of the 20. The keys are expected in that order, not in the grid's
        // order.
        grid->selectionModel()->select(grid->model()->index(4, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(grid->model()->index(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        db::TIBExtDataSet &ds = *picker->BrowseDataSet();
        const int key = ds.fieldByName("DOLGOZO_ID").index();
        expected = {ds.valueAt(4, key), ds.valueAt(2, key)};
        picker->action("a_EDIT_SELECT")->trigger();
    });
    r = Tfrm_BASE_BROWSE::BrowseSelect(picker, true, "DOLGOZO_ID", entry());
    EXPECT_EQ(r.value.toList(), expected) << "in selection order";
}

TEST_F(BrowseOverDatabase, OtherClientsChangesCountAndSoundOwnChangesCancelSilently)
{
    // With MORE_SOUNDONEDIT on, each alert from another client calls ChangeSound.
    switches({{"MORE_SOUNDONEDIT", "1"}});
    int sounds = 0;
    // ChangeSound is shared by every window, so it is replaced by a counter here and restored at
    // scope exit.
    auto previousSound = Tfrm_BASE_BROWSE::ChangeSound();
    Tfrm_BASE_BROWSE::ChangeSound() = [&] { ++sounds; };
    auto restore = qScopeGuard([&] { Tfrm_BASE_BROWSE::ChangeSound() = previousSound; });
    // PendingOwnChanges is shared across the process; it is reset so that posts from earlier tests
    // do not offset this one.
    Tfrm_BASE_BROWSE::PendingOwnChanges = 0;

    // Without event names (every list of the program) nothing registers.
    TestBrowse *plain = open();
    EXPECT_FALSE(plain->EventsRegistered());

    // A bare base window: the event names must be set before BrowseCreate, which registers the
    // alerter.
    auto *dm = new TestModule(fixture->db);
    auto *w = new Tfrm_BASE_BROWSE;
    // guard becomes null if the window frees itself, so the cleanup deletes it at most once.
    QPointer<Tfrm_BASE_BROWSE> guard(w);
    auto cleanup = qScopeGuard([&] { delete guard.data(); });
    w->AttachDataModule(dm);
    w->gr_BROWSE()->KeyField = "DOLGOZO_ID";
    w->setEventNames({"I_DOLGOZO", "U_DOLGOZO", "D_DOLGOZO"});
    dm->eds.open();
    w->BrowseCreate(&dm->eds);
    ASSERT_TRUE(w->EventsRegistered());
    QTest::qWait(50); // the first delivery only tells the current counts

    // An update touching two rows fires the update trigger twice, so UpdatedCount reaches 2; the
    // insert makes InsertedCount 1.
    otherClient("insert into DOLGOZO (DOLGOZO_ID, NEV, CEG_ID) values (9001, 'Más Ügyfél', 1)");
    otherClient("update DOLGOZO set CEG_ID = CEG_ID where DOLGOZO_ID in (2991, 2992)");
    QTRY_COMPARE_WITH_TIMEOUT(w->UpdatedCount, 2, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(w->InsertedCount, 1, 3000);
    EXPECT_GE(sounds, 2) << "a sound per alert";
    // The second status panel shows the update count.
    EXPECT_EQ(w->findChild<QLabel *>("sb_PANEL2")->text(), "Módosított: 2");

    // Own edit: counted down at the post, its alert brings it back; no sound.
    int heard = sounds;
    db::TIBExtDataSet &ds = dm->eds;
    ASSERT_TRUE(Locate(ds, "DOLGOZO_ID", 2993, false, false));
    ds.edit();
    ds.fieldByName("NEV").setValue("Dolgozó 2993");
    // The own post counts down at once: UpdatedCount goes from 2 to 1.
    ds.post();
    EXPECT_EQ(w->UpdatedCount, 1);
    // The alert arrives at commit. Its count brings UpdatedCount back to 2 and pays off the
    // pending own change instead of sounding.
    ds.transaction().commitRetaining();
    QTRY_COMPARE_WITH_TIMEOUT(w->UpdatedCount, 2, 3000);
    QTest::qWait(100);
    EXPECT_EQ(sounds, heard);
    EXPECT_EQ(Tfrm_BASE_BROWSE::PendingOwnChanges, 0) << "the alert paid the own change back";

    otherClient("delete from DOLGOZO where DOLGOZO_ID = 9001");
    QTRY_COMPARE_WITH_TIMEOUT(w->DeletedCount, 1, 3000);
    // One more sound, for the other client's delete.
    EXPECT_EQ(sounds, heard + 1);
    heard = sounds;
    // The switch is read again at later alerts: with it off, the update is still counted but makes
    // no sound.
    switches({{"MORE_SOUNDONEDIT", "0"}});
    otherClient("update DOLGOZO set CEG_ID = CEG_ID where DOLGOZO_ID = 2994");
    QTRY_COMPARE_WITH_TIMEOUT(w->UpdatedCount, 3, 3000);
    EXPECT_EQ(sounds, heard) << "no sound with the option off";
}

TEST_F(BrowseOverDatabase, SortableHeadersCarryTheMarkerUntilSortedAndTheEmptyGroupPanelItsHint)
{
    TestBrowse *w = open();
    TVelmoraDBGrid *grid = w->gr_BROWSE();
    // The grid's header is the program's own class, which draws a sort marker.
    auto *header = qobject_cast<TVelmoraGridHeader *>(grid->horizontalHeader());
    ASSERT_TRUE(header);
    // A 100 by 20 section used to ask for marker rectangles.
    const QRect section(0, 0, 100, 20);
    EXPECT_TRUE(header->sortMarkerRect(0, section).isEmpty()) << "DOLGOZO_ID is not sortable";
    const QRect marker = header->sortMarkerRect(1, section);
    ASSERT_FALSE(marker.isEmpty());
    // The marker lies within the rightmost 20 pixels of the section.
    EXPECT_GE(marker.left(), 80) << "at the right edge";

    // The marker is drawn: the dark edge appears inside its rectangle.
    auto darkPixels = [&](int column) {
        const QImage image = header->grab().toImage();
        const QRect m = header->sortMarkerRect(column, QRect(header->sectionViewportPosition(column), 0,
                                                             header->sectionSize(column), header->height()));
        int n = 0;
        for (int x = m.left(); x <= m.right(); ++x)
            for (int y = m.top(); y <= m.bottom(); ++y)
                n += image.pixelColor(x, y).rgb() == header->palette().color(QPalette::Dark).rgb();
        return n;
    };
    EXPECT_GT(darkPixels(1), 0);

    // Sorting NEV removes its marker, while BELEPES keeps its own.
    grid->headerClicked(1, Qt::NoModifier);
    EXPECT_TRUE(header->sortMarkerRect(1, section).isEmpty()) << "a sorted column shows its order instead";
    EXPECT_FALSE(header->sortMarkerRect(3, section).isEmpty());

    const QRect resting = header->sortMarkerRect(3, section);
    const QPoint at(header->sectionViewportPosition(3) + 5, header->height() / 2);
    // Pressing over BELEPES moves its marker by 2,2; the release completes the click that sorts
    // that column.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(header->sortMarkerRect(3, section), resting.translated(2, 2)) << "pressed, the marker moves";
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(header->sortMarkerRect(3, section).isEmpty()) << "the click sorted BELEPES";

    TGridGroupPanel *panel = w->groupPanel();
    // Wide enough to hold the hint text.
    panel->resize(400, 30);
    auto fontPixels = [&] {
        const QImage image = panel->grab().toImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                n += image.pixelColor(x, y).rgb() == grid->GroupPanelFontColor.rgb();
        return n;
    };
    // The empty group panel draws its hint in GroupPanelFontColor. Grouping a column hides the
    // hint, and no pixel of that colour remains.
    EXPECT_TRUE(panel->hintShown());
    EXPECT_GT(fontPixels(), 0);
    grid->GroupedColumns = {"NEV"};
    EXPECT_FALSE(panel->hintShown());
    EXPECT_EQ(fontPixels(), 0);
}

TEST(ThreadedTimer, EnablingAgainRestartsTheFullInterval)
{
    // Makes sure an application object exists for the timer and the event loop.
    vb::test::application();
    TThreadedTimer timer;
    int fired = 0;
    QElapsedTimer clock;
    qint64 at = 0;
    timer.OnTimer = [&] {
        ++fired;
        at = clock.elapsed();
        // Disables itself at the first firing, so only one firing is counted.
        timer.setEnabled(false);
    };
    timer.setInterval(150);
    clock.start();
    timer.setEnabled(true);
    QTest::qWait(100);
    // Worked example: re-enabled at about 100 ms, the full 150 ms ends near 250 ms, so at least
    // 240 allows 10 ms of slack.
    timer.setEnabled(true); // restarts: fires about 150 ms from here, not 50
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
    EXPECT_GE(at, 240);
    timer.setInterval(0);
    timer.setEnabled(true); // an interval of 0 does not start without AllowZero
    QTest::qWait(50);
    EXPECT_EQ(fired, 1);
}

} // namespace

#include "basebrowse_uitest.moc"
