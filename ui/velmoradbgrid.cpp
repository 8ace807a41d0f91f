/*
 * Implements the program's data grid: a table view over a TIBExtDataSet whose model can put a
 * bookmark column in front, shifting every other column's mapping by one. Header clicks build the
 * list of sort columns in sort_, and applySort hands that list to the TBrowseStatement so the
 * database reorders the whole result. The header paints a small marker on sortable columns not yet
 * in that list. The view's current row and the dataset's record follow each other through two
 * connections, and syncing_ keeps them from echoing. The context menu is built once into own_ in a
 * fixed order that contextMenu addresses by position, and its export items write every row to a
 * file.
 */
#include "ui/velmoradbgrid.h"

#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/ibextdataset.h"
#include "ui/filteredit.h"
#include "ui/uierrors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QScopeGuard>

namespace vb {

// --- TVelmoraGridModel ----------------------------------------------------------------------

TVelmoraGridModel::TVelmoraGridModel(db::TIBExtDataSet *dataSet, QObject *parent) : DataSetTableModel(dataSet, parent) {}

// The model is reset because showing or hiding the bookmark column changes the column count and
// shifts every index. Calling it with the current state does nothing.
void TVelmoraGridModel::setBookmarkColumn(bool shown)
{
    if (shown == bookmarks_)
        return;
    beginResetModel();
    bookmarks_ = shown;
    endResetModel();
}

// Column numbers move left by one while bookmarks are shown; for example, view column 3 asks
// fieldOf(2).
int TVelmoraGridModel::datasetField(int column) const { return fieldOf(bookmarks_ ? column - 1 : column); }

QModelIndex TVelmoraGridModel::inner(const QModelIndex &index) const
{
    // The row stays the same and the column shifts to the base model's numbering, so every call
    // the model passes on sees dataset columns only.
    return createIndex(index.row(), bookmarks_ ? index.column() - 1 : index.column());
}

int TVelmoraGridModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is counted only for the invalid root parent, which is the only parent a
    // flat table model answers for.
    return DataSetTableModel::columnCount(parent) + (bookmarks_ && !parent.isValid() ? 1 : 0);
}

QVariant TVelmoraGridModel::data(const QModelIndex &index, int role) const
{
    // Bookmark cells never reach the dataset. When IsBookmarked is unset, every row reads
    // unmarked. The display text and the check state are answered from the same test.
    if (bookmarks_ && index.isValid() && index.column() == 0) {
        const bool marked = IsBookmarked && IsBookmarked(index.row());
        if (role == Qt::DisplayRole)
            return marked ? QStringLiteral("True") : QStringLiteral("False");
        if (role == Qt::CheckStateRole)
            return marked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    return DataSetTableModel::data(inner(index), role);
}

QVariant TVelmoraGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && bookmarks_) {
        if (section == 0)
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("B")) : QVariant();
        return DataSetTableModel::headerData(section - 1, orientation, role);
    }
    return DataSetTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TVelmoraGridModel::flags(const QModelIndex &index) const
{
    if (bookmarks_ && index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return DataSetTableModel::flags(inner(index));
}

bool TVelmoraGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (bookmarks_ && index.column() == 0)
        return false;
    return DataSetTableModel::setData(inner(index), value, role);
}

// --- TVelmoraGridHeader ---------------------------------------------------------------------

TVelmoraGridHeader::TVelmoraGridHeader(TVelmoraDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

QRect TVelmoraGridHeader::sortMarkerRect(int logicalIndex, const QRect &section) const
{
    // No marker appears on a column that cannot be sorted or that is already in the grid's sort
    // list; applySort gives the first sorted column the standard sort indicator instead.
    if (!grid_->isSortable(logicalIndex) || grid_->isSorted(logicalIndex))
        return {};
    constexpr int size = 7;
    const int shift = logicalIndex == pressed_ ? 2 : 0;
    // For example, a section whose right edge is at x 100 and whose centre is at y 20 gets a 7 by
    // 7 marker at (89, 17), or at (91, 19) while pressed.
    return {section.right() - size - 4 + shift, section.center().y() - size / 2 + shift, size, size};
}

void TVelmoraGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base paint runs inside save and restore, so painter state changed by the style cannot
    // leak into the marker drawing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const QRect m = sortMarkerRect(logicalIndex, rect);
    if (m.isEmpty())
        return;
    // Two small triangles, a light edge over a dark one, so the marker looks pressed into the
    // header: it says "sortable" without claiming an order.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Each triangle is a three-pixel-high chevron across the marker's width: the upper one points
    // up and the lower one points down.
    const QPolygon up{{m.left(), m.top() + 3}, {m.center().x(), m.top()}, {m.right(), m.top() + 3}};
    const QPolygon down{{m.left(), m.bottom() - 3}, {m.center().x(), m.bottom()}, {m.right(), m.bottom() - 3}};
    painter->setPen(palette().color(QPalette::Light));
    // The light copy is drawn one pixel down and right first, and the dark lines go over it, which
    // gives the embossed edge.
    painter->drawPolyline(up.translated(1, 1));
    painter->drawPolyline(down.translated(1, 1));
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawPolyline(up);
    painter->drawPolyline(down);
    painter->restore();
}

void TVelmoraGridHeader::mousePressEvent(QMouseEvent *event)
{
    // The pressed section is recorded and repainted before the base handler runs, so the marker
    // moves while the button is held; release sets it back to -1.
    pressed_ = logicalIndexAt(event->position().toPoint());
    viewport()->update();
    QHeaderView::mousePressEvent(event);
}

void TVelmoraGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(event);
}

// --- TGridGroupPanel ------------------------------------------------------------------------

const QString TGridGroupPanel::HintText = QStringLiteral("A csoportosításhoz húzzon ide egy fejlécet.");

TGridGroupPanel::TGridGroupPanel(TVelmoraDBGrid *grid, QWidget *parent) : QWidget(parent), grid_(grid)
{
    setObjectName(QStringLiteral("pnl_GROUPBY"));
}

// The hint shows exactly while no column is grouped; paintEvent fills the panel with its colour
// either way.
bool TGridGroupPanel::hintShown() const { return grid_->GroupedColumns.isEmpty(); }

// The panel is two text lines high; 200 is only the preferred width.
QSize TGridGroupPanel::sizeHint() const { return {200, fontMetrics().height() * 2}; }

void TGridGroupPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), grid_->GroupPanelColor);
    if (!hintShown())
        return;
    p.setPen(grid_->GroupPanelFontColor);
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, HintText);
}

// --- TVelmoraDBGrid -------------------------------------------------------------------------

TVelmoraDBGrid::TVelmoraDBGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new TVelmoraGridHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    // The modifiers are read when the click arrives, so Ctrl and Shift held during the click pick
    // the sort action. Like the other handlers here, it runs inside runGuarded.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runGuarded([&] { headerClicked(column, QApplication::keyboardModifiers()); }); });
    buildMenu();
}

TVelmoraDBGrid::~TVelmoraDBGrid() = default;

void TVelmoraDBGrid::setDataSet(db::TIBExtDataSet *dataSet)
{
    ds_ = dataSet;
    // Each call creates a new statement and model for the dataset. The old model is deleted only
    // after setModel, so the view never holds a freed model.
    statement_ = std::make_unique<TBrowseStatement>(*dataSet);
    auto *old = model_;
    model_ = new TVelmoraGridModel(dataSet, this);
    setModel(model_);
    delete old;
    // setModel created a new selection model, so the view-to-dataset connection is made here,
    // after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // Changes caused by followDataSet, or ones that land on the record the dataset is already
        // on, are ignored; this keeps the two directions from feeding each other.
        if (syncing_ || !current.isValid() || !ds_ || current.row() == ds_->recNo())
            return;
        runGuarded([&] { ds_->moveTo(current.row()); });
    });
    connect(ds_, &db::TIBExtDataSet::currentChanged, this, &TVelmoraDBGrid::followDataSet);
    connect(ds_, &db::TIBExtDataSet::rowsReset, this, [this] { followDataSet(ds_->recNo()); });
}

void TVelmoraDBGrid::followDataSet(int row)
{
    // Rows the model does not have yet are ignored, such as -1 on an empty dataset or a record
    // beyond the fetched rows.
    if (!model_ || row < 0 || row >= model_->rowCount())
        return;
    syncing_ = true;
    // The current column is kept, and clamped to the last column. With no current index the column
    // is -1 and becomes 0.
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(model_->index(row, std::min(column, model_->columnCount() - 1)));
    syncing_ = false;
}

int TVelmoraDBGrid::currentRow() const { return ds_ ? ds_->recNo() : -1; }

TTBXFilterEdit *TVelmoraDBGrid::filterEdit() const { return FieldCombobox ? FieldCombobox->FilterEdit() : nullptr; }

QString TVelmoraDBGrid::columnFieldName(int column) const
{
    const int f = ds_ && model_ ? model_->datasetField(column) : -1;
    // Columns without a dataset field, such as the bookmark column, give an empty name, which
    // isSortable and isSorted then treat as no match.
    return f >= 0 && f < ds_->fieldCount() ? ds_->field(f).FieldName : QString();
}

bool TVelmoraDBGrid::isSortable(int column) const
{
    const QString name = columnFieldName(column);
    return !name.isEmpty() && Sortablecolumns.contains(name, Qt::CaseInsensitive);
}

bool TVelmoraDBGrid::isSorted(int column) const
{
    const QString name = columnFieldName(column);
    for (const TSortColumn &s : sort_)
        if (s.fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// For example, with sort_ holding A ascending: a plain click on A makes it A descending, and a
// plain click on B replaces the list with B ascending. Shift on B gives A and B ascending, and
// Shift on A turns A's direction in place. Ctrl on A removes it, while Ctrl on an unsorted column
// returns without re-querying.
void TVelmoraDBGrid::headerClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (!ds_ || !model_)
        return;
    const int f = model_->datasetField(column);
    if (f < 0)
        return;
    const QString name = ds_->field(f).FieldName;
    if (!Sortablecolumns.contains(name, Qt::CaseInsensitive))
        return;
    int at = -1;
    for (int i = 0; i < sort_.size(); ++i)
        if (sort_[i].fieldName == name)
            at = i;
    if (modifiers & Qt::ControlModifier) {
        if (at < 0)
            return;
        sort_.removeAt(at);
    } else {
        // The direction becomes descending only when the column is already sorted ascending; a
        // column not yet in the list starts ascending.
        const bool descending = at >= 0 && !sort_[at].descending;
        if (modifiers & Qt::ShiftModifier) {
            if (at >= 0)
                sort_[at].descending = descending;
            else
                sort_ << TSortColumn{name, name, false};
        } else {
            sort_ = {TSortColumn{name, name, descending}};
        }
        // After any click other than Ctrl, the search combobox can be pointed at the clicked
        // column.
        if (FilterColumnOnSortClick && FieldCombobox)
            FieldCombobox->selectField(name);
    }
    applySort();
}

void TVelmoraDBGrid::applySort()
{
    // The grid is disabled and shows a wait cursor while the statement runs. The scope guard
    // restores both even when apply throws, in which case OnAfterSort is skipped.
    statement_->setSortColumns(sort_, SortCollate, OnGetSortExpression);
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
    });
    // The key field is passed only with Keepsorting, so only then can the statement return to the
    // same record; otherwise an empty name is passed.
    statement_->apply(Keepsorting ? KeyField : QString());
    if (sort_.isEmpty()) {
        horizontalHeader()->setSortIndicatorShown(false);
    } else {
        // The standard indicator goes only on the view column of the first sort column. Further
        // sort columns show neither the indicator nor the header's marker.
        for (int c = 0; c < model_->columnCount(); ++c) {
            const int f = model_->datasetField(c);
            if (f >= 0 && ds_->field(f).FieldName == sort_.first().fieldName) {
                horizontalHeader()->setSortIndicatorShown(true);
                horizontalHeader()->setSortIndicator(c, sort_.first().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            }
        }
    }
    if (OnAfterSort)
        OnAfterSort();
}

void TVelmoraDBGrid::refreshData()
{
    if (!ds_)
        return;
    QVariant key;
    // The key is read only from an open, non-empty dataset, and a NULL key skips the Locate after
    // reopening.
    if (Keepsorting && !KeyField.isEmpty() && ds_->active() && !ds_->isEmpty())
        key = ds_->fieldByName(KeyField).value();
    setEnabled(false);
    auto restore = qScopeGuard([this] { setEnabled(true); });
    // Closing and opening runs the query again. The guard re-enables the grid even when open
    // throws.
    ds_->close();
    ds_->open();
    if (!key.isNull())
        Locate(*ds_, KeyField, key, false, false);
}

void TVelmoraDBGrid::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // The keypad modifier is dropped, so digits typed on the numeric keypad count as unmodified
    // keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    TTBXFilterEdit *edit = filterEdit();
    const bool character = !text.isEmpty() && (text[0].isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    // While redirection is on, Return and Enter are only swallowed. Any other character moves
    // focus to the search field, puts the cursor at the end without a selection, and is sent there
    // as a copy of the key press, so it is appended to the text already typed.
    if (character && edit && FilterEditOnKeyPress && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            edit->setFocus();
            edit->deselect();
            edit->end(false);
            QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), text);
            QApplication::sendEvent(edit, &typed);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TVelmoraDBGrid::buildMenu()
{
    // The actions are created once and owned by menu_. Their order in own_ is fixed: 0 narrow, 1
    // locate, 2 clear, 3 separator, 4 and 5 the two toggles, 6 separator, 7 to 9 exports.
    // contextMenu addresses the first six by position.
    menu_ = new QMenu(this);
    auto add = [this](const QString &caption, auto handler) {
        QAction *a = new QAction(caption, menu_);
        connect(a, &QAction::triggered, this, [handler] { runGuarded(handler); });
        own_ << a;
        return a;
    };
    auto separator = [this] {
        QAction *a = new QAction(menu_);
        a->setSeparator(true);
        own_ << a;
    };
    QAction *narrow = add(QStringLiteral("Szűkítéses keresés"), [this] {
        if (auto *e = filterEdit())
            e->SearchMethod = TSearchmethod::smFilter;
    });
    QAction *locate = add(QStringLiteral("Keresés"), [this] {
        if (auto *e = filterEdit())
            e->SearchMethod = TSearchmethod::smLocate;
    });
    narrow->setCheckable(true);
    locate->setCheckable(true);
    add(QStringLiteral("Szűkítés megszüntetése"), [this] {
        TTBXFilterEdit *e = filterEdit();
        if (!e)
            return;
        // Clearing switches to filter mode, so that searching for empty text drops the narrowing.
        // The guard then restores the previous mode, even when Search throws.
        const TSearchmethod previous = e->SearchMethod;
        e->SearchMethod = TSearchmethod::smFilter;
        auto back = qScopeGuard([&] { e->SearchMethod = previous; });
        e->clear();
        e->Search();
    });
    separator();
    QAction *sortToFilter = add(QStringLiteral("Rendezési feltétel egyben a keresési feltétel"),
                                [this] { FilterColumnOnSortClick = !FilterColumnOnSortClick; });
    QAction *keyToFilter = add(QStringLiteral("Lenyomott karakter a keresendőben"),
                               [this] { FilterEditOnKeyPress = !FilterEditOnKeyPress; });
    sortToFilter->setCheckable(true);
    keyToFilter->setCheckable(true);
    separator();
    add(QStringLiteral("Mentés HTML-be"), [this] { exportGrid(TExportKind::Html); });
    add(QStringLiteral("Mentés XLS-be"), [this] { exportGrid(TExportKind::Xls); });
    add(QStringLiteral("Mentés TXT-be"), [this] { exportGrid(TExportKind::Txt); });
}

QMenu *TVelmoraDBGrid::contextMenu()
{
    // OnBeforeMenu runs first, so the form can set the states of its own actions before they are
    // added.
    if (OnBeforeMenu)
        OnBeforeMenu();
    TTBXFilterEdit *edit = filterEdit();
    // The menu is emptied and rebuilt on every request, because FormMenuActions may change and
    // their place depends on PopUpmenuPos.
    for (QAction *a : menu_->actions())
        menu_->removeAction(a);
    // The search items, their separator and the two toggles are shown only with a field combobox;
    // the export items are always shown.
    for (int i = 0; i < 6; ++i)
        own_[i]->setVisible(FieldCombobox != nullptr);
    own_[0]->setChecked(edit && edit->SearchMethod == TSearchmethod::smFilter);
    own_[1]->setChecked(edit && edit->SearchMethod == TSearchmethod::smLocate);
    own_[4]->setChecked(FilterColumnOnSortClick);
    own_[5]->setChecked(FilterEditOnKeyPress);
    // The two toggles stay visible but disabled when the combobox has no search field.
    own_[4]->setEnabled(edit != nullptr);
    own_[5]->setEnabled(edit != nullptr);
    if (PopUpmenuPos == TPopUpmenuPos::pm_before)
        menu_->addActions(FormMenuActions);
    menu_->addActions(own_);
    if (PopUpmenuPos == TPopUpmenuPos::pm_after)
        menu_->addActions(FormMenuActions);
    return menu_;
}

void TVelmoraDBGrid::contextMenuEvent(QContextMenuEvent *event) { contextMenu()->popup(event->globalPos()); }

void TVelmoraDBGrid::exportGrid(TExportKind kind)
{
    struct Choice {
        const char *filter, *name;
    };
    static const Choice Choices[] = {{"HTML fájl (*.htm; *.html)|*.htm", "ment.htm"},
                                     {"Microsoft Excel (*.xls)|*.xls", "ment.xls"},
                                     {"Szöveg fájl (*.txt)|*.txt", "ment.txt"}};
    // The entries follow TExportKind's order, Html, Xls, Txt, because they are picked by the
    // enum's integer value.
    const Choice &c = Choices[int(kind)];
    const auto path = uiServices().chooseSaveFile(QString(), QString::fromUtf8(c.name), QString::fromUtf8(c.filter));
    // A cancelled file dialog returns no path, and the export then stops without a message;
    // declining the overwrite question stops it too.
    if (!path)
        return;
    if (QFileInfo::exists(*path) && !uiServices().question(QStringLiteral("A fájl már létezik. Kívánja felülírni?")))
        return;
    writeExport(*this, kind, *path);
}

void TVelmoraDBGrid::writeExport(const TVelmoraDBGrid &grid, TExportKind kind, const QString &path)
{
    TVelmoraGridModel *m = grid.model_;
    // Without a model or a dataset the export throws rather than writing an empty file.
    if (!m || !grid.ds_)
        throw ber_EXCEPTION(QStringLiteral("Nincs menthető adat."));
    // All records are fetched first, and then the model fetches until it has every row, so the
    // file covers the whole result and not only the rows shown so far.
    if (grid.ds_->active())
        grid.ds_->fetchAll();
    while (m->canFetchMore({}))
        m->fetchMore({});
    QList<int> columns;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->datasetField(c) >= 0 && !grid.isColumnHidden(c))
            columns << c;
    auto cell = [m](int r, int c) { return m->data(m->index(r, c), Qt::DisplayRole).toString(); };
    QString out;
    // Text output joins cells with three spaces and ends lines with CRLF. Html and Xls share the
    // other branch and both write the same UTF-8 HTML table with escaped cells.
    if (kind == TExportKind::Txt) {
        QStringList line;
        for (int c : columns)
            line << m->headerData(c, Qt::Horizontal).toString();
        out += line.join(QStringLiteral("   ")) + QStringLiteral("\r\n");
        for (int r = 0; r < m->rowCount(); ++r) {
            line.clear();
            for (int c : columns)
                line << cell(r, c);
            out += line.join(QStringLiteral("   ")) + QStringLiteral("\r\n");
        }
    } else {
        out += QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table border=\"1\">\n<tr>");
        for (int c : columns)
            out += QStringLiteral("<th>") + m->headerData(c, Qt::Horizontal).toString().toHtmlEscaped() + QStringLiteral("</th>");
        out += QStringLiteral("</tr>\n");
        for (int r = 0; r < m->rowCount(); ++r) {
            out += QStringLiteral("<tr>");
            for (int c : columns)
                out += QStringLiteral("<td>") + cell(r, c).toHtmlEscaped() + QStringLiteral("</td>");
            out += QStringLiteral("</tr>\n");
        }
        out += QStringLiteral("</table></body></html>\n");
    }
    const QByteArray bytes = out.toUtf8();
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was before the error is thrown.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ber_EXCEPTION(QStringLiteral("A fájl nem írható (%1): %2").arg(path, f.errorString()));
}

} // namespace vb
