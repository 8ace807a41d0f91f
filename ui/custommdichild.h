#pragma once
// Windows that own a data module and may live as MDI children (the browse windows and the other
// list windows). While a window is an MDI child it tells the main window's window list about
// itself; on close it always frees itself, and with itself the data module it owns.

#include "ui/custombase.h"

#include <QPointer>

class QMdiSubWindow;

namespace vb {

// What an MDI child tells the window list; the values are those of the window-list messages.
enum class MdiChildEvent { Shown = 1025, Closed = 1026, Activated = 1027, Minimised = 1028, Restored = 1029 };
using MdiChildListener = std::function<void(MdiChildEvent, QWidget *child)>;
// Set by the main window; returns the previous listener.
MdiChildListener installMdiChildListener(MdiChildListener listener);

class Tfrm_CUSTOM_BASEBROWSE : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    using ActionEnabledEvent = std::function<void(Tfrm_CUSTOM_BASEBROWSE *sender, QObject *action, bool &enabled)>;
    // Makes the data-entry dialog for insert and edit.
    using EditDialogFactory = std::function<Tfrm_CUSTOM_BASE *(QWidget *parent)>;

    explicit Tfrm_CUSTOM_BASEBROWSE(QWidget *parent = nullptr);
    ~Tfrm_CUSTOM_BASEBROWSE() override;

    QObject *DataModule() const { return dataModule_; }
    // Takes ownership of the module the entry procedure made: remembers its object name and
    // blanks it, so a second window of the kind can make its own module under the same name.
    void AttachDataModule(QObject *module);
    QString DataModuleName() const { return dataModuleName_; }

    void setOnActionEnabled(ActionEnabledEvent e) { onActionEnabled_ = std::move(e); }
    // Asks the form whether an action may be enabled now (true when nobody objects).
    bool ActionEnabled(QObject *action);

    EditDialogFactory EditDialogClass() const { return editDialogClass_; }
    void setEditDialogClass(EditDialogFactory f) { editDialogClass_ = std::move(f); }

    // A new MDI child on every call.
    template <typename T, typename Create>
    static void ShowMDIChild(QPointer<T> &reference, const QString &componentName, Create create)
    {
        ShowForm(reference, FormPosition::DefaultPosOnly, false, false, true, componentName, create);
    }

    // True while the window lives inside the MDI frame.
    bool isMdiChild() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void notify(MdiChildEvent e);
    void watchSubWindow();

    QObject *dataModule_ = nullptr;
    QString dataModuleName_;
    ActionEnabledEvent onActionEnabled_;
    EditDialogFactory editDialogClass_;
    QPointer<QMdiSubWindow> watched_;
};

class Tfrm_CUSTOMMDICHILD : public Tfrm_CUSTOM_BASEBROWSE {
    Q_OBJECT
public:
    explicit Tfrm_CUSTOMMDICHILD(QWidget *parent = nullptr);
};

} // namespace vb
