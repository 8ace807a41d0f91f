/*
 * A database list window. The constructor builds named actions, menus, a search bar and a
 * navigation bar, tabs holding a grid and a detail page, side buttons and status labels, and
 * routes the actions' handlers through runGuarded. BrowseCreate binds a dataset: it wraps the
 * dataset's before-post, after-post and after-delete callbacks around any earlier ones, refreshes
 * action states from dataset signals, and registers database events that DatabaseEvent counts,
 * netted against the window's own changes. Edits run through a dialog while the data module
 * carries its design name. Bookmarks keep integer keys of the grid's key field and can narrow the
 * list.
 */
#include "ui/basebrowse.h"

#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/events.h"
#include "platform/db/ibextdataset.h"
#include "platform/db/transaction.h"
#include "ui/basedbdialog.h"
#include "ui/filteredit.h"
#include "ui/ibextdialogdataset.h"
#include "ui/uierrors.h"
#include "ui/velmoradbgrid.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vb {

namespace {

// Passed to both file choosers for bookmark lists.
const QString BookmarkFilter = QStringLiteral("Könyvjelzők (*.bmr)|*.bmr");

// Rolls the window's transaction back after a failed delete and shows the rows the database holds.
void rollbackAndReread(db::TIBExtDataSet &ds)
{
    ds.transaction().rollbackRetaining();
    if (ds.active()) {
        // The position is kept across the reopen and clamped to the new row count: row 10 of a
        // list that now has 8 rows becomes row 7. A window at row 0 is left where open puts it.
        const int at = ds.recNo();
        ds.open();
        if (at > 0)
            ds.moveTo(std::min(at, std::max(ds.recordCount() - 1, 0)));
    }
}

} // namespace

Tfrm_BASE_BROWSE::Tfrm_BASE_BROWSE(QWidget *parent) : Tfrm_CUSTOM_BASEBROWSE(parent)
{
    resize(760, 480);
    // Actions are looked up by object name throughout. A tag is stored as the action's data and
    // matches the number its handler passes to oe_EDIT or oe_DBNAV.
    addAction(QStringLiteral("a_FILE_CLOSE"), QStringLiteral(" Bezárás"));
    addAction(QStringLiteral("a_EDIT_INSERT"), QStringLiteral(" Új"), 0);
    addAction(QStringLiteral("a_EDIT_EDIT"), QStringLiteral(" Módosít"), 1);
    addAction(QStringLiteral("a_EDIT_DELETE"), QStringLiteral(" Töröl"));
    // Hidden until prepareSelect turns the window into a picker.
    addAction(QStringLiteral("a_EDIT_SELECT"), QStringLiteral(" &Kiválaszt"))->setVisible(false);
    addAction(QStringLiteral("a_FILTER_FIELD"), QStringLiteral("Mező"));
    addAction(QStringLiteral("a_FILTER_OPERATOR"), QStringLiteral("Művelet"));
    addAction(QStringLiteral("a_FILTER_DATA"), QStringLiteral("Érték"));
    addAction(QStringLiteral("a_FILTER_FIND"), QStringLiteral("Keresés"));
    addAction(QStringLiteral("a_FILTER_CLEAR"), QStringLiteral("Kereső tartalmának ürítése"));
    addAction(QStringLiteral("a_FILTER_METHOD"), QStringLiteral("Szűkítéses keresés"))->setCheckable(true);
    addAction(QStringLiteral("a_DBNAV_FIRST"), QStringLiteral("Első adat"), 0);
    addAction(QStringLiteral("a_DBNAV_PRIOR"), QStringLiteral("Előző adat"), 1);
    addAction(QStringLiteral("a_DBNAV_NEXT"), QStringLiteral("Következő adat"), 2);
    addAction(QStringLiteral("a_DBNAV_LAST"), QStringLiteral("Utolsó adat"), 3);
    addAction(QStringLiteral("a_DBNAV_REFRESH"), QStringLiteral("Frissítés"), 4);
    addAction(QStringLiteral("a_FILE_DBNAVVISIBLE"), QStringLiteral("Adatkezelési segéd megjelenítése"))->setCheckable(true);
    addAction(QStringLiteral("a_FILE_FILTERVISIBLE"), QStringLiteral("Keresési segéd megjelenítése"))->setCheckable(true);
    addAction(QStringLiteral("a_BOOK_LOAD"), QStringLiteral("Könyvjelző betöltése"));
    addAction(QStringLiteral("a_BOOK_SAVE"), QStringLiteral("Könyvjelző mentése"));
    addAction(QStringLiteral("a_BOOK_BOOKMARKS"), QStringLiteral("Könyvjelzők megtekintése"));
    addAction(QStringLiteral("a_BOOK_FILTERTO"), QStringLiteral("Könyvjelző(k) re szűkít"));
    addAction(QStringLiteral("a_BOOK_DELFILTER"), QStringLiteral("Szűkítés megszüntetése"));
    addAction(QStringLiteral("a_BOOK_ADD"), QStringLiteral("Könyvjelzőhöz hozzáad"));
    addAction(QStringLiteral("a_BOOK_DEL"), QStringLiteral("Aktuális könyvjelző törlése"));
    addAction(QStringLiteral("a_BOOK_ALLDEL"), QStringLiteral("Összes könyvjelző törlése"));
    action(QStringLiteral("a_FILE_CLOSE"))->setShortcut(QKeySequence());
    action(QStringLiteral("a_FILTER_DATA"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    action(QStringLiteral("a_FILTER_DATA"))->setShortcutContext(Qt::WindowShortcut);
    // a_FILTER_DATA sits in no menu or toolbar, so it is added to the window itself; the shortcut
    // of an action that belongs to no widget never fires.
    QWidget::addAction(action(QStringLiteral("a_FILTER_DATA")));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // buildToolbars uses the actions created above and creates field_, operator_ and data_. It
    // must therefore run after the actions and before the filter wiring below.
    buildToolbars(outer);

    auto *middle = new QHBoxLayout;
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pc_BROWSE"));
    auto *browsePage = new QWidget;
    auto *browseLayout = new QVBoxLayout(browsePage);
    browseLayout->setContentsMargins(0, 0, 0, 0);
    browseLayout->setSpacing(0);
    // The grid has no parent here; adding it to the layout reparents it to browsePage.
    grid_ = new TVelmoraDBGrid;
    grid_->setObjectName(QStringLiteral("gr_BROWSE"));
    // One row at a time unless a picker asks for several: the select action reads the
    // selection mode to know which it returns.
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Grouping in memory is not offered by the lists yet: the panel stays hidden until a window
    // that groups shows it.
    groupPanel_ = new TGridGroupPanel(grid_, browsePage);
    groupPanel_->hide();
    browseLayout->addWidget(groupPanel_);
    browseLayout->addWidget(grid_, 1);
    pages_->addTab(browsePage, QStringLiteral("Talló&zás"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ts_DETAIL"));
    detail_ = new QWidget;
    scroll->setWidget(detail_);
    scroll->setWidgetResizable(true);
    pages_->addTab(scroll, QStringLiteral("Részle&tes"));
    middle->addWidget(pages_, 1);

    buttons_ = new QVBoxLayout;
    // Each side button mirrors its action: a click triggers the action, and the action's changed
    // signal copies its enabled and visible state. Disabling or hiding the action is therefore
    // enough.
    auto button = [this](const QString &actionName, const QString &objectName) {
        QAction *a = action(actionName);
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        b->setVisible(a->isVisible());
        b->setEnabled(a->isEnabled());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setVisible(a->isVisible());
        });
        return b;
    };
    buttons_->addWidget(button(QStringLiteral("a_EDIT_SELECT"), QStringLiteral("btn_SELECT")));
    buttons_->addWidget(button(QStringLiteral("a_EDIT_INSERT"), QStringLiteral("btn_INSERT")));
    buttons_->addWidget(button(QStringLiteral("a_EDIT_EDIT"), QStringLiteral("btn_EDIT")));
    buttons_->addWidget(button(QStringLiteral("a_EDIT_DELETE"), QStringLiteral("btn_DELETE")));
    buttons_->addStretch(1);
    auto *side = new QVBoxLayout;
    side->addLayout(buttons_, 1);
    side->addWidget(button(QStringLiteral("a_FILE_CLOSE"), QStringLiteral("btn_CLOSE")));
    middle->addLayout(side);
    outer->addLayout(middle, 1);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(4, 2, 4, 2);
    // Five labels: the first takes the spare width, and drawCounters writes panels 1 to 3.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("sb_PANEL%1").arg(i));
        l->setAlignment(i == 0 ? Qt::AlignLeft : Qt::AlignRight);
        status->addWidget(l, i == 0 ? 1 : 0);
        panels_ << l;
    }
    outer->addLayout(status);

    // The field box and operator box work through data_, which is tied to the grid and runs the
    // searches; after a search focus returns to the grid.
    grid_->FieldCombobox = field_;
    field_->setFilterEdit(data_);
    data_->setGrid(grid_);
    operator_->setFilterEdit(data_);
    data_->AfterSearch = [this] { grid_->setFocus(); };
    // A sort zeroes the change counters, as a refresh does.
    grid_->OnAfterSort = [this] { resetCounters(); };
    // The bookmark actions are re-evaluated each time the grid is about to show its menu, which
    // lists them.
    grid_->OnBeforeMenu = [this] { UpdateBookmarkActions(); };
    for (const char *name : {"a_BOOK_LOAD", "a_BOOK_SAVE", "a_BOOK_BOOKMARKS", "a_BOOK_FILTERTO", "a_BOOK_DELFILTER",
                             "a_BOOK_ADD", "a_BOOK_DEL", "a_BOOK_ALLDEL"})
        grid_->FormMenuActions << action(QString::fromLatin1(name));
    // Double-click picks the row in picker mode, and otherwise edits it when editing is enabled.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
        QAction *select = action(QStringLiteral("a_EDIT_SELECT"));
        QAction *edit = action(QStringLiteral("a_EDIT_EDIT"));
        if (select->isVisible())
            select->trigger();
        else if (edit->isEnabled())
            edit->trigger();
    });

    // Every handler runs inside runGuarded; the connections never call the handlers directly.
    auto on = [this](const char *name, auto handler) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [handler] { runGuarded(handler); });
    };
    on("a_FILE_CLOSE", [this] { close(); });
    on("a_EDIT_INSERT", [this] { oe_EDIT(0); });
    on("a_EDIT_EDIT", [this] { oe_EDIT(1); });
    on("a_EDIT_DELETE", [this] { oe_DELETE(); });
    on("a_EDIT_SELECT", [this] { oe_SELECT(); });
    on("a_DBNAV_FIRST", [this] { oe_DBNAV(0); });
    on("a_DBNAV_PRIOR", [this] { oe_DBNAV(1); });
    on("a_DBNAV_NEXT", [this] { oe_DBNAV(2); });
    on("a_DBNAV_LAST", [this] { oe_DBNAV(3); });
    on("a_DBNAV_REFRESH", [this] { oe_DBNAV(4); });
    on("a_FILTER_FIND", [this] { data_->Search(); });
    on("a_FILTER_CLEAR", [this] {
        data_->clear();
        data_->Search();
    });
    on("a_FILTER_DATA", [this] {
        data_->setFocus();
        data_->selectAll();
    });
    on("a_FILTER_METHOD", [this] {
        // Checked means narrowing (smFilter); unchecked means locating the matching row.
        data_->SearchMethod = action(QStringLiteral("a_FILTER_METHOD"))->isChecked() ? TSearchmethod::smFilter : TSearchmethod::smLocate;
    });
    on("a_FILE_DBNAVVISIBLE", [this] { navBar_->setVisible(action(QStringLiteral("a_FILE_DBNAVVISIBLE"))->isChecked()); });
    on("a_FILE_FILTERVISIBLE", [this] { searchBar_->setVisible(action(QStringLiteral("a_FILE_FILTERVISIBLE"))->isChecked()); });
    on("a_BOOK_ADD", [this] { BookmarkAdd(); });
    on("a_BOOK_DEL", [this] { BookmarkDeleteCurrent(); });
    on("a_BOOK_ALLDEL", [this] { BookmarkDeleteAll(); });
    on("a_BOOK_BOOKMARKS", [this] { BookmarkView(); });
    on("a_BOOK_FILTERTO", [this] { BookmarkFilterTo(); });
    on("a_BOOK_DELFILTER", [this] { BookmarkDelFilter(); });
    on("a_BOOK_SAVE", [this] { BookmarkSave(); });
    on("a_BOOK_LOAD", [this] { BookmarkLoad(); });
    // setChecked does not emit triggered, so these lines only bring the check marks in line with
    // the bars, which start visible.
    action(QStringLiteral("a_FILE_DBNAVVISIBLE"))->setChecked(true);
    action(QStringLiteral("a_FILE_FILTERVISIBLE"))->setChecked(true);
    // The three search items follow their actions' enabled state.
    const QList<QPair<const char *, QWidget *>> items = {{"a_FILTER_FIELD", field_}, {"a_FILTER_OPERATOR", operator_}, {"a_FILTER_DATA", data_}};
    for (const auto &[name, widget] : items) {
        QAction *a = action(QString::fromLatin1(name));
        connect(a, &QAction::changed, widget, [a, w = widget] { w->setEnabled(a->isEnabled()); });
    }
    // Draws zero counters before any dataset is bound.
    resetCounters();
}

Tfrm_BASE_BROWSE::~Tfrm_BASE_BROWSE()
{
    // Events are unregistered before the alerter is freed. The dataset gets back the callbacks it
    // had before BrowseCreate, so it no longer calls lambdas that capture this window.
    if (alerter_)
        alerter_->unregisterEvents();
    alerter_.reset();
    if (ds_) {
        ds_->AfterPost = chainedAfterPost_;
        ds_->AfterDelete = chainedAfterDelete_;
        ds_->BeforePost = chainedBeforePost_;
        disconnect(ds_, nullptr, this, nullptr);
    }
    // The grid goes before the data module its dataset lives in.
    delete pages_;
}

QAction *Tfrm_BASE_BROWSE::addAction(const QString &name, const QString &caption, int tag)
{
    // The window owns each action, and actions_ keeps them in creation order for lookup and for
    // UpdateBrowseActions.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (tag >= 0)
        a->setData(tag);
    actions_ << a;
    return a;
}

QAction *Tfrm_BASE_BROWSE::action(const QString &name) const
{
    // Linear search by object name. An unknown name gives nullptr, and callers here use the result
    // unchecked, so every name they pass is registered in the constructor.
    for (QAction *a : actions_)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void Tfrm_BASE_BROWSE::buildToolbars(QVBoxLayout *outer)
{
    // Menus, bars and side buttons share the same action objects, so enabling or hiding an action
    // shows everywhere at once.
    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("tb_MENU"));
    QMenu *view = menu->addMenu(QStringLiteral("&Nézet"));
    view->addAction(action(QStringLiteral("a_FILE_DBNAVVISIBLE")));
    view->addAction(action(QStringLiteral("a_FILE_FILTERVISIBLE")));
    view->addAction(action(QStringLiteral("a_FILE_CLOSE")));
    QMenu *edit = menu->addMenu(QStringLiteral("Sz&erkesztés"));
    for (const char *n : {"a_EDIT_INSERT", "a_EDIT_EDIT", "a_EDIT_DELETE", "a_EDIT_SELECT"})
        edit->addAction(action(QString::fromLatin1(n)));
    QMenu *search = menu->addMenu(QStringLiteral("Ke&resés"));
    for (const char *n : {"a_FILTER_FIND", "a_FILTER_CLEAR", "a_FILTER_METHOD"})
        search->addAction(action(QString::fromLatin1(n)));
    QMenu *data = menu->addMenu(QStringLiteral("A&datkezelés"));
    for (const char *n : {"a_DBNAV_FIRST", "a_DBNAV_PRIOR", "a_DBNAV_NEXT", "a_DBNAV_LAST", "a_DBNAV_REFRESH"})
        data->addAction(action(QString::fromLatin1(n)));
    outer->setMenuBar(menu);

    searchBar_ = new QToolBar(QStringLiteral("Keresés"), this);
    searchBar_->setObjectName(QStringLiteral("tb_FILTER"));
    searchBar_->addWidget(new QLabel(QStringLiteral("    Mező"), searchBar_));
    field_ = new TTBXFieldCombobox(searchBar_);
    field_->setObjectName(QStringLiteral("bfe_FIELD"));
    searchBar_->addWidget(field_);
    searchBar_->addWidget(new QLabel(QStringLiteral("Művelet"), searchBar_));
    operator_ = new TTBXOperatorComboBox(searchBar_);
    operator_->setObjectName(QStringLiteral("bfe_OPERATOR"));
    searchBar_->addWidget(operator_);
    searchBar_->addWidget(new QLabel(QStringLiteral("    Érték"), searchBar_));
    data_ = new TTBXFilterEdit(searchBar_);
    data_->setObjectName(QStringLiteral("bfe_DATA"));
    searchBar_->addWidget(data_);
    searchBar_->addAction(action(QStringLiteral("a_FILTER_FIND")));
    searchBar_->addAction(action(QStringLiteral("a_FILTER_CLEAR")));
    searchBar_->addAction(action(QStringLiteral("a_FILTER_METHOD")));
    outer->addWidget(searchBar_);

    navBar_ = new QToolBar(QStringLiteral("Adatkezelés"), this);
    navBar_->setObjectName(QStringLiteral("tb_DBNAV"));
    // The navigation bar also carries insert, edit and delete.
    for (const char *n : {"a_DBNAV_FIRST", "a_DBNAV_PRIOR", "a_DBNAV_NEXT", "a_DBNAV_LAST", "a_EDIT_INSERT", "a_EDIT_EDIT",
                          "a_EDIT_DELETE", "a_DBNAV_REFRESH"})
        navBar_->addAction(action(QString::fromLatin1(n)));
    outer->addWidget(navBar_);
}

bool Tfrm_BASE_BROWSE::callerIsModal(QWidget *caller)
{
    // caller must not be null. The result is true when its top-level window is modal or is the
    // application's active modal widget.
    QWidget *w = caller->window();
    return w->isModal() || QApplication::activeModalWidget() == w;
}

void Tfrm_BASE_BROWSE::BrowseCreate(db::TIBExtDataSet *dataSet)
{
    // A new binding starts without bookmark narrowing. With a null dataset only the options are
    // read, and UpdateBrowseActions disables the data actions.
    BookmarkFilterActive = false;
    ds_ = dataSet;
    if (ds_) {
        grid_->setDataSet(ds_);
        for (auto signal : {&db::TIBExtDataSet::rowsReset, &db::TIBExtDataSet::stateChanged})
            connect(ds_, signal, this, [this] { UpdateBrowseActions(); });
        for (auto signal : {&db::TIBExtDataSet::currentChanged, &db::TIBExtDataSet::rowInserted, &db::TIBExtDataSet::rowRemoved})
            connect(ds_, signal, this, [this] { UpdateBrowseActions(); });
        connect(ds_, &db::TIBExtDataSet::rowsFetched, this, [this] { UpdateBrowseActions(); });
        // The earlier callbacks are kept and called first inside each wrapper; the destructor
        // writes them back.
        chainedAfterPost_ = ds_->AfterPost;
        chainedAfterDelete_ = ds_->AfterDelete;
        chainedBeforePost_ = ds_->BeforePost;
        ds_->BeforePost = [this](db::TIBExtDataSet &d) {
            if (chainedBeforePost_)
                chainedBeforePost_(d);
            // Recorded before the post so that countOwnChange, called from AfterPost, can tell an
            // insert from an edit.
            lastPostWasInsert_ = d.state() == db::DataSetState::Insert;
        };
        ds_->AfterPost = [this](db::TIBExtDataSet &d) {
            if (chainedAfterPost_)
                chainedAfterPost_(d);
            DataChanged = true;
            // An own change lowers a counter at once and is paid back when its database event
            // arrives.
            countOwnChange(false);
            UpdateBrowseActions();
        };
        ds_->AfterDelete = [this](db::TIBExtDataSet &d) {
            if (chainedAfterDelete_)
                chainedAfterDelete_(d);
            DataChanged = true;
            countOwnChange(true);
            UpdateBrowseActions();
        };
        // One alerter per window. It is created on the first binding that has event names, using
        // the dataset's connection; later bindings only register it again if needed.
        if (!eventNames_.isEmpty() && !alerter_) {
            alerter_ = std::make_unique<db::EventAlerter>(ds_->transaction().connection(), eventNames_);
            connect(alerter_.get(), &db::EventAlerter::eventFired, this,
                    [this](const QString &name, int count) { runGuarded([&] { DatabaseEvent(name, count); }); });
        }
        if (alerter_ && !alerter_->registered())
            alerter_->registerEvents();
        // The grid asks per row whether its key is bookmarked. A row counts as unmarked when there
        // is no dataset or the key field is missing.
        grid_->gridModel()->IsBookmarked = [this](int row) {
            db::TField *key = ds_ ? ds_->findField(grid_->KeyField) : nullptr;
            return key && bookmarks_.contains(ds_->valueAt(row, key->index()).toLongLong());
        };
    }
    // Options and action states are read after binding so they reflect the new dataset, and the
    // counters start again at zero.
    readUserOptions();
    UpdateBrowseActions();
    resetCounters();
}

void Tfrm_BASE_BROWSE::readUserOptions()
{
    runGuarded([this] {
        grid_->FilterColumnOnSortClick = userSwitch(QStringLiteral("SORT_FILTERCOLUMNONSORTCLICK"));
        grid_->FilterEditOnKeyPress = userSwitch(QStringLiteral("SORT_FILTEREDITONKEYPRESS"));
        grid_->Keepsorting = userSwitch(QStringLiteral("SORT_KEEPSORTING"));
        bool ok = false;
        // A key-press interval is applied only when the parameter parses as an integer; otherwise
        // the filter edit keeps its own.
        const int interval = userParam(QStringLiteral("SORT_KEYPRESSINTERVAL")).toInt(&ok);
        if (ok)
            data_->setKeyPressInterval(interval);
        const bool locate = userSwitch(QStringLiteral("SORT_LOCATE"));
        data_->SearchMethod = locate ? TSearchmethod::smLocate : TSearchmethod::smFilter;
        // The method action shows the same choice, checked meaning narrowing.
        action(QStringLiteral("a_FILTER_METHOD"))->setChecked(!locate);
        const bool dock = userSwitch(QStringLiteral("WIN_DOCKTOOLBARS"));
        // WIN_DOCKTOOLBARS decides whether both bars may float.
        searchBar_->setFloatable(dock);
        navBar_->setFloatable(dock);
    });
}

void Tfrm_BASE_BROWSE::resetCounters()
{
    InsertedCount = UpdatedCount = DeletedCount = 0;
    drawCounters();
}

std::function<void()> &Tfrm_BASE_BROWSE::ChangeSound()
{
    // One sound is shared by all browse windows. Replacing it changes every window, and an empty
    // function silences them, because DatabaseEvent tests it before calling.
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

bool Tfrm_BASE_BROWSE::EventsRegistered() const { return alerter_ && alerter_->registered(); }

void Tfrm_BASE_BROWSE::DatabaseEvent(const QString &name, int count)
{
    // An event reported with count 0 counts once. The halving below rounds down, so two update
    // alerts count as one and a single one as none.
    if (count == 0)
        count = 1;
    // A protected edit's lock statement fires the update event a second time.
    if (name.startsWith(u'U') && ds_ && ds_->ProtectedEdit)
        count /= 2;
    // Own changes were counted down when they were posted and wait in PendingOwnChanges: their
    // alerts only pay those back, so they make no sound, also after other clients' changes.
    const bool ownAlert = PendingOwnChanges < 0;
    // Sound plays only for other clients' changes, only while no counter is negative (no own
    // change still waiting for its alert), and only if the user switched it on.
    if (!ownAlert && InsertedCount >= 0 && UpdatedCount >= 0 && DeletedCount >= 0
        && userSwitch(QStringLiteral("MORE_SOUNDONEDIT")) && ChangeSound())
        ChangeSound()();
    // Only the first letter picks the counter; any other name only settles PendingOwnChanges.
    if (name.startsWith(u'I'))
        InsertedCount += count;
    else if (name.startsWith(u'U'))
        UpdatedCount += count;
    else if (name.startsWith(u'D'))
        DeletedCount += count;
    // An own insert leaves InsertedCount at -1 and PendingOwnChanges at -1, and its alert with
    // count 1 brings both back to 0. If another client's insert comes in the same alert with count
    // 2, InsertedCount becomes 1 and PendingOwnChanges stays capped at 0.
    PendingOwnChanges = std::min(PendingOwnChanges + count, 0);
    drawCounters();
}

void Tfrm_BASE_BROWSE::countOwnChange(bool deleted)
{
    // Without registered events no alert would ever pay the change back, so nothing is counted.
    if (!EventsRegistered())
        return;
    if (deleted)
        --DeletedCount;
    else if (lastPostWasInsert_)
        --InsertedCount;
    else
        --UpdatedCount;
    --PendingOwnChanges;
    drawCounters();
}

void Tfrm_BASE_BROWSE::drawCounters()
{
    // Panels 0 and 4 are not written here.
    panels_[1]->setText(QStringLiteral("Új: %1").arg(InsertedCount));
    panels_[2]->setText(QStringLiteral("Módosított: %1").arg(UpdatedCount));
    panels_[3]->setText(QStringLiteral("Törölt: %1").arg(DeletedCount));
}

void Tfrm_BASE_BROWSE::UpdateBrowseActions()
{
    // open needs a bound, active dataset; edit additionally needs at least one row.
    const bool open = ds_ && ds_->active();
    const bool edit = open && !ds_->isEmpty();
    // A narrowing that found nothing must leave the search usable, or the list could only be
    // restored by emptying the field.
    const bool search = edit || (open && !grid_->statement()->search().isEmpty());
    // recNo counts from 0. With 3 rows and nothing more to fetch, row 2 disables next and last,
    // and row 0 disables first and prior.
    const bool atStart = !edit || ds_->recNo() <= 0;
    const bool atEnd = !edit || (ds_->recNo() >= ds_->recordCount() - 1 && !ds_->canFetchMore());
    const QMap<QString, bool> wanted = {
        {QStringLiteral("a_EDIT_INSERT"), open},          {QStringLiteral("a_EDIT_EDIT"), edit},
        {QStringLiteral("a_EDIT_DELETE"), edit},          {QStringLiteral("a_EDIT_SELECT"), edit},
        {QStringLiteral("a_DBNAV_REFRESH"), edit},        {QStringLiteral("a_FILTER_FIELD"), search},
        {QStringLiteral("a_FILTER_OPERATOR"), search},    {QStringLiteral("a_FILTER_DATA"), search},
        {QStringLiteral("a_FILTER_FIND"), search},        {QStringLiteral("a_FILTER_METHOD"), search},
        {QStringLiteral("a_DBNAV_FIRST"), edit && !atStart}, {QStringLiteral("a_DBNAV_PRIOR"), edit && !atStart},
        {QStringLiteral("a_DBNAV_NEXT"), edit && !atEnd}, {QStringLiteral("a_DBNAV_LAST"), edit && !atEnd},
        {QStringLiteral("a_FILTER_CLEAR"), true},
    };
    // Actions missing from the map, such as close and the bookmark actions, are left alone.
    // ActionEnabled can veto any listed action, and only a state that differs is written back.
    for (QAction *a : actions_) {
        auto it = wanted.find(a->objectName());
        if (it == wanted.end())
            continue;
        bool enabled = it.value();
        if (!ActionEnabled(a))
            enabled = false;
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
    }
}

// oe_DELETE asks the user with this text.
void Tfrm_BASE_BROWSE::GetDeleteQuestion(QString &text) { text = QStringLiteral("Valóban törölni akarja?"); }

void Tfrm_BASE_BROWSE::ExposeDataModuleName()
{
    QObject *module = DataModule();
    if (!module)
        return;
    // The current name is saved first, so HideDataModuleName can restore it even when the check
    // below throws.
    savedName_ = module->objectName();
    const QString design = DataModuleName();
    // Another window's module of the same kind may hold the name while its dialog is open.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *other = qobject_cast<Tfrm_CUSTOM_BASEBROWSE *>(w); other && other != this && other->DataModule()
            && other->DataModule()->objectName() == design && !design.isEmpty()
            && other->DataModule()->metaObject() == module->metaObject())
            throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" nevű adatmodul már használatban van.").arg(design));
    // The name changes only when no other browse window's module of the same class already holds
    // the design name.
    module->setObjectName(design);
}

void Tfrm_BASE_BROWSE::HideDataModuleName()
{
    // Writes back the name saved by ExposeDataModuleName.
    if (QObject *module = DataModule())
        module->setObjectName(savedName_);
}

void Tfrm_BASE_BROWSE::oe_EDIT(int tag)
{
    // The guard restores the module name and grid focus on every exit, including the early return
    // and an exception from ExposeDataModuleName.
    auto hide = qScopeGuard([this] {
        HideDataModuleName();
        if (pages_->currentIndex() == 0)
            grid_->setFocus();
    });
    ExposeDataModuleName();
    if (!ds_ || !EditDialogClass())
        return;
    // Cleared before each dialog, since DatabaseEvent halves update counts while it is set.
    ds_->ProtectedEdit = false;
    // Tag 0 inserts a record; any other tag edits the current one.
    if (tag == 0)
        ds_->insert();
    else
        ds_->edit();
    // The dialog has no parent and is deleted when exec returns; it reaches the dataset through
    // AddIBExtDataset.
    std::unique_ptr<Tfrm_CUSTOM_BASEDBDIALOG> dialog(EditDialogClass()(nullptr));
    AddIBExtDataset(dialog.get(), *ds_);
    dialog->exec();
}

void Tfrm_BASE_BROWSE::oe_DELETE()
{
    if (!ds_ || ds_->isEmpty())
        return;
    QString text;
    GetDeleteQuestion(text);
    // Nothing is deleted when the list is empty or the question is declined.
    if (!uiServices().question(text, QStringLiteral("Törlés")))
        return;
    try {
        ds_->deleteRecord();
        // Each delete is committed at once while the transaction stays open. Any std::exception
        // rolls back, rereads the rows and is rethrown with its message.
        ds_->transaction().commitRetaining();
    } catch (const std::exception &e) {
        rollbackAndReread(*ds_);
        throw ber_EXCEPTION(QString::fromUtf8(e.what()));
    }
}

void Tfrm_BASE_BROWSE::oe_DBNAV(int tag)
{
    if (!ds_)
        return;
    // Tags 0 to 4 match the navigation actions; any other tag only refreshes the action states.
    switch (tag) {
    case 0: ds_->first(); break;
    case 1: ds_->prior(); break;
    case 2: ds_->next(); break;
    case 3: ds_->last(); break;
    case 4:
        grid_->refreshData();
        // A refresh rereads the rows and zeroes the change counters.
        resetCounters();
        break;
    }
    UpdateBrowseActions();
}

void Tfrm_BASE_BROWSE::prepareSelect(bool multiSelect, const QString &keyFieldName)
{
    // Showing the action also shows btn_SELECT through its changed signal, and multiSelect allows
    // several rows.
    action(QStringLiteral("a_EDIT_SELECT"))->setVisible(true);
    grid_->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setPosition(FormPosition::ScreenCenter);
    SelectKeyField = keyFieldName;
    // The result and DataChanged start empty for each pick.
    SelectedValue = QVariant();
    DataChanged = false;
}

void Tfrm_BASE_BROWSE::oe_SELECT()
{
    if (!ds_ || !action(QStringLiteral("a_EDIT_SELECT"))->isVisible())
        return;
    // In multi-select mode the key values of all selected rows are returned as a list in selection
    // order. With nothing selected the window stays open.
    if (grid_->selectionMode() == QAbstractItemView::ExtendedSelection) {
        const QModelIndexList rows = grid_->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        const db::TField &key = ds_->fieldByName(SelectKeyField);
        QVariantList values;
        for (const QModelIndex &r : rows)
            values << ds_->valueAt(r.row(), key.index());
        SelectedValue = values;
    } else {
        // In single mode the current record's key is returned.
        SelectedValue = ds_->fieldByName(SelectKeyField).value();
    }
    // Both paths close the window as accepted.
    accept();
}

void Tfrm_BASE_BROWSE::DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled)
{
    // Typing in the search field keeps its own Enter and Delete.
    const bool inSearch = QApplication::focusWidget() == data_;
    // Enter is always reported handled. In the search field it searches; elsewhere it selects in
    // picker mode or edits, and does nothing when neither is available.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        handled = true;
        QAction *select = action(QStringLiteral("a_EDIT_SELECT"));
        QAction *edit = action(QStringLiteral("a_EDIT_EDIT"));
        if (inSearch)
            action(QStringLiteral("a_FILTER_FIND"))->trigger();
        else if (select->isVisible() && select->isEnabled())
            select->trigger();
        else if (edit->isVisible() && edit->isEnabled())
            edit->trigger();
        return;
    }
    if (key == Qt::Key_Escape && userSwitch(QStringLiteral("EDIT_ESCTOCLOSE"))) {
        handled = true;
        close();
        return;
    }
    // Insert and Delete count as handled only when their action is enabled; either way they do not
    // reach the base class.
    if (!inSearch && (key == Qt::Key_Insert || key == Qt::Key_Delete)) {
        QAction *a = action(key == Qt::Key_Insert ? QStringLiteral("a_EDIT_INSERT") : QStringLiteral("a_EDIT_DELETE"));
        if (a->isEnabled()) {
            a->trigger();
            handled = true;
        }
        return;
    }
    // Every other key goes to the base class.
    Tfrm_CUSTOM_BASEBROWSE::DoChildKey(key, shift, handled);
}

void Tfrm_BASE_BROWSE::showEvent(QShowEvent *event)
{
    Tfrm_CUSTOM_BASEBROWSE::showEvent(event);
    // WIN_TOPPOS moves the window to the top-left corner.
    if (userSwitch(QStringLiteral("WIN_TOPPOS")))
        move(0, 0);
    if (pages_->currentIndex() == 0)
        grid_->setFocus();
}

// --- bookmarks ------------------------------------------------------------------------------

qint64 Tfrm_BASE_BROWSE::currentKey() const
{
    // Throws when there is no current row or its key is not an integer, so adding or removing the
    // current bookmark then fails with a message.
    if (!ds_ || ds_->isEmpty())
        throw ber_EXCEPTION(QStringLiteral("Nincs kiválasztott adat."));
    bool ok = false;
    const qint64 key = ds_->fieldByName(grid_->KeyField).value().toLongLong(&ok);
    if (!ok)
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 kulcs nem egész szám.").arg(grid_->KeyField));
    return key;
}

void Tfrm_BASE_BROWSE::BookmarkAdd()
{
    const qint64 key = currentKey();
    TVelmoraGridModel *m = grid_->gridModel();
    QString caption;
    // The default caption joins the current row's dataset-backed columns, each followed by a
    // space, and is passed to inputText before the bookmark is stored.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->datasetField(c) >= 0)
            caption += m->data(m->index(ds_->recNo(), c)).toString() + QLatin1Char(' ');
    uiServices().inputText(QStringLiteral("Adat"), QStringLiteral("Kérem a megnevezést"), caption);
    bookmarks_.add(caption, key);
    // Column 0 becomes the 16-pixel bookmark marker column.
    m->setBookmarkColumn(true);
    grid_->setColumnWidth(0, 16);
}

void Tfrm_BASE_BROWSE::BookmarkDeleteCurrent()
{
    // Repaints only when a bookmark was removed, and drops the marker column when none are left.
    if (bookmarks_.removeKey(currentKey()))
        grid_->viewport()->update();
    if (bookmarks_.isEmpty())
        grid_->gridModel()->setBookmarkColumn(false);
}

void Tfrm_BASE_BROWSE::BookmarkDeleteAll()
{
    bookmarks_.clear();
    grid_->gridModel()->setBookmarkColumn(false);
}

void Tfrm_BASE_BROWSE::BookmarkView()
{
    Tfrm_BOOKMARKS dialog(bookmarks_, this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0)
        return;
    // chosen is a row of the dialog's list, which holds the bookmarks in items() order, so it
    // indexes items() directly.
    Locate(*ds_, grid_->KeyField, bookmarks_.items()[dialog.chosen()].key(), false, false);
}

void Tfrm_BASE_BROWSE::narrowToBookmarks(bool on)
{
    TBrowseStatement *st = grid_->statement();
    // The filter edit's default condition is applied again, with or without the key filter.
    st->setDefaultWhere(data_->DefaultWhere());
    if (on)
        st->setKeyFilter(grid_->KeyField, bookmarks_.keys());
    else
        st->clearKeyFilter();
    BookmarkFilterActive = on;
    grid_->setEnabled(false);
    // The grid stays disabled while the statement runs and is re-enabled by the guard even if
    // apply throws.
    auto enable = qScopeGuard([this] { grid_->setEnabled(true); });
    st->apply();
}

void Tfrm_BASE_BROWSE::BookmarkFilterTo() { narrowToBookmarks(true); }

void Tfrm_BASE_BROWSE::BookmarkDelFilter() { narrowToBookmarks(false); }

void Tfrm_BASE_BROWSE::BookmarkSave()
{
    auto path = uiServices().chooseSaveFile(QString(), QString(), BookmarkFilter);
    if (!path)
        return;
    // .bmr is added only to a name with no dot at all: "list" becomes "list.bmr", while "list.txt"
    // is kept.
    if (!path->endsWith(QLatin1String(".bmr"), Qt::CaseInsensitive) && !path->contains(QLatin1Char('.')))
        *path += QStringLiteral(".bmr");
    bookmarks_.saveToFile(*path);
}

void Tfrm_BASE_BROWSE::BookmarkLoad()
{
    const auto path = uiServices().chooseOpenFile(QString(), QString(), BookmarkFilter);
    if (!path)
        return;
    // Loading into a separate object leaves the current bookmarks untouched if loadFromFile
    // throws.
    TBRowseBookMarks read;
    read.loadFromFile(*path);
    bookmarks_ = read;
    grid_->gridModel()->setBookmarkColumn(!bookmarks_.isEmpty());
    if (!bookmarks_.isEmpty())
        grid_->setColumnWidth(0, 16);
}

void Tfrm_BASE_BROWSE::UpdateBookmarkActions()
{
    const bool any = !bookmarks_.isEmpty();
    bool marked = false;
    if (ds_ && ds_->active() && !ds_->isEmpty())
        if (db::TField *key = ds_->findField(grid_->KeyField))
            marked = bookmarks_.contains(key->value().toLongLong());
    // A bookmark can be added only outside narrowing, and only for a current row whose key is not
    // yet marked.
    const bool canAdd = !BookmarkFilterActive && ds_ && ds_->active() && !ds_->isEmpty() && !marked;
    action(QStringLiteral("a_BOOK_SAVE"))->setEnabled(any);
    action(QStringLiteral("a_BOOK_BOOKMARKS"))->setEnabled(any);
    // While narrowed, only viewing, saving and ending the narrowing can stay available.
    action(QStringLiteral("a_BOOK_FILTERTO"))->setEnabled(any && !BookmarkFilterActive);
    action(QStringLiteral("a_BOOK_LOAD"))->setEnabled(!BookmarkFilterActive);
    action(QStringLiteral("a_BOOK_DELFILTER"))->setEnabled(BookmarkFilterActive);
    action(QStringLiteral("a_BOOK_ADD"))->setEnabled(canAdd);
    action(QStringLiteral("a_BOOK_DEL"))->setEnabled(!BookmarkFilterActive && marked);
    action(QStringLiteral("a_BOOK_ALLDEL"))->setEnabled(!BookmarkFilterActive && any);
}

// --- Tfrm_BOOKMARKS -------------------------------------------------------------------------

Tfrm_BOOKMARKS::Tfrm_BOOKMARKS(const TBRowseBookMarks &bookmarks, QWidget *parent) : Tfrm_CUSTOM_BASE(parent)
{
    setWindowTitle(QStringLiteral("Könyvjelzők"));
    // A tool window, centred on the screen.
    setWindowFlags(windowFlags() | Qt::Tool);
    setPosition(FormPosition::ScreenCenter);
    auto *layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lb_BOOKMARKS"));
    // Rows follow items() order, which BookmarkView relies on.
    for (const auto &b : bookmarks.items())
        list_->addItem(b.Caption);
    // The first bookmark is preselected, so OK picks it without a click.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    layout->addWidget(list_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Mégsem"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Returns -1 when the list is empty, which BookmarkView treats as no choice.
int Tfrm_BOOKMARKS::chosen() const { return list_->currentRow(); }

} // namespace vb
