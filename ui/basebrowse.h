#pragma once
// The list window nearly every list of the program derives from: the dataset of its data module
// in the program's grid, the search toolbar, the data-handling toolbar and the button column; it
// opens the list's data-entry dialog for a new or the current record, deletes after a question,
// serves as a record picker, and keeps bookmarks that narrow the list and go to ".bmr" files.
//
// A derived window builds itself, makes the data module's dataset the grid's and calls
// BrowseCreate; from then on the window owns the data module:
//
//   auto *w = new Tfrm_DOLGOZO;                // its constructor: BrowseCreate(&dm->eds_DOLGOZO)
//   Tfrm_BASE_BROWSE::ShowBrowse(ref, caller, {}, [&] { return new Tfrm_DOLGOZO(dm); });

#include "ui/bookmarks.h"
#include "ui/custommdichild.h"
#include "ui/useroptions.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace vb::db {
class EventAlerter;
class TIBExtDataSet;
}

namespace vb {

class TVelmoraDBGrid;
class TGridGroupPanel;
class TTBXFieldCombobox;
class TTBXOperatorComboBox;
class TTBXFilterEdit;

class Tfrm_BASE_BROWSE : public Tfrm_CUSTOM_BASEBROWSE {
    Q_OBJECT
public:
    explicit Tfrm_BASE_BROWSE(QWidget *parent = nullptr);
    ~Tfrm_BASE_BROWSE() override;

    // The creation step every derived window runs once its grid shows the module's dataset.
    void BrowseCreate(db::TIBExtDataSet *dataSet);
    db::TIBExtDataSet *BrowseDataSet() const { return ds_; }

    // "WIN_MULTI" on and no modal caller: a new MDI child each time, returning at once;
    // otherwise the window is shown modally in the screen centre (an existing one reused).
    template <typename T, typename Create>
    static void ShowBrowse(QPointer<T> &reference, QWidget *caller, const QString &componentName, Create create)
    {
        if (userSwitch(QStringLiteral("WIN_MULTI")) && !(caller && callerIsModal(caller)))
            ShowForm(reference, FormPosition::DefaultPosOnly, false, false, true, componentName, create);
        else
            ShowForm(reference, FormPosition::ScreenCenter, true, true, false, componentName, create);
    }

    struct SelectResult {
        QVariant value;     // null when nothing was chosen; a list with a multi-select picker
        bool changed = false;
    };
    // Opens the list as a picker; when `changed` comes back true the user edited the list.
    template <typename T, typename Create>
    static SelectResult BrowseSelect(QPointer<T> &reference, bool multiSelect, const QString &keyFieldName, Create create)
    {
        reference = create();
        QPointer<Tfrm_BASE_BROWSE> w = reference.data();
        w->prepareSelect(multiSelect, keyFieldName);
        SelectResult r;
        // The window frees itself as its modal loop ends, before exec() returns: the choice is
        // taken while the window finishes.
        QObject::connect(w.data(), &QDialog::finished, w.data(), [&r, self = w.data()] {
            r.value = self->SelectedValue;
            r.changed = self->DataChanged;
        });
        w->exec();
        if (w)
            w->close();
        return r;
    }

    virtual void UpdateBrowseActions();
    virtual void GetDeleteQuestion(QString &text);

    // 0: new record, 1: the current one, through the edit dialog.
    void oe_EDIT(int tag);
    void oe_DELETE();
    // 0 first, 1 previous, 2 next, 3 last, 4 refresh.
    void oe_DBNAV(int tag);
    void oe_SELECT();

    // Bookmarks, as the grid's context menu offers them.
    void BookmarkAdd();
    void BookmarkDeleteCurrent();
    void BookmarkDeleteAll();
    void BookmarkView();
    void BookmarkFilterTo();
    void BookmarkDelFilter();
    void BookmarkSave();
    void BookmarkLoad();
    // The context menu's item states: what the bookmarks and the narrowing allow now.
    void UpdateBookmarkActions();
    const TBRowseBookMarks &Bookmarks() const { return bookmarks_; }

    // The module carries its design name while an edit dialog is open.
    void ExposeDataModuleName();
    void HideDataModuleName();

    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

    TVelmoraDBGrid *gr_BROWSE() const { return grid_; }
    TTBXFieldCombobox *bfe_FIELD() const { return field_; }
    TTBXOperatorComboBox *bfe_OPERATOR() const { return operator_; }
    TTBXFilterEdit *bfe_DATA() const { return data_; }
    QTabWidget *pc_BROWSE() const { return pages_; }
    TGridGroupPanel *groupPanel() const { return groupPanel_; }
    QWidget *ts_DETAIL() const { return detail_; }
    QAction *action(const QString &name) const;

    // The database events whose alerts count other clients' changes in the status bar; set by a
    // derived window before BrowseCreate. Empty (the rule of every list so far): no alerter.
    void setEventNames(const QStringList &names) { eventNames_ = names; }
    bool EventsRegistered() const;
    // One alert of the window's database events, as the alerter delivers it.
    void DatabaseEvent(const QString &name, int count);
    // Own posts and deletes not yet met by their alert (0 or below), over every browse window of
    // the process.
    static inline int PendingOwnChanges = 0;
    // The sound of a change announced by a database event; the program's beep unless replaced.
    static std::function<void()> &ChangeSound();

    QString SelectKeyField;
    QVariant SelectedValue;
    bool DataChanged = false;
    bool BookmarkFilterActive = false;
    int InsertedCount = 0, UpdatedCount = 0, DeletedCount = 0;

protected:
    void showEvent(QShowEvent *event) override;
    // Where a derived window adds its own buttons to the right column (above " Bezárás").
    QVBoxLayout *buttonColumn() const { return buttons_; }

private:
    static bool callerIsModal(QWidget *caller);
    void prepareSelect(bool multiSelect, const QString &keyFieldName);
    QAction *addAction(const QString &name, const QString &caption, int tag = -1);
    void buildToolbars(QVBoxLayout *outer);
    void readUserOptions();
    void resetCounters();
    void drawCounters();
    void countOwnChange(bool deleted);
    qint64 currentKey() const;
    void narrowToBookmarks(bool on);

    db::TIBExtDataSet *ds_ = nullptr;
    std::function<void(db::TIBExtDataSet &)> chainedAfterPost_, chainedAfterDelete_, chainedBeforePost_;
    TVelmoraDBGrid *grid_;
    TGridGroupPanel *groupPanel_;
    TTBXFieldCombobox *field_;
    TTBXOperatorComboBox *operator_;
    TTBXFilterEdit *data_;
    QTabWidget *pages_;
    QWidget *detail_;
    QVBoxLayout *buttons_;
    QToolBar *searchBar_;
    QToolBar *navBar_;
    QList<QAction *> actions_;
    QList<QLabel *> panels_;
    TBRowseBookMarks bookmarks_;
    QString savedName_;
    QStringList eventNames_;
    std::unique_ptr<db::EventAlerter> alerter_;
    bool lastPostWasInsert_ = false;
};

// The bookmark list: the captions; a double click chooses.
class Tfrm_BOOKMARKS : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    explicit Tfrm_BOOKMARKS(const TBRowseBookMarks &bookmarks, QWidget *parent = nullptr);
    int chosen() const;

private:
    QListWidget *list_;
};

} // namespace vb
