// The message boxes on the screen, driven as a user drives them: the expander opened, the check
// box ticked, Esc pressed, a long text wrapped at the width limit; the skins and the
// required-field marking.
#include "brenvik/forms/qorvcl_dialogs.h"
#include "brenvik/forms/qorvcl_messagebox.h"
#include "brenvik/forms/qorvcl_requiredcontroller.h"
#include "brenvik/forms/qorvcl_skinutils.h"
#include "brenvik/forms/qorvcl_uitestapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Runs `user` on the box once it is on the screen; the user must close it.
class QtBoxes : public ::testing::Test {
protected:
    // Makes sure a test application exists and routes every message box through FPresenter, so
    // that CreateMessageBox in these tests opens a real TqorCustomDialogForm on the screen.
    void SetUp() override
    {
        testsupport::TestApplication();
        SetMessagePresenter(&FPresenter);
    }
    // The presenter is reset here because FPresenter is a member of the fixture, and the fixture
    // is destroyed after each test.
    void TearDown() override { SetMessagePresenter(nullptr); }

    // The single-shot timer is queued before the test opens its box, and it fires once inside the
    // box's modal event loop. That is why each box needs its own WhenShown call, made before the
    // box is opened. FShown records whether the box was found as the active modal window.
    void WhenShown(std::function<void(TqorCustomDialogForm &)> user)
    {
        QTimer::singleShot(0, [user = std::move(user), this] {
            // qobject_cast gives nullptr when no modal window is active or when the active one is
            // of another type.
            auto *form = qobject_cast<TqorCustomDialogForm *>(QApplication::activeModalWidget());
            FShown = form != nullptr;
            if (!form) {
                ADD_FAILURE() << "the box is not the active modal window";
                // Any visible box that is not the active one is closed, so that the modal call in
                // the test returns instead of waiting for ever.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *other = qobject_cast<TqorCustomDialogForm *>(w); other && other->isVisible())
                        other->done(0);
                return;
            }
            user(*form);
            if (form->isVisible())
                form->done(0); // a failed expectation must not leave the box open
        });
    }
    // Returns the first push button whose caption matches exactly, or nullptr when none does.
    static QPushButton *ButtonNamed(TqorCustomDialogForm &form, const QString &caption)
    {
        for (QPushButton *b : form.findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    // The tests compare this list with the order in which the buttons are expected to appear.
    static QStringList Captions(TqorCustomDialogForm &form)
    {
        QStringList out;
        for (QPushButton *b : form.findChildren<QPushButton *>())
            out << b->text();
        return out;
    }
    // Looks a child up by object name and type, and gives nullptr when there is no match. The
    // tests use that nullptr to check that a part was left out.
    template <typename W> static W *Part(TqorCustomDialogForm &form, const char *name) { return form.findChild<W *>(QLatin1String(name)); }

    // FPresenter is built with no parent widget, so Present parents each box to the window that is
    // active at the time.
    TqorQtMessagePresenter FPresenter;
    bool FShown = false;
};

} // namespace

// An error box given only a text shows the title "Hiba", the text and an image in the header, no
// expander, no check box and a single Ok button.
TEST_F(QtBoxes, ErrorBoxTitleImageAndOneOkButton)
{
    WhenShown([](TqorCustomDialogForm &form) {
        EXPECT_EQ(form.windowTitle(), "Hiba");
        EXPECT_EQ(Part<QLabel>(form, "HEADER")->text(), "Nem sikerült");
        EXPECT_NE(Part<QLabel>(form, "HEADER_IMAGE"), nullptr);
        EXPECT_EQ(Part<QWidget>(form, "EXPANDGROUP"), nullptr);
        EXPECT_EQ(Part<QCheckBox>(form, "VERIFICATION"), nullptr);
        EXPECT_EQ(Captions(form), QStringList{"Ok"});
        ButtonNamed(form, "Ok")->click();
    });
    // Error returns the box's modal result, which is 1 after the Ok click.
    EXPECT_EQ(CreateMessageBox()->Error("Nem sikerült"), 1);
    EXPECT_TRUE(FShown);
}

// The expander's group starts hidden. The first click shows it and makes the form taller; the
// second click hides it again.
TEST_F(QtBoxes, ExpanderOpensItsText)
{
    WhenShown([](TqorCustomDialogForm &form) {
        auto *group = Part<QFrame>(form, "EXPANDGROUP");
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->isVisible());
        EXPECT_EQ(Part<QLabel>(form, "EXPANDTEXT")->text(), "1. sor: hibás adószám\n2. sor: hiányzó név");
        auto *expand = Part<QToolButton>(form, "EXPANDBUTTON");
        EXPECT_EQ(expand->text(), "Részletek");
        const int closedHeight = form.height();
        expand->click();
        // The pending layout events run here, so that the form has its new height before the
        // comparison.
        QApplication::processEvents();
        EXPECT_TRUE(form.Expanded());
        EXPECT_TRUE(group->isVisible());
        EXPECT_GT(form.height(), closedHeight);
        expand->click();
        EXPECT_FALSE(group->isVisible());
        ButtonNamed(form, "Ok")->click();
    });
    CreateMessageBox()->Expand("Részletek", "1. sor: hibás adószám\n2. sor: hiányzó név").Warning("Az adatokban hiba van.");
    EXPECT_TRUE(FShown);
}

// The procedure accepts the change only while refuse is false. The first round therefore lets the
// tick through, and the second round refuses the untick.
TEST_F(QtBoxes, CheckBoxStateComesBackAndRefusalKeepsIt)
{
    bool refuse = false;
    const auto changing = [&refuse](bool, bool &accept) { accept = !refuse; };

    WhenShown([](TqorCustomDialogForm &form) {
        auto *check = Part<QCheckBox>(form, "VERIFICATION");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->text(), "Ne kérdezze többet");
        EXPECT_FALSE(check->isChecked());
        check->click();
        EXPECT_TRUE(check->isChecked());
        // Confirm shows "Igen" and "Nem", with "Igen" as the default button.
        EXPECT_EQ(Captions(form), (QStringList{"Igen", "Nem"}));
        EXPECT_TRUE(ButtonNamed(form, "Igen")->isDefault());
        ButtonNamed(form, "Igen")->click();
    });
    bool verified = false;
    // Confirm returns true for "Igen" and writes the final state of the check box into verified,
    // which is passed by reference.
    EXPECT_TRUE(CreateMessageBox()->Verification("Ne kérdezze többet", changing).Confirm("Felülírja?", verified));
    EXPECT_TRUE(verified);

    // Handed in ticked; the procedure refuses the unticking.
    refuse = true;
    // verified is still true from the first round, so this box opens with the check box ticked.
    WhenShown([](TqorCustomDialogForm &form) {
        auto *check = Part<QCheckBox>(form, "VERIFICATION");
        EXPECT_TRUE(check->isChecked());
        check->click();
        EXPECT_TRUE(check->isChecked());
        ButtonNamed(form, "Nem")->click();
    });
    // Answering "Nem" gives false, but verified stays true because the untick was refused.
    EXPECT_FALSE(CreateMessageBox()->Verification("Ne kérdezze többet", changing).Confirm("Felülírja?", verified));
    EXPECT_TRUE(verified);
}

// Esc closes the box whether the key reaches a button or the form itself. Ask then returns
// mrClose, and Confirm returns false.
TEST_F(QtBoxes, EscClosesAndConfirmSaysNo)
{
    WhenShown([](TqorCustomDialogForm &form) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The button does not handle Esc, so Qt passes the key event up to its parent, the dialog,
        // which closes.
        QApplication::sendEvent(ButtonNamed(form, "Igen"), &esc);
    });
    EXPECT_EQ(CreateMessageBox()->Ask("Megnyitja?"), mrClose);
    EXPECT_TRUE(FShown);
    WhenShown([](TqorCustomDialogForm &form) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &esc);
    });
    EXPECT_FALSE(CreateMessageBox()->Confirm("Megnyitja?"));
}

// The text needs more than 300 pixels, so MaxWidth caps the layout at exactly 300 and the form at
// 308. The header then wraps onto at least three lines.
TEST_F(QtBoxes, LongTextWrapsAtTheWidthLimit)
{
    const QString text = QStringLiteral("A kiválasztott adóévre a bevallás nem készíthető el, mert a bérköltség és a "
                                        "személyi jellegű kifizetések együttes összege nem egyezik a főkönyvi adatokkal.");
    int lineHeight = 0;
    WhenShown([&lineHeight](TqorCustomDialogForm &form) {
        auto *header = Part<QLabel>(form, "HEADER");
        lineHeight = header->fontMetrics().lineSpacing();
        EXPECT_GT(form.CalculatedWidth(), 300);
        EXPECT_EQ(form.LayoutControl()->width(), 300);
        EXPECT_EQ(form.width(), 300 + 2 * 4); // the form's margins around the layout
        // heightForWidth at the header's actual width gives the height the wrapped text needs, and
        // it must reach three line spacings.
        EXPECT_GE(header->heightForWidth(header->width()), 3 * lineHeight) << "the text wraps";
        EXPECT_LE(header->width(), 300);
        ButtonNamed(form, "Ok")->click();
    });
    CreateMessageBox()->MaxWidth(300).Information(text);
    EXPECT_TRUE(FShown);

    // No limit: the box grows with a text that fits the screen, on one line.
    const QString shorter = QStringLiteral("A bevallás nem készíthető el, a bérköltség nem egyezik a főkönyvvel.");
    // With no limit, the header is at least as wide as the whole text, and it takes less than two
    // line spacings, so the text stays on one line.
    WhenShown([&shorter](TqorCustomDialogForm &form) {
        auto *header = Part<QLabel>(form, "HEADER");
        EXPECT_GE(header->width(), header->fontMetrics().horizontalAdvance(shorter));
        EXPECT_LT(header->heightForWidth(header->width()), 2 * header->fontMetrics().lineSpacing());
        EXPECT_GT(form.LayoutControl()->width(), 300);
        ButtonNamed(form, "Ok")->click();
    });
    CreateMessageBox()->Information(shorter);
    // A limit wider than the text changes nothing.
    WhenShown([](TqorCustomDialogForm &form) {
        EXPECT_LT(form.LayoutControl()->width(), 600);
        auto *header = Part<QLabel>(form, "HEADER");
        EXPECT_LT(header->heightForWidth(header->width()), 2 * header->fontMetrics().lineSpacing());
        ButtonNamed(form, "Ok")->click();
    });
    CreateMessageBox()->MaxWidth(600).Information(QStringLiteral("Rövid"));
}

// The set is handed in as Help, Ignore, Yes, Abort, but the buttons appear as Igen, Megszakít,
// Figyelmen kívűl hagy, Segít. The button named as default gets both the default flag and the
// focus.
TEST_F(QtBoxes, ButtonsInTableOrderWithTheirResults)
{
    const TqorDialogButtons set = ButtonSet({TqorDialogButton::cbHelp, TqorDialogButton::cbIgnore, TqorDialogButton::cbYes, TqorDialogButton::cbAbort});
    WhenShown([](TqorCustomDialogForm &form) {
        EXPECT_EQ(Captions(form), (QStringList{"Igen", "Megszakít", QStringLiteral("Figyelmen kívűl hagy"), "Segít"}));
        auto *ignore = ButtonNamed(form, QStringLiteral("Figyelmen kívűl hagy"));
        EXPECT_TRUE(ignore->isDefault());
        EXPECT_EQ(form.focusWidget(), ignore);
        EXPECT_GE(ignore->minimumWidth(), 120);
        ButtonNamed(form, "Segít")->click();
    });
    // The value returned by Show is the clicked button's result: 9 for Help here, and 3 for Abort
    // below.
    EXPECT_EQ(CreateMessageBox()->Buttons(set, TqorDialogButton::cbIgnore).Show("Mi legyen?"), 9);
    WhenShown([](TqorCustomDialogForm &form) { ButtonNamed(form, "Megszakít")->click(); });
    // cbNo is not in the set, yet the box still opens, and the Abort click returns 3.
    EXPECT_EQ(CreateMessageBox()->Buttons(set, TqorDialogButton::cbNo).Show("Mi legyen?"), 3);
}

// Ticking the box calls a procedure that throws. The test expects the exception to come out of
// Show, and by then no dialog form may remain, whether modal or top-level.
TEST_F(QtBoxes, AFailingProcedureLeavesAfterTheFormIsGone)
{
    WhenShown([](TqorCustomDialogForm &form) { Part<QCheckBox>(form, "VERIFICATION")->click(); });
    const auto throwing = [](bool, bool &) { throw EInvalidOpException(QStringLiteral("nem lehet")); };
    EXPECT_THROW(CreateMessageBox()->Verification("Ne kérdezze többet", throwing).Show("x"), EInvalidOpException);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget *w) { return qobject_cast<TqorCustomDialogForm *>(w) != nullptr; }));

    // A click handler that keeps the dialog open, then lets it close.
    TqorCustomDialog dialog;
    // This part uses a TqorCustomDialog directly instead of the message box builder, so that a
    // click handler can be passed to Execute.
    dialog.Header.Caption = QStringLiteral("Kérdés");
    dialog.CommonButtons = ButtonSet({TqorDialogButton::cbRetry, TqorDialogButton::cbCancel});
    QList<TqorDialogButton> clicked;
    WhenShown([](TqorCustomDialogForm &form) {
        ButtonNamed(form, QStringLiteral("Újra"))->click();
        EXPECT_TRUE(form.isVisible());
        ButtonNamed(form, QStringLiteral("Mégsem"))->click();
    });
    // The handler sets handled for Retry only. The Retry click therefore leaves the form open, and
    // the Cancel click closes it with 2. Both clicks are recorded in order.
    const int result = dialog.Execute([&clicked](TqorDialogButton b, bool &handled) {
        clicked << b;
        handled = b == TqorDialogButton::cbRetry;
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(clicked, (QList<TqorDialogButton>{TqorDialogButton::cbRetry, TqorDialogButton::cbCancel}));
    // After Execute the dialog no longer holds its form.
    EXPECT_EQ(dialog.DialogForm(), nullptr);
}

// The skin functions are checked with the skin off, then with "TheBezier" active, then off again.
TEST(QorSkins, LookupsNeedTheSkinAndItBecomesThePalette)
{
    testsupport::TestApplication();
    // An empty skin name turns the skin off.
    TqorLookAndFeelUtils::SetSkin(QString());
    EXPECT_FALSE(TqorLookAndFeelUtils::IsSkinActive());
    try {
        // With no skin active, a palette lookup throws "Skin not set" instead of returning an
        // empty value.
        TqorLookAndFeelUtils::GetSkinColorPaletteColor("Yellow");
        ADD_FAILURE() << "no skin, no colour";
    } catch (const EqorException &e) {
        EXPECT_EQ(e.Message(), "Skin not set");
    }
    EXPECT_FALSE(TqorLookAndFeelUtils::PainterInfo().IsSkin);
    // With no skin, the editor background is the application palette's active Base colour.
    EXPECT_EQ(TqorLookAndFeelUtils::GetEditorBackgroundColor(false), QApplication::palette().color(QPalette::Active, QPalette::Base));
    // An unknown skin name throws.
    EXPECT_THROW(TqorLookAndFeelUtils::SetSkin("Nincs ilyen"), EqorException);

    // Activating the skin switches the application to the Fusion style. The palette's Base colour
    // becomes the skin's "Paint" colour, and the highlighted editor text colour becomes "Brush
    // Light".
    TqorLookAndFeelUtils::SetSkin("TheBezier");
    ASSERT_TRUE(TqorLookAndFeelUtils::IsSkinActive());
    const auto yellow = TqorLookAndFeelUtils::GetSkinColorPaletteColor("Yellow");
    ASSERT_TRUE(yellow.has_value());
    // With a skin active, an unknown palette name gives an empty optional and does not throw.
    EXPECT_FALSE(TqorLookAndFeelUtils::GetSkinColorPaletteColor("Mályva").has_value());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    const QColor paint = *TqorLookAndFeelUtils::GetSkinColorPaletteColor("Paint");
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), paint);
    EXPECT_EQ(TqorLookAndFeelUtils::GetEditorBackgroundColor(TcxEditStateColorKind::esckNormal), paint);
    EXPECT_EQ(TqorLookAndFeelUtils::GetEditorTextColor(true), *TqorLookAndFeelUtils::GetSkinColorPaletteColor("Brush Light"));
    EXPECT_EQ(TqorLookAndFeelUtils::PainterInfo().Name, "TheBezier");

    // A colour name can be added only once; adding it a second time throws, and the message quotes
    // the name.
    TqorLookAndFeelUtils::AddColor("KivaRow", QColor(1, 2, 3));
    EXPECT_EQ(TqorLookAndFeelUtils::GetSkinColor("KivaRow"), QColor(1, 2, 3));
    try {
        TqorLookAndFeelUtils::AddColor("KivaRow", Qt::red);
        ADD_FAILURE() << "a name is added once";
    } catch (const EqorException &e) {
        EXPECT_EQ(e.Message(), "Color name \"KivaRow\" already exists!");
    }
    TqorLookAndFeelUtils::SetSkinPropertyColor("Editors", "EditorBackground", QColor(9, 9, 9));
    EXPECT_EQ(TqorLookAndFeelUtils::GetSkinPropertyColor("Editors", "EditorBackground"), QColor(9, 9, 9));
    // A property that is not a colour and a property that does not exist both throw the same
    // message.
    for (const char *property : {"BorderWidth", "NoSuchProperty"})
        try {
            TqorLookAndFeelUtils::GetSkinPropertyColor("Editors", property);
            ADD_FAILURE() << property;
        } catch (const EqorException &e) {
            EXPECT_EQ(e.Message(), "Property is not color");
        }
    EXPECT_TRUE(TqorLookAndFeelUtils::GetSkinColor("Form", "FormContent").has_value());
    EXPECT_FALSE(TqorLookAndFeelUtils::GetSkinTextColor("Form", "Nincs").has_value());
    // A numeric index with no colour gives an empty optional.
    EXPECT_FALSE(TqorLookAndFeelUtils::GetSkinColor(999).has_value());

    // Back to the platform's look; a fresh activation starts from the table again.
    TqorLookAndFeelUtils::SetSkin(QString());
    // Turning the skin off restores the palette, so the colour set above no longer shows.
    EXPECT_NE(QApplication::palette().color(QPalette::Base), QColor(9, 9, 9));
    TqorLookAndFeelUtils::SetSkin("TheBezier");
    // Colours added by AddColor do not survive turning the skin off and on again.
    EXPECT_FALSE(TqorLookAndFeelUtils::GetSkinColor("KivaRow").has_value());
    TqorLookAndFeelUtils::SetSkin(QString());
}

TEST(QorRequired, MarksFollowsItsControlsAndFindsTheBlankOnes)
{
    testsupport::TestApplication();
    // Each required control gets a red outline rule, and the controller finds the blank ones in
    // focus order.
    TqorRequiredController controller;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *name = new QLineEdit(&window);
    auto *kind = new QComboBox(&window);
    auto *note = new QLineEdit(&window);
    auto *agreed = new QCheckBox(&window);
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(kind), static_cast<QWidget *>(note), static_cast<QWidget *>(agreed)})
        layout->addWidget(w);
    // The note's own style is a bare declaration, which ApplyStyle has to wrap into a rule.
    note->setStyleSheet("color: blue;");

    // The note is added before the name, and the name is added twice; the duplicate is not
    // counted.
    controller.AddRequiredControl(note);
    controller.AddRequiredControl(name);
    controller.AddRequiredControl(name);
    EXPECT_EQ(controller.Controls().size(), 2);
    EXPECT_TRUE(name->property(TqorRequiredController::RequiredProperty).toBool());
    EXPECT_TRUE(name->styleSheet().contains("1px solid #ff0000"));
    // The note's own "color: blue;" is kept as a "*" rule ahead of the required rule.
    EXPECT_TRUE(note->styleSheet().startsWith("* { color: blue; }"));

    // The blank ones in focus order, whatever order they were added in.
    name->setText("   ");
    // Whitespace-only text counts as blank. The order is name, then note, which is the layout's
    // focus order and not the order in which they were added.
    EXPECT_EQ(controller.MissingControls(&window), (QList<QWidget *>{name, note}));
    note->setText("megjegyzés");
    EXPECT_EQ(controller.MissingControls(&window), QList<QWidget *>{name});
    // The window is shown so that setFocus actually moves the focus.
    window.show();
    // CheckRequired fails and puts the focus on the first blank control.
    EXPECT_FALSE(controller.CheckRequired(&window));
    EXPECT_EQ(window.focusWidget(), name);
    name->setText("Minta Kft.");
    EXPECT_TRUE(controller.CheckRequired(&window));

    // Not required any more: its own look back, and Refresh leaves it alone.
    controller.SetRequired(note, false);
    // Removing the mark restores the control's own style sheet exactly.
    EXPECT_EQ(note->styleSheet(), "color: blue;");
    controller.Refresh();
    EXPECT_EQ(note->styleSheet(), "color: blue;");
    EXPECT_FALSE(controller.IsRequired(note));

    // Bound controls follow their fields; a check box never is marked.
    kind->setProperty(TqorRequiredController::DataFieldProperty, "KIND");
    agreed->setProperty(TqorRequiredController::DataFieldProperty, "AGREED");
    name->setProperty(TqorRequiredController::DataFieldProperty, "NAME");
    // The scan starts at the window and goes down to the bound controls. NAME maps to false, so
    // the name loses its mark; the other fields map to true.
    controller.Scan(&window, [](const QString &field) -> std::optional<bool> {
        if (field == "NAME")
            return false;
        return true;
    });
    EXPECT_TRUE(controller.IsRequired(kind));
    EXPECT_FALSE(controller.IsRequired(agreed));
    EXPECT_FALSE(controller.IsRequired(name));
    // The combo box is not editable and has no item, so its current index is -1, which counts as
    // blank.
    EXPECT_EQ(controller.MissingControls(&window), QList<QWidget *>{kind});
    // The first item added becomes the current one (index 0), so the combo box is no longer blank.
    kind->addItem("Kft.");
    EXPECT_TRUE(controller.MissingControls(&window).isEmpty());

    // A destroyed control leaves the list.
    delete kind;
    // The free notification removes the destroyed control from the list.
    EXPECT_TRUE(controller.Controls().isEmpty());
    // Refresh runs after the deletion and does not touch the freed widget.
    controller.Refresh();
}
