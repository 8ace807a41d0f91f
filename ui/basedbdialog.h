#pragma once
// The data-entry dialogs: a dialog edits one or more datasets and saves them together ("Rögzít",
// F10) or leaves them unsaved (Esc, "Mégsem", the close box), asking first when the user wants.
//
// Saving posts every dataset before anything is committed, so a refusal of the second dataset
// leaves the first one posted but not committed: the dialog stays open, and either the next save
// commits both or leaving the dialog rolls both back. All datasets of a dialog commit together or
// none does.

#include "ui/custombase.h"
#include "ui/dialogdataset.h"

#include <QList>
#include <QSet>

class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace vb {

class Tfrm_CUSTOM_BASEDBDIALOG : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    using DataSetEvent = std::function<void(Tfrm_CUSTOM_BASEDBDIALOG *sender, DialogDataset *dataset)>;
    using BeforeCommitEvent = std::function<void(Tfrm_CUSTOM_BASEDBDIALOG *sender, bool &accept)>;
    using NotifyEvent = std::function<void(Tfrm_CUSTOM_BASEDBDIALOG *sender)>;

    explicit Tfrm_CUSTOM_BASEDBDIALOG(QWidget *parent = nullptr);

    // The datasets saved and cancelled together, in this order; not owned.
    const QList<DialogDataset *> &Datasets() const { return datasets_; }
    void AddDataset(DialogDataset *dataset);

    bool AutoCommit() const { return autoCommit_; }
    void setAutoCommit(bool on) { autoCommit_ = on; }
    bool QuestionOnCancel() const { return questionOnCancel_; }
    void setQuestionOnCancel(bool on) { questionOnCancel_ = on; }
    bool QuestionOnPost() const { return questionOnPost_; }
    void setQuestionOnPost(bool on) { questionOnPost_ = on; }
    QString CancelQuestion() const { return cancelQuestion_; }
    void setCancelQuestion(const QString &q) { cancelQuestion_ = q; }
    QString PostQuestion() const { return postQuestion_; }
    void setPostQuestion(const QString &q) { postQuestion_ = q; }

    void setOnCommit(DataSetEvent e) { onCommit_ = std::move(e); }
    void setOnRollback(DataSetEvent e) { onRollback_ = std::move(e); }
    void setOnChangeDatasets(NotifyEvent e) { onChangeDatasets_ = std::move(e); }
    void setOnBeforeCommit(BeforeCommitEvent e) { onBeforeCommit_ = std::move(e); }
    void setOnBeforeRollback(NotifyEvent e) { onBeforeRollback_ = std::move(e); }

    // Saves; closes the dialog with OK when everything was committed. A failure propagates and
    // the dialog stays open (nothing of this save committed).
    virtual void Post();
    // Leaves every dataset's edit and, with AutoCommit, rolls back what was posted.
    virtual void Cancel();

    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

protected:
    bool CloseQuery(int result) override;
    // Post from a click or a key: a failure is reported, never thrown into the event loop.
    void postFromUser();

private:
    QList<DialogDataset *> datasets_;
    bool autoCommit_ = true;
    bool questionOnCancel_ = false;
    bool questionOnPost_ = false;
    QString cancelQuestion_;
    QString postQuestion_;
    DataSetEvent onCommit_;
    DataSetEvent onRollback_;
    NotifyEvent onChangeDatasets_;
    BeforeCommitEvent onBeforeCommit_;
    NotifyEvent onBeforeRollback_;
};

// The data-entry dialog form: the bottom bar with "Rögzít" and "Mégsem", the user's edit
// options, and commit and rollback of each dataset's transaction.
class Tfrm_CUSTOMDBDIALOG : public Tfrm_CUSTOM_BASEDBDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_CUSTOMDBDIALOG(QWidget *parent = nullptr);

    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

    // The form's commit and rollback handlers; derived dialogs call them for datasets of their own.
    // Each transaction is committed (rolled back) once per save (cancel), however many of the
    // dialog's datasets share it.
    void frm_CUSTOM_BASEDIALOGCommit(Tfrm_CUSTOM_BASEDBDIALOG *sender, DialogDataset *dataset);
    void frm_CUSTOM_BASEDIALOGRollback(Tfrm_CUSTOM_BASEDBDIALOG *sender, DialogDataset *dataset);

    void Post() override;
    void Cancel() override;

    QPushButton *btn_POST() const { return post_; }
    QPushButton *btn_CANCEL() const { return cancel_; }

protected:
    // Where the derived forms put their content, above the bottom bar.
    QVBoxLayout *contentLayout() const { return content_; }

private:
    void frm_CUSTOM_BASEDIALOGCreate();

    QVBoxLayout *content_;
    QPushButton *post_;
    QPushButton *cancel_;
    QSet<DialogTransaction *> finished_;
};

class Tfrm_BASEDBDIALOG_SIMPLE : public Tfrm_CUSTOMDBDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_BASEDBDIALOG_SIMPLE(QWidget *parent = nullptr);
    QWidget *ClientPanel() const { return client_; }

private:
    QWidget *client_;
};

class Tfrm_BASEDBDIALOG_TABBED : public Tfrm_CUSTOMDBDIALOG {
    Q_OBJECT
public:
    explicit Tfrm_BASEDBDIALOG_TABBED(QWidget *parent = nullptr);
    QTabWidget *pc_DBDIALOG() const { return pages_; }
    QWidget *ts_DEFAULTS() const { return defaults_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTabWidget *pages_;
    QWidget *defaults_;
    bool opened_ = false;
};

} // namespace vb
