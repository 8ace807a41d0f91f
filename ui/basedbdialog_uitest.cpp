/*
 * Tests the database-backed record dialog through a scripted user that answers questions and
 * records every text it was shown. FakeTransaction keeps posted rows pending until commitRetaining
 * copies them into committed, and FakeDataset writes its buffer into that shared transaction on
 * post, so each test reads from the maps and counters what the dialog saved, rolled back or left
 * open. The DataEntryDialog fixture swaps in a user-option reader served from its own map and puts
 * the previous reader back afterwards, so a test changes options before it builds its dialog.
 * Tests drive the dialog by button clicks, key presses or direct calls and check visibility,
 * result, dataset states and the texts the user saw.
 */
#include "ui/basedbdialog.h"
#include "ui/uitestsupport.h"
#include "ui/useroptions.h"

#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <stdexcept>

using namespace vb;
using vb::test::ScriptedUser;

namespace {

// A transaction over an in-memory table: posted rows are pending until committed.
class FakeTransaction : public DialogTransaction {
public:
    // Rows as of the last commitRetaining, keyed by dataset key; a later commit of the same key
    // overwrites the value.
    QMap<QString, QString> committed;
    // Rows posted since the last commit or rollback; a second post of the same key replaces the
    // first.
    QMap<QString, QString> pending;
    // Counting both ends of the transaction lets a test tell one shared commit from one per
    // dataset.
    int commits = 0;
    int rollbacks = 0;

    // Copies every pending row into committed and then empties pending; committed is never
    // cleared, so a rollback after a commit cannot take a committed row back.
    void commitRetaining() override
    {
        ++commits;
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            committed[it.key()] = it.value();
        pending.clear();
    }
    // Drops only what was posted since the last commit; committed rows stay.
    void rollbackRetaining() override
    {
        ++rollbacks;
        pending.clear();
    }
};

// One editable row of a table: edit() opens it, post() writes it into the transaction.
class FakeDataset : public DialogDataset {
public:
    // Keeps a reference, so the transaction must outlive the dataset; the fixture declares tr
    // before both datasets for this.
    FakeDataset(QString key, FakeTransaction &t) : key_(std::move(key)), t_(t) {}

    // Enters Edit with the value a later post will write; calling it again just replaces the
    // buffer.
    void edit(const QString &value)
    {
        state_ = State::Edit;
        buffer_ = value;
    }
    // Arms a one-shot failure: only the next post throws, with this text. The pointer is kept as
    // given, so the text must outlive the call, as a string literal does.
    void refuseNextPost(const char *why) { refusal_ = why; }

    State state() const override { return state_; }
    // Any state but Browse counts as modified, even when the edited value equals the old one.
    bool isModified() const override { return state_ != State::Browse; }
    // A refused post leaves the state Edit and writes nothing; otherwise the buffer lands in
    // pending under this dataset's key and the state returns to Browse.
    void post() override
    {
        if (refusal_) {
            const char *why = refusal_;
            refusal_ = nullptr;
            throw std::runtime_error(why);
        }
        t_.pending[key_] = buffer_;
        state_ = State::Browse;
    }
    // Leaves pending untouched: a row this dataset already posted goes away only through the
    // transaction's rollback.
    void cancel() override { state_ = State::Browse; }
    // Both fixture datasets return the same transaction, which is why the commit test expects a
    // single commit.
    DialogTransaction *transaction() const override { return &t_; }

private:
    QString key_;
    FakeTransaction &t_;
    State state_ = State::Browse;
    QString buffer_;
    const char *refusal_ = nullptr;
};

// A record dialog like the ones the modules build: a few fields over the dialog's client panel.
class SampleDialog : public Tfrm_BASEDBDIALOG_SIMPLE {
public:
    SampleDialog()
    {
        setWindowTitle(QStringLiteral("Dolgozó adatai"));
        // Built with ClientPanel as parent, the form layout becomes that panel's layout, so the
        // fields sit inside the dialog's client area.
        auto *form = new QFormLayout(ClientPanel());
        name = new QLineEdit(QStringLiteral("Árvíztűrő Tünde"), ClientPanel());
        name->setObjectName(QStringLiteral("ed_NEV"));
        taxId = new QLineEdit(QStringLiteral("8123456789"), ClientPanel());
        taxId->setObjectName(QStringLiteral("ed_ADOAZONOSITO"));
        start = new QDateEdit(QDate(2024, 3, 1), ClientPanel());
        start->setObjectName(QStringLiteral("de_KEZDETE"));
        start->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        form->addRow(QStringLiteral("Név"), name);
        form->addRow(QStringLiteral("Adóazonosító jel"), taxId);
        form->addRow(QStringLiteral("Jogviszony kezdete"), start);
        // A width of 420 keeps the reference-picture test's check of at least 400 pixels true.
        resize(420, 200);
    }
    // Public so tests can send keys to a given field and compare it with the focus widget; the
    // client panel owns all three through Qt parenting.
    QLineEdit *name;
    QLineEdit *taxId;
    QDateEdit *start;
};

class DataEntryDialog : public ScriptedUser {
protected:
    void SetUp() override
    {
        ScriptedUser::SetUp();
        // The lambda reads options on every call, so a change a test makes to the map before
        // building its dialog is what the dialog sees; a missing name throws with the text the
        // unknown-option test expects the user to be shown.
        previousReader = installUserParamReader([this](const QString &name) {
            if (!options.contains(name))
                throw std::runtime_error(QStringLiteral("A paraméter (%1) nem létezik").arg(name).toStdString());
            return options.value(name);
        });
    }
    void TearDown() override
    {
        // Restoring before the base teardown keeps later tests from calling a lambda that captured
        // this fixture.
        installUserParamReader(previousReader);
        ScriptedUser::TearDown();
    }

    // Defaults: ask on cancel, do not ask on save, Escape closes, Enter moves to the next field.
    QMap<QString, QString> options{{"EDIT_QUESTIONONCANCEL", "1"},
                                   {"EDIT_QUESTIONONPOST", "0"},
                                   {"EDIT_ESCTOCLOSE", "1"},
                                   {"EDIT_ENTERTONEXT", "1"}};
    UserParamReader previousReader;
    // Members are built in declaration order, so the transaction exists before the two datasets
    // bind references to it.
    FakeTransaction tr;
    // The keys under which each dataset's posts show up in the transaction's maps.
    FakeDataset employee{"DOLGOZO", tr};
    FakeDataset relationship{"DOLGOZOJOGV", tr};
};

TEST_F(DataEntryDialog, SaveCommitsEveryDatasetTogether)
{
    SampleDialog dlg;
    dlg.AddDataset(&employee);
    dlg.AddDataset(&relationship);
    int commitEvents = 0;
    // Each event is forwarded to frm_CUSTOM_BASEDIALOGCommit, so counting does not skip that
    // method's work.
    dlg.setOnCommit([&](Tfrm_CUSTOM_BASEDBDIALOG *s, DialogDataset *ds) {
        ++commitEvents;
        dlg.frm_CUSTOM_BASEDIALOGCommit(s, ds);
    });
    // Only the first dataset is edited; the second stays in Browse.
    employee.edit("Kiss Anna");
    dlg.show();
    // The button is found by its object name, so renaming it breaks these tests.
    dlg.findChild<QPushButton *>("btn_POST")->click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(tr.committed.value("DOLGOZO"), "Kiss Anna");
    // Every listed dataset hears of the commit, also the one with nothing to post; the shared
    // transaction is committed once.
    EXPECT_EQ(commitEvents, 2);
    EXPECT_EQ(tr.commits, 1);
}

TEST_F(DataEntryDialog, RefusedSecondPostLeavesFirstUncommittedUntilCancelRollsBack)
{
    SampleDialog dlg;
    dlg.AddDataset(&employee);
    dlg.AddDataset(&relationship);
    employee.edit("Kiss Anna");
    relationship.edit("2024.03.01");
    // The first dataset is posted into pending before the second one's post throws.
    relationship.refuseNextPost("violation of FOREIGN KEY constraint");
    dlg.show();
    dlg.findChild<QPushButton *>("btn_POST")->click();

    // The refusal reached the user, the dialog stays open, and nothing was committed.
    EXPECT_TRUE(dlg.isVisible());
    // The exception text reaches the user unchanged as an error.
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"violation of FOREIGN KEY constraint"});
    EXPECT_TRUE(tr.committed.isEmpty());
    EXPECT_EQ(tr.commits, 0);
    // The refused dataset is still in Edit because the fake changes state only on a successful
    // post.
    EXPECT_EQ(relationship.state(), DialogDataset::State::Edit);

    // Leaving now asks first; Yes rolls back the first dataset's post.
    user.answerYes();
    dlg.findChild<QPushButton *>("btn_CANCEL")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // One rollback drops the first dataset's row, which had stayed pending since the failed save.
    EXPECT_EQ(tr.rollbacks, 1);
    EXPECT_TRUE(tr.committed.isEmpty());
    EXPECT_TRUE(tr.pending.isEmpty());
    EXPECT_EQ(user.texts(UiRequestKind::Question), QStringList{"Valóban ki akar lépni a rögzítésből?"});
}

TEST_F(DataEntryDialog, RefusedPostThenSecondSaveCommitsBoth)
{
    SampleDialog dlg;
    dlg.AddDataset(&employee);
    dlg.AddDataset(&relationship);
    employee.edit("Kiss Anna");
    relationship.edit("2024.03.01");
    relationship.refuseNextPost("refused");
    dlg.show();
    // Called directly, Post lets the dataset's exception through; only the button path turned it
    // into an error message.
    EXPECT_THROW(dlg.Post(), std::runtime_error);
    EXPECT_TRUE(tr.committed.isEmpty());
    // The refusal is spent and the first row is already pending, so this commit carries both rows.
    dlg.Post();
    EXPECT_EQ(tr.committed.value("DOLGOZO"), "Kiss Anna");
    EXPECT_EQ(tr.committed.value("DOLGOZOJOGV"), "2024.03.01");
}

TEST_F(DataEntryDialog, CancelQuestionAnsweredNoKeepsEditsAndYesRollsBack)
{
    SampleDialog dlg;
    dlg.AddDataset(&employee);
    employee.edit("Kiss Anna");
    dlg.show();
    // Processing events lets the shown dialog settle before keys are sent to it.
    QApplication::processEvents();

    user.answerNo();
    // With Escape set to close and the cancel question on, Escape asks first; No leaves the dialog
    // open and the edit in place.
    QTest::keyClick(dlg.name, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(employee.state(), DialogDataset::State::Edit);

    user.answerYes();
    // The close box takes the same path as Escape; Yes cancels the dataset and rolls the
    // transaction back once.
    dlg.close(); // the close box
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(employee.state(), DialogDataset::State::Browse);
    EXPECT_EQ(tr.rollbacks, 1);
    EXPECT_TRUE(tr.pending.isEmpty());
}

TEST_F(DataEntryDialog, PostQuestionNoSavesNothing)
{
    // Options are changed before the dialog is built, since the dialog reads them then.
    options["EDIT_QUESTIONONPOST"] = "1";
    options["EDIT_QUESTIONONCANCEL"] = "0";
    SampleDialog dlg;
    dlg.AddDataset(&employee);
    employee.edit("Kiss Anna");
    dlg.show();
    user.answerNo();
    // Shift+F10 asks the save question, and No means nothing is posted or committed.
    QTest::keyClick(dlg.name, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(user.texts(UiRequestKind::Question), QStringList{"Valóban rögzíteni akarja az adatokat?"});
    // The question comes under the confirmation caption.
    EXPECT_EQ(user.asked().last().caption, "Megerősítés");
    EXPECT_EQ(tr.commits, 0);

    user.answerYes();
    // Ctrl+F10 from another field saves as well, once the question is answered Yes.
    QTest::keyClick(dlg.taxId, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(tr.committed.value("DOLGOZO"), "Kiss Anna");
}

TEST_F(DataEntryDialog, BeforeCommitRefusalAndEmptyListKeepTheDialogOpen)
{
    SampleDialog empty;
    empty.show();
    // With no dataset added, F10 leaves the dialog open.
    QTest::keyClick(empty.name, Qt::Key_F10);
    EXPECT_TRUE(empty.isVisible());

    SampleDialog dlg;
    dlg.AddDataset(&employee);
    employee.edit("Kiss Anna");
    // Refusing before the commit stops the save before any post: the dataset is still in Edit
    // afterwards.
    dlg.setOnBeforeCommit([](Tfrm_CUSTOM_BASEDBDIALOG *, bool &accept) { accept = false; });
    dlg.show();
    dlg.findChild<QPushButton *>("btn_POST")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(employee.state(), DialogDataset::State::Edit);
}

TEST_F(DataEntryDialog, EnterMovesOnShiftEnterBackCtrlEnterStays)
{
    // The cancel question is off so that Return on the cancel button closes at once, without the
    // scripted user answering.
    options["EDIT_QUESTIONONCANCEL"] = "0";
    SampleDialog dlg;
    dlg.show();
    // Making the dialog active and focusing a field first is what makes focusWidget meaningful in
    // the checks below.
    QApplication::setActiveWindow(&dlg);
    dlg.name->setFocus();
    QApplication::processEvents();

    // Return moves forward, Shift+Return moves back, and Ctrl+Return keeps the focus where it is.
    QTest::keyClick(dlg.name, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.taxId);
    QTest::keyClick(dlg.taxId, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(dlg.focusWidget(), dlg.name);
    QTest::keyClick(dlg.name, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dlg.focusWidget(), dlg.name);

    // On a button Enter is the button's: "Mégsem" leaves the dialog.
    auto *cancel = dlg.findChild<QPushButton *>("btn_CANCEL");
    cancel->setFocus();
    // Enter-to-next does not take Return from a focused button, so the button's click rejects the
    // dialog.
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(DataEntryDialog, OptionsOffLeaveEscAndEnterToTheControls)
{
    options["EDIT_ESCTOCLOSE"] = "0";
    options["EDIT_ENTERTONEXT"] = "0";
    SampleDialog dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.name->setFocus();
    QApplication::processEvents();
    // With both options off, Return leaves the focus in place and Escape does not close.
    QTest::keyClick(dlg.name, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.name);
    QTest::keyClick(dlg.name, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(DataEntryDialog, UnknownOptionIsShownAndTheDialogStillOpens)
{
    // Removing the option makes the fixture's reader throw when the dialog asks for it while being
    // built.
    options.remove("EDIT_QUESTIONONPOST");
    SampleDialog dlg;
    // The error shown is exactly the reader's exception text, and construction still goes on.
    EXPECT_EQ(user.texts(UiRequestKind::Error), QStringList{"A paraméter (EDIT_QUESTIONONPOST) nem létezik"});
    // Read before the unknown one; the rest keep their stored values.
    EXPECT_TRUE(dlg.QuestionOnCancel());
    EXPECT_FALSE(dlg.EscToClose());
    EXPECT_EQ(dlg.PostQuestion(), "Valóban rögzíteni akarja az adatokat?");
}

TEST_F(DataEntryDialog, TabbedDialogOpensOnDefaultsOrFirstVisibleTab)
{
    // Runs once with the first tab visible and once with it hidden.
    for (bool defaultsVisible : {true, false}) {
        Tfrm_BASEDBDIALOG_TABBED dlg;
        QTabWidget *pages = dlg.pc_DBDIALOG();
        pages->addTab(new QWidget, "Egyéb");
        pages->addTab(new QWidget, "Családi adatok");
        // Index 2 is the last page added here; showing the dialog must move away from it.
        pages->setCurrentIndex(2);
        pages->setTabVisible(0, defaultsVisible);
        dlg.show();
        EXPECT_EQ(pages->currentIndex(), defaultsVisible ? 0 : 1);
        // Turning the cancel question off lets reject close the dialog without asking the scripted
        // user.
        dlg.setQuestionOnCancel(false);
        dlg.reject();
    }
}

// The reference picture of the base data-entry dialog lies beside this test; it is made again by
//   VB_SCREENSHOT_DIR=ui xvfb-run -a build/bin/vb_ui_ui_tests --gtest_filter=*ReferencePicture*
TEST_F(DataEntryDialog, ReferencePictureOfTheSampleDialog)
{
    SampleDialog dlg;
    dlg.show();
    QApplication::processEvents();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 400);
    // The picture is written only when VB_SCREENSHOT_DIR is set, into that directory.
    const QString out = qEnvironmentVariable("VB_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(QDir(out).filePath("basedbdialog_sample.png")));
    }
    // The reference picture must exist in VB_TEST_DIR on every run, so the test fails if it is not
    // kept beside the test.
    EXPECT_TRUE(QFile::exists(QStringLiteral(VB_TEST_DIR "/basedbdialog_sample.png")));
    dlg.setQuestionOnCancel(false);
    dlg.reject();
}

} // namespace
