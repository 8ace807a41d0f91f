/*
 * Keeps the one MDI-child listener and implements the browse-window base, which deletes itself on
 * close and owns the data module attached to it. When shown inside a QMdiSubWindow, the window
 * watches that sub window's state and reports Shown, Activated, Minimised, Restored and Closed.
 * Reports go out only while the window is an MDI child and a listener is installed.
 */
#include "ui/custommdichild.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vb {

namespace {
MdiChildListener &listener()
{
    static MdiChildListener installed;
    return installed;
}
} // namespace

MdiChildListener installMdiChildListener(MdiChildListener l)
{
    // The old listener is moved out before the new one goes in, so the caller gets back exactly
    // what was replaced.
    MdiChildListener previous = std::move(listener());
    listener() = std::move(l);
    return previous;
}

Tfrm_CUSTOM_BASEBROWSE::Tfrm_CUSTOM_BASEBROWSE(QWidget *parent) : Tfrm_CUSTOM_BASE(parent)
{
    // Every browse window is freed when it closes; its destructor then deletes the data module.
    setAttribute(Qt::WA_DeleteOnClose);
}

Tfrm_CUSTOM_BASEBROWSE::~Tfrm_CUSTOM_BASEBROWSE()
{
    delete dataModule_;
}

void Tfrm_CUSTOM_BASEBROWSE::AttachDataModule(QObject *module)
{
    // Attaching the module already held would otherwise delete it and keep a dangling pointer.
    if (module == dataModule_)
        return;
    // Any earlier module is deleted; passing null only frees it and clears the name.
    delete dataModule_;
    dataModule_ = module;
    dataModuleName_ = module ? module->objectName() : QString();
    if (module) {
        module->setObjectName(QString());
        // Owned by the window from now on, whoever its parent was.
        module->setParent(nullptr);
    }
}

bool Tfrm_CUSTOM_BASEBROWSE::ActionEnabled(QObject *action)
{
    bool enabled = true;
    if (onActionEnabled_)
        onActionEnabled_(this, action, enabled);
    return enabled;
}

bool Tfrm_CUSTOM_BASEBROWSE::isMdiChild() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget()) != nullptr;
}

void Tfrm_CUSTOM_BASEBROWSE::notify(MdiChildEvent e)
{
    if (isMdiChild() && listener())
        listener()(e, this);
}

void Tfrm_CUSTOM_BASEBROWSE::watchSubWindow()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // A window outside a sub window, or one whose sub window is already watched, is skipped, so
    // repeated shows do not connect the signal twice.
    if (!sub || sub == watched_)
        return;
    watched_ = sub;
    // The sub window is deleted once it closes, so closing the child removes it from the area.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                // Each report fires only when a flag turns on or off. A change that both restores
                // and activates sends Restored, then Activated.
                if (newState.testFlag(Qt::WindowMinimized) && !oldState.testFlag(Qt::WindowMinimized))
                    notify(MdiChildEvent::Minimised);
                else if (oldState.testFlag(Qt::WindowMinimized) && !newState.testFlag(Qt::WindowMinimized))
                    notify(MdiChildEvent::Restored);
                if (newState.testFlag(Qt::WindowActive) && !oldState.testFlag(Qt::WindowActive))
                    notify(MdiChildEvent::Activated);
            });
}

void Tfrm_CUSTOM_BASEBROWSE::showEvent(QShowEvent *event)
{
    Tfrm_CUSTOM_BASE::showEvent(event);
    watchSubWindow();
    notify(MdiChildEvent::Shown);
}

void Tfrm_CUSTOM_BASEBROWSE::closeEvent(QCloseEvent *event)
{
    Tfrm_CUSTOM_BASE::closeEvent(event);
    // A refused close reports nothing and leaves the sub window open.
    if (!event->isAccepted())
        return;
    // Sent while the sub window is still the parent, because notify checks for it; the sub window
    // is closed afterwards.
    notify(MdiChildEvent::Closed);
    if (watched_)
        watched_->close();
}

Tfrm_CUSTOMMDICHILD::Tfrm_CUSTOMMDICHILD(QWidget *parent) : Tfrm_CUSTOM_BASEBROWSE(parent) {}

} // namespace vb
