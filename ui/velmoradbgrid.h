#pragma once
// The program's grid: a table view over a dataset whose header sorts and whose search narrows by
// rewriting the dataset's statement (TBrowseStatement), so the database sorts and filters the
// whole table, not the rows fetched so far. Characters typed into the grid can go to the
// toolbar's search field; the grid exports all rows as HTML, an Excel sheet or text.

#include "platform/db/datasettablemodel.h"
#include "ui/browsestatement.h"

#include <QHeaderView>
#include <QTableView>

#include <functional>
#include <memory>

class QMenu;

namespace vb {

class TTBXFieldCombobox;
class TTBXFilterEdit;

// The dataset's columns, with the bookmark column "B" in front while a window keeps bookmarks.
class TVelmoraGridModel : public db::DataSetTableModel {
    Q_OBJECT
public:
    explicit TVelmoraGridModel(db::TIBExtDataSet *dataSet, QObject *parent = nullptr);

    void setBookmarkColumn(bool shown);
    bool bookmarkColumn() const { return bookmarks_; }
    // Whether the row's key is bookmarked; asked for each cell of the bookmark column.
    std::function<bool(int row)> IsBookmarked;
    // The dataset field of a column; -1 for the bookmark column.
    int datasetField(int column) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QModelIndex inner(const QModelIndex &index) const;
    bool bookmarks_ = false;
};

class TVelmoraDBGrid;

// The grid's column header, always drawn by the program: a sortable column that is not sorted
// shows a small embossed marker at its right edge, moved 2 pixels while the header is pressed.
class TVelmoraGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TVelmoraGridHeader(TVelmoraDBGrid *grid);
    // Where the marker of a section lies (an empty rectangle when the section shows none).
    QRect sortMarkerRect(int logicalIndex, const QRect &section) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TVelmoraDBGrid *grid_;
    int pressed_ = -1;
};

// The grouping panel above the grid: while no column is grouped it carries the hint
// "A csoportosításhoz húzzon ide egy fejlécet." in the grid's group-panel colours.
class TGridGroupPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGridGroupPanel(TVelmoraDBGrid *grid, QWidget *parent = nullptr);
    static const QString HintText;
    bool hintShown() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TVelmoraDBGrid *grid_;
};

enum class TPopUpmenuPos { pm_before, pm_after };
enum class TExportKind { Html, Xls, Txt };

class TVelmoraDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TVelmoraDBGrid(QWidget *parent = nullptr);
    ~TVelmoraDBGrid() override;

    void setDataSet(db::TIBExtDataSet *dataSet);
    db::TIBExtDataSet *dataSet() const { return ds_; }
    TBrowseStatement *statement() const { return statement_.get(); }
    TVelmoraGridModel *gridModel() const { return model_; }

    QStringList Sortablecolumns;
    QString SortCollate;
    bool Keepsorting = false;
    QString KeyField;
    bool FilterColumnOnSortClick = false;
    bool FilterEditOnKeyPress = false;
    TTBXFieldCombobox *FieldCombobox = nullptr;
    TPopUpmenuPos PopUpmenuPos = TPopUpmenuPos::pm_after;
    GetSortExpression OnGetSortExpression;
    std::function<void()> OnAfterSort;
    // The form's own context-menu items, added to the grid's.
    QList<QAction *> FormMenuActions;
    // Runs before the context menu is built, so the form can set its items' states.
    std::function<void()> OnBeforeMenu;

    // The grouping panel's colours, and the columns grouped in it (by field name).
    QColor GroupPanelColor = QColor(0x80, 0x80, 0x80);
    QColor GroupPanelFontColor = Qt::white;
    QStringList GroupedColumns;

    const QList<TSortColumn> &sortColumns() const { return sort_; }
    // The dataset field name of a view column; empty for the bookmark column.
    QString columnFieldName(int column) const;
    bool isSortable(int column) const;
    bool isSorted(int column) const;
    // A click on a header (Ctrl removes the column's sort, Shift adds it to the sort order).
    void headerClicked(int column, Qt::KeyboardModifiers modifiers);
    // Reorders in the database by the sorted columns; the current record stays with Keepsorting.
    void applySort();
    // Closes and opens the dataset, keeping the record with Keepsorting.
    void refreshData();

    // Writes every row; asks before replacing a file. Throws ber_EXCEPTION when writing fails.
    void exportGrid(TExportKind kind);
    static void writeExport(const TVelmoraDBGrid &grid, TExportKind kind, const QString &path);

    // The context menu as it is built for a request (ten items of its own, then the form's).
    QMenu *contextMenu();

    // The dataset row shown in a view row and back.
    int currentRow() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void followDataSet(int row);
    TTBXFilterEdit *filterEdit() const;
    void buildMenu();

    db::TIBExtDataSet *ds_ = nullptr;
    std::unique_ptr<TBrowseStatement> statement_;
    TVelmoraGridModel *model_ = nullptr;
    QList<TSortColumn> sort_;
    QMenu *menu_ = nullptr;
    QList<QAction *> own_;
    bool syncing_ = false;
};

} // namespace vb
