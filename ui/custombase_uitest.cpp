/*
 * Exercises the window bases under a scripted user: a simple dialog that must validate before it
 * closes, MDI children made by ShowMDIChild and found again by ShowForm's reuse, and Esc closing a
 * modeless window. The Windows fixture installs its own user-parameter reader and MDI-child
 * listener for each test and puts the previous ones back in TearDown. whenModalOpens sets the
 * user's actions for the next modal window before exec shows it.
 */
#include "ui/basedialog.h"
#include "ui/custommdichild.h"
#include "ui/uitestsupport.h"
#include "ui/useroptions.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace vb;
using vb::test::ScriptedUser;
using vb::test::whenModalOpens;

namespace {

class ListWindow : public Tfrm_CUSTOMMDICHILD {
    Q_OBJECT
public:
    using Tfrm_CUSTOMMDICHILD::Tfrm_CUSTOMMDICHILD;
};

class SpecialListWindow : public ListWindow {
    Q_OBJECT
public:
    using ListWindow::ListWindow;
};

// Accepts only when its one edit holds text; the error text Validate writes is what the test
// expects the user to be shown.
class OptionDialog : public Tfrm_BASEDIALOG_SIMPLE {
public:
    OptionDialog()
    {
        edit = new QLineEdit(ClientPanel());
        edit->setObjectName("ed_VALUE");
    }
    bool Validate(QString &errorText) override
    {
        if (!edit->text().isEmpty())
            return true;
        errorText = "Adjon meg egy értéket!";
        return false;
    }
    QLineEdit *edit;
};

class Windows : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        // Every user parameter reads as "1" during a test; TearDown puts the previous reader back.
        previousReader = installUserParamReader([](const QString &) { return QString("1"); });
        // Records each MDI-child event as its int value, so tests compare against the enum's
        // values.
        previousListener = installMdiChildListener([this](MdiChildEvent e, QWidget *) { events << int(e); });
    }
    void TearDown() override
    {
        installUserParamReader(previousReader);
        installMdiChildListener(previousListener);
        // The area each test makes is a local, so clearing it keeps later tests from reaching it
        // after it is gone.
        setMdiArea(nullptr);
        ScriptedUser::TearDown();
    }
    UserParamReader previousReader;
    MdiChildListener previousListener;
    QList<int> events;
};

TEST_F(Windows, PlainDialogClosesOnlyWhenValidAndF10DoesNothing)
{
    // Runs once the dialog is modal. F10 must leave it open, OK with an empty edit must leave it
    // open because Validate fails, and OK after text is typed closes it as accepted.
    whenModalOpens([&](QWidget *w) {
        auto *dlg = static_cast<OptionDialog *>(w);
        QTest::keyClick(dlg->edit, Qt::Key_F10);
        EXPECT_TRUE(dlg->isVisible());
        dlg->findChild<QPushButton *>("btn_OK")->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->edit->setText("x");
        dlg->findChild<QPushButton *>("btn_OK")->click();
    });
    OptionDialog dlg;
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    // The one failed Validate reaches the user as a single error message with its text, under the
    // error caption.
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"Adjon meg egy értéket!"});
    EXPECT_EQ(user.asked().last().caption, "Hiba");

    // Esc in the edit rejects the dialog even though the edit is still empty.
    whenModalOpens([&](QWidget *w) { QTest::keyClick(static_cast<OptionDialog *>(w)->edit, Qt::Key_Escape); });
    OptionDialog again;
    EXPECT_EQ(again.exec(), QDialog::Rejected);
}

TEST_F(Windows, MdiChildrenOpenNewEachTimeAndReuseFindsTheLastOfAKind)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    setMdiArea(&area);

    QPointer<ListWindow> first, second;
    // ShowMDIChild never reuses, so two calls give two windows. The second is of the derived
    // class, which the reuse check below relies on.
    Tfrm_CUSTOM_BASEBROWSE::ShowMDIChild(first, "frm_DOLGOZOK", [] { return new ListWindow; });
    Tfrm_CUSTOM_BASEBROWSE::ShowMDIChild(second, "", [] { return new SpecialListWindow; });
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // componentName becomes the object name only when it is not empty; the second call passes an
    // empty name.
    EXPECT_EQ(first->objectName(), "frm_DOLGOZOK");
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_TRUE(first->isMdiChild());
    EXPECT_TRUE(events.contains(int(MdiChildEvent::Shown)));

    // Reuse takes an instance of a derived class too, the last one found.
    QPointer<ListWindow> found;
    int made = 0;
    // Arguments are ScreenCenter, reuse on, modeless, MDI child and no name. The create callback
    // must not run: the test expects second, the later window and one derived from ListWindow, to
    // be found.
    Tfrm_CUSTOM_BASE::ShowForm(found, FormPosition::ScreenCenter, true, false, true, "", [&] {
        ++made;
        return new ListWindow;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(found, second);

    // Closing frees the window and the data module it owns, and tells the window list.
    auto *module = new QObject;
    module->setObjectName("dm_DOLGOZO");
    QPointer<QObject> moduleAlive(module);
    second->AttachDataModule(module);
    EXPECT_EQ(second->DataModuleName(), "dm_DOLGOZO");
    EXPECT_TRUE(module->objectName().isEmpty());
    events.clear();
    // With WA_DeleteOnClose the window goes through deleteLater. Flushing deferred deletes runs
    // its destructor, which deletes the module, so both QPointers become null.
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_FALSE(moduleAlive);
    // Closed (1026) is the first event after the clear, and the sub window closes with the child,
    // so one sub window is left.
    EXPECT_EQ(events.value(0), int(MdiChildEvent::Closed));
    EXPECT_EQ(area.subWindowList().size(), 1);

    // The remaining child is closed and deleted before the local area goes out of scope.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Windows, EscClosesAModelessWindowWithTheOption)
{
    QPointer<ListWindow> w;
    // Arguments are DefaultPosOnly, no reuse, modeless and not an MDI child. The line edit gives
    // the window a child control to receive the key.
    Tfrm_CUSTOM_BASE::ShowForm(w, FormPosition::DefaultPosOnly, false, false, false, "", [] {
        auto *l = new ListWindow;
        new QLineEdit(l);
        return l;
    });
    w->setEscToClose(true);
    // Esc pressed in the child control reaches the window, which closes; the window then deletes
    // itself when the deferred deletes are flushed.
    QTest::keyClick(w->findChild<QLineEdit *>(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

} // namespace

#include "custombase_uitest.moc"
