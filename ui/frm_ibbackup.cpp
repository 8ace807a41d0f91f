/*
 * Builds the backup and restore windows on the shared custom dialog. Each window copies its
 * model's list into list rows, keeps the model's folder and tick state in step with the widgets,
 * and uses one button both to start a run and to cancel it. A run installs callbacks on the
 * model's View. These set the status label and two progress bars, pump the event loop after each
 * output line and report the cancel flag, so the run works on the GUI thread while the window
 * stays responsive. A scope guard resets the widgets however the run ends.
 */
#include "ui/frm_ibbackup.h"

#include "platform/core/uiservices.h"
#include "ui/uierrors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QVBoxLayout>

namespace vb {

namespace {

// Status block shared by both windows. The created label and bars come back through the reference
// parameters, which sets the caller's members. The bars get their ranges only when a run starts.
void addStatus(QVBoxLayout *layout, QWidget *owner, QLabel *&status, QProgressBar *&current, QProgressBar *&total, const QString &title)
{
    layout->addWidget(new QLabel(title, owner));
    status = new QLabel(owner);
    layout->addWidget(status);
    layout->addWidget(new QLabel(QStringLiteral("Aktuális:"), owner));
    current = new QProgressBar(owner);
    layout->addWidget(current);
    layout->addWidget(new QLabel(QStringLiteral("Összes:"), owner));
    total = new QProgressBar(owner);
    layout->addWidget(total);
}

} // namespace

Tfrm_IBBACKUP::Tfrm_IBBACKUP(TIBBackup &backup, const QString &caption, QWidget *parent) : Tfrm_CUSTOMDIALOG(parent), backup_(backup)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Mentés") : caption);
    auto *l = contentLayout();
    l->addWidget(new QLabel(QStringLiteral("<b>Adatbázisok mentése</b><br>Adatbázisok mentése és archiválása"), this));
    l->addWidget(new QLabel(QStringLiteral("A mentés helye:"), this));
    auto *row = new QHBoxLayout;
    ed_FOLDER = new QLineEdit(backup.Folder, this);
    ed_FOLDER->setObjectName(QStringLiteral("ed_FOLDER"));
    auto *choose = new QPushButton(QStringLiteral("Könyvtár választás"), this);
    row->addWidget(ed_FOLDER);
    row->addWidget(choose);
    l->addLayout(row);
    l->addWidget(new QLabel(QStringLiteral("Rendelkezésre álló adatbázisok:"), this));
    lb_DATABASES = new QListWidget(this);
    lb_DATABASES->setObjectName(QStringLiteral("lb_DATABASES"));
    // Rows are built by index, so row i always matches backup.Items[i] and backup.Ticked[i]. Both
    // updateButton and the finish guard rely on this one-to-one order.
    for (size_t i = 0; i < backup.Items.size(); ++i) {
        auto *item = new QListWidgetItem(BackupEntryText(backup.Items[i]), lb_DATABASES);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(backup.Ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
    l->addWidget(lb_DATABASES);
    cb_DELETE = new QCheckBox(QStringLiteral("A mentett adatbázisok törlését is kérem"), this);
    l->addWidget(cb_DELETE);
    addStatus(l, this, lb_STATUS, pb_CURRENT, pb_TOTAL, QStringLiteral("A mentés állapota:"));
    // The standard OK button is hidden and Cancel becomes the close button, so the backup button
    // is the only way to act.
    btn_OK()->hide();
    btn_CANCEL()->setText(QStringLiteral("Bezár"));
    btn_BACKUP = new QPushButton(QStringLiteral("&Mentés"), this);
    btn_BACKUP->setObjectName(QStringLiteral("btn_BACKUP"));
    l->addWidget(btn_BACKUP);

    // Each row whose check state actually changes emits itemChanged. That reruns updateButton, so
    // the model's ticks follow the mass change.
    auto tickAll = [this](Qt::CheckState s) {
        for (int i = 0; i < lb_DATABASES->count(); ++i)
            lb_DATABASES->item(i)->setCheckState(s);
    };
    lb_DATABASES->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("Összeset kijelöl"), lb_DATABASES);
    connect(all, &QAction::triggered, this, [tickAll] { tickAll(Qt::Checked); });
    auto *none = new QAction(QStringLiteral("Összes kijelölés törlése"), lb_DATABASES);
    connect(none, &QAction::triggered, this, [tickAll] { tickAll(Qt::Unchecked); });
    lb_DATABASES->addAction(all);
    lb_DATABASES->addAction(none);

    connect(choose, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            // Setting the text fires textChanged, which reaches updateButton and copies the folder
            // into the model.
            if (auto f = uiServices().chooseFolder(QStringLiteral("Adja meg a mentés helyét"), ed_FOLDER->text()))
                ed_FOLDER->setText(*f);
        });
    });
    connect(ed_FOLDER, &QLineEdit::textChanged, this, [this] { updateButton(); });
    connect(lb_DATABASES, &QListWidget::itemChanged, this, [this] { updateButton(); });
    connect(btn_BACKUP, &QPushButton::clicked, this, [this] { runGuarded([this] { startOrCancel(); }); });
    // Copies the folder once more on finish, so the model keeps the last folder however the dialog
    // is closed.
    connect(this, &QDialog::finished, this, [this] { backup_.Folder = ed_FOLDER->text(); });
    // Runs once so the button state matches the starting folder and ticks before the dialog is
    // shown.
    updateButton();
}

// Copies the folder and every row's check state into the model. It then enables the button while a
// run is going, so it can cancel, or when the model reports that a run can start. Indexing Ticked
// by row needs Ticked to be at least as long as the list.
void Tfrm_IBBACKUP::updateButton()
{
    backup_.Folder = ed_FOLDER->text();
    for (int i = 0; i < lb_DATABASES->count(); ++i)
        backup_.Ticked[size_t(i)] = lb_DATABASES->item(i)->checkState() == Qt::Checked;
    btn_BACKUP->setEnabled(running_ || backup_.CanStart());
}

void Tfrm_IBBACKUP::startOrCancel()
{
    // A press during a run only raises the flag. The run stops when it next polls View.Cancelled,
    // and the finish guard of the outer call restores the widgets.
    if (running_) {
        btn_BACKUP->setText(QStringLiteral("&Mentés"));
        cancel_ = true;
        return;
    }
    // An unreachable folder opens the chooser instead of starting. The user then presses the
    // button again to run with the new folder.
    if (!IsFolderReachable(ed_FOLDER->text())) {
        if (auto f = uiServices().chooseFolder(QStringLiteral("Adja meg a mentés helyét"), ed_FOLDER->text()))
            ed_FOLDER->setText(*f);
        return;
    }
    // Syncs the ticks first, because the total bar is sized from them just below.
    updateButton();
    running_ = true;
    cancel_ = false;
    btn_BACKUP->setText(QStringLiteral("&Megszakít"));
    backup_.DeleteAfterBackup = cb_DELETE->isChecked();
    // The total bar counts ticked databases, and OnItemDone moves it forward. For example, 3
    // ticked of 5 gives a range of 0..3. The current bar spans the phases of one database and is
    // reset to 0 at each new item.
    pb_TOTAL->setRange(0, int(std::count(backup_.Ticked.begin(), backup_.Ticked.end(), true)));
    pb_CURRENT->setRange(0, BackupPhaseCount);
    backup_.View.OnItem = [this](const QString &name) { lb_STATUS->setText(name); pb_CURRENT->setValue(0); };
    backup_.View.OnLine = [this](const QString &line, int phase) {
        lb_STATUS->setText(line);
        // A line with phase 0 changes only the text and leaves the current bar where it was.
        if (phase)
            pb_CURRENT->setValue(phase);
        // Pumping events here lets the window repaint and lets a second click reach startOrCancel
        // while Run is still on the stack. Because running_ is already true, that nested call only
        // sets cancel_.
        QApplication::processEvents();
    };
    backup_.View.OnItemDone = [this](int done) { pb_TOTAL->setValue(done); };
    backup_.View.Cancelled = [this] { return cancel_; };
    // Runs on normal return and on an exception from Run. It resets the button and bars, reloads
    // the ticks from the model, and takes the enabled flag away from rows marked in
    // backup_.Deleted, so those rows can no longer be ticked.
    auto finish = qScopeGuard([this] {
        running_ = false;
        btn_BACKUP->setText(QStringLiteral("&Mentés"));
        pb_CURRENT->setValue(0);
        pb_TOTAL->setValue(0);
        lb_STATUS->clear();
        for (int i = 0; i < lb_DATABASES->count(); ++i) {
            QListWidgetItem *item = lb_DATABASES->item(i);
            item->setCheckState(backup_.Ticked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
            if (backup_.Deleted[size_t(i)])
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
        updateButton();
    });
    // Blocks until the run ends; meanwhile the callbacks above drive the widgets.
    backup_.Run();
}

Tfrm_IBRESTORE::Tfrm_IBRESTORE(TIBRestore &restore, const QString &caption, const QString &initialFolder, QWidget *parent)
    : Tfrm_CUSTOMDIALOG(parent), restore_(restore), initialFolder_(initialFolder)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Visszatöltés") : caption);
    auto *l = contentLayout();
    l->addWidget(new QLabel(QStringLiteral("<b>Adatbázisok visszatöltése</b><br>Mentett adatbázisok visszatöltése"), this));
    for (const auto &[label, value] : {std::pair{QStringLiteral("A visszatöltés helye:"), restore.RestoreFolder},
                                       std::pair{QStringLiteral("Szerver neve:"), restore.ServerHost},
                                       std::pair{QStringLiteral("Protokol:"), restore.ProtocolText}}) {
        // The target folder, server and protocol are shown from the model in disabled fields; this
        // window cannot change them.
        l->addWidget(new QLabel(label, this));
        auto *field = new QLineEdit(value, this);
        field->setEnabled(false);
        l->addWidget(field);
    }
    l->addWidget(new QLabel(QStringLiteral("Visszaállítandó adatbázisok:"), this));
    lb_FILES = new QListWidget(this);
    lb_FILES->setObjectName(QStringLiteral("lb_FILES"));
    l->addWidget(lb_FILES);
    // The actions serve both as context-menu entries of the list and as their Insert, Delete and
    // F2 shortcuts.
    auto *add = new QAction(QStringLiteral("Mentést hozzáad"), lb_FILES);
    add->setShortcut(Qt::Key_Insert);
    auto *remove = new QAction(QStringLiteral("Mentést eltávolít"), lb_FILES);
    remove->setShortcut(Qt::Key_Delete);
    auto *folder = new QAction(QStringLiteral("Könyvtárat hozzáad"), lb_FILES);
    folder->setShortcut(Qt::Key_F2);
    for (QAction *a : {add, remove, folder})
        lb_FILES->addAction(a);
    lb_FILES->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(add, &QAction::triggered, this, [this] {
        runGuarded([this] {
            if (auto f = uiServices().chooseOpenFile(QStringLiteral("Mentést hozzáad"), initialFolder_,
                                                     QStringLiteral("InterBase mentés állomány (*.gbk);;Firebird mentés állomány (*.fbk);;Minden fájl (*)"))) {
                restore_.AddFile(*f);
                refresh();
            }
        });
    });
    connect(remove, &QAction::triggered, this, [this] {
        // Removal is refused during a run or when no row is current. Files, Succeeded and Enabled
        // are cut at the same index, so the three stay aligned for refresh.
        const int row = lb_FILES->currentRow();
        if (running_ || row < 0)
            return;
        restore_.Files.removeAt(row);
        restore_.Succeeded.erase(restore_.Succeeded.begin() + row);
        restore_.Enabled.erase(restore_.Enabled.begin() + row);
        refresh();
    });
    connect(folder, &QAction::triggered, this, [this] {
        runGuarded([this] {
            if (auto f = uiServices().chooseFolder(QStringLiteral("Könyvtárat hozzáad"), initialFolder_)) {
                restore_.AddFolder(*f);
                refresh();
            }
        });
    });
    cb_DELETE = new QCheckBox(QStringLiteral("A mentés törlését is kérem"), this);
    l->addWidget(cb_DELETE);
    addStatus(l, this, lb_STATUS, pb_CURRENT, pb_TOTAL, QStringLiteral("A visszatöltés állapota:"));
    btn_OK()->hide();
    btn_CANCEL()->setText(QStringLiteral("Bezár"));
    btn_RESTORE = new QPushButton(QStringLiteral("&Visszatöltés"), this);
    btn_RESTORE->setObjectName(QStringLiteral("btn_RESTORE"));
    l->addWidget(btn_RESTORE);
    connect(btn_RESTORE, &QPushButton::clicked, this, [this] { runGuarded([this] { startOrCancel(); }); });
    refresh();
}

// Rebuilds every row from the model's three parallel containers, so it must follow any change to
// Files. The check mark shows success and is not user-checkable. Rows the model disables get no
// flags at all.
void Tfrm_IBRESTORE::refresh()
{
    lb_FILES->clear();
    for (int i = 0; i < restore_.Files.size(); ++i) {
        auto *item = new QListWidgetItem(restore_.Files[i], lb_FILES);
        item->setToolTip(restore_.Files[i]);
        item->setFlags(restore_.Enabled[size_t(i)] ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        item->setCheckState(restore_.Succeeded[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    // Same rule as the backup window: enabled while running, so it can cancel, or when the model
    // allows a start.
    btn_RESTORE->setEnabled(running_ || restore_.CanStart());
}

// Same start and cancel pattern as the backup window, but with no folder check. Here the total bar
// counts every file in the list.
void Tfrm_IBRESTORE::startOrCancel()
{
    if (running_) {
        btn_RESTORE->setText(QStringLiteral("&Visszatöltés"));
        cancel_ = true;
        return;
    }
    running_ = true;
    cancel_ = false;
    btn_RESTORE->setText(QStringLiteral("&Megszakít"));
    restore_.DeleteBackupAfter = cb_DELETE->isChecked();
    pb_TOTAL->setRange(0, int(restore_.Files.size()));
    pb_CURRENT->setRange(0, RestorePhaseCount);
    restore_.View.OnItem = [this](const QString &name) { lb_STATUS->setText(name); pb_CURRENT->setValue(0); };
    restore_.View.OnLine = [this](const QString &line, int phase) {
        lb_STATUS->setText(line);
        if (phase)
            pb_CURRENT->setValue(phase);
        QApplication::processEvents();
    };
    restore_.View.OnItemDone = [this](int done) { pb_TOTAL->setValue(done); };
    restore_.View.Cancelled = [this] { return cancel_; };
    auto finish = qScopeGuard([this] {
        running_ = false;
        btn_RESTORE->setText(QStringLiteral("&Visszatöltés"));
        pb_CURRENT->setValue(0);
        pb_TOTAL->setValue(0);
        lb_STATUS->clear();
        // The refresh redraws the rows with the success marks and enabled flags that Run left in
        // the model.
        refresh();
    });
    restore_.Run();
}

// Returns a callable instead of showing a window. Each call builds and runs a fresh modal dialog
// over the model and caption it is given. The parent pointer is captured by value, so it must
// still be valid when the callable is used.
std::function<void(TIBBackup &, const QString &)> ShowBackupDialog(QWidget *parent)
{
    return [parent](TIBBackup &backup, const QString &caption) {
        Tfrm_IBBACKUP dialog(backup, caption, parent);
        dialog.exec();
    };
}

// Runs modally on the stack; any change the window made lives on in the passed model.
void ShowRestoreDialog(TIBRestore &restore, const QString &caption, const QString &initialFolder, QWidget *parent)
{
    Tfrm_IBRESTORE dialog(restore, caption, initialFolder, parent);
    dialog.exec();
}

} // namespace vb
