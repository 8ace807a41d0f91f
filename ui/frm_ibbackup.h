#pragma once
// The backup and restore windows over TIBBackup and TIBRestore: the same button starts a run and
// cancels it; the run lets the window breathe between output lines.

#include "app/backuprestore.h"
#include "ui/basedialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace vb {

class Tfrm_IBBACKUP : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    Tfrm_IBBACKUP(TIBBackup &backup, const QString &caption, QWidget *parent = nullptr);
    QLineEdit *ed_FOLDER;
    QListWidget *lb_DATABASES;
    QCheckBox *cb_DELETE;
    QPushButton *btn_BACKUP;
    QLabel *lb_STATUS;
    QProgressBar *pb_CURRENT;
    QProgressBar *pb_TOTAL;

private:
    void updateButton();
    void startOrCancel();
    TIBBackup &backup_;
    bool running_ = false;
    bool cancel_ = false;
};

class Tfrm_IBRESTORE : public Tfrm_CUSTOMDIALOG {
    Q_OBJECT
public:
    Tfrm_IBRESTORE(TIBRestore &restore, const QString &caption, const QString &initialFolder, QWidget *parent = nullptr);
    QListWidget *lb_FILES;
    QCheckBox *cb_DELETE;
    QPushButton *btn_RESTORE;
    QLabel *lb_STATUS;
    QProgressBar *pb_CURRENT;
    QProgressBar *pb_TOTAL;

private:
    void refresh();
    void startOrCancel();
    TIBRestore &restore_;
    QString initialFolder_;
    bool running_ = false;
    bool cancel_ = false;
};

// The dialog the main data module's backup takes; the restore window of the main window.
std::function<void(TIBBackup &backup, const QString &caption)> ShowBackupDialog(QWidget *parent = nullptr);
void ShowRestoreDialog(TIBRestore &restore, const QString &caption, const QString &initialFolder, QWidget *parent = nullptr);

} // namespace vb
