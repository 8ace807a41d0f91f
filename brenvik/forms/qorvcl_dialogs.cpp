/*
 * Builds and runs a configurable modal message dialog, plus the process-wide zoom and default
 * fonts it reads. Look-and-feel instances register themselves on a stack, and the newest live one
 * supplies fonts for parts without their own. TqorCustomDialog holds the settings. Execute creates
 * a TqorCustomDialogForm, has it build its widgets in a fixed order (header, instruction, hook,
 * expander, buttons, check box, footer), places and shows it, and then frees it. Exceptions from
 * click or check box handlers are caught inside the form, which then closes, and Execute rethrows
 * them after the form is gone.
 */
#include "brenvik/forms/qorvcl_dialogs.h"

#include "brenvik/forms/qorvcl_formhelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace brenvik {

// ---------------------------------------------------------------------------------------------
// Zoom and the default look

namespace {

// The zoom in percent. It changes only through SetSystemZoom.
int GZoom = 100;

// A function-local static, so the stack exists whenever the first instance is constructed,
// whatever the order of static initialisation.
std::vector<TqorDefaultDialogLookAndFeels *> &LookAndFeelStack()
{
    static std::vector<TqorDefaultDialogLookAndFeels *> stack;
    return stack;
}

// Glyph size of the header's and the footer's image, and of the expander's arrow.
constexpr int ImageSize = 32;
// Pixel size of the expander's icon.
constexpr int ExpandGlyphSize = 12;
// Outer margin of the form in pixels.
constexpr int FormMargin = 4;

} // namespace

int SystemZoom() { return GZoom; }

void SetSystemZoom(int zoom)
{
    // Zero, negative and unchanged values are ignored, so listeners hear only real changes. For
    // example, going from 100 to 125 fires ZoomChanged with 125.
    if (zoom <= 0 || zoom == GZoom)
        return;
    GZoom = zoom;
    ZoomChanged().Invoke(zoom);
}

TEvent<int> &ZoomChanged()
{
    static TEvent<int> event;
    return event;
}

// The new instance becomes the current look until it is destroyed.
TqorDefaultDialogLookAndFeels::TqorDefaultDialogLookAndFeels() { LookAndFeelStack().push_back(this); }

TqorDefaultDialogLookAndFeels::~TqorDefaultDialogLookAndFeels()
{
    auto &stack = LookAndFeelStack();
    // Removes this instance wherever it sits, so instances may die in any order. When the newest
    // dies, the one below it is current again.
    std::erase(stack, this);
}

QFont TqorDefaultDialogLookAndFeels::DialogFont() const { return Dialog.value_or(QApplication::font()); }

// One point above the application font: for example, 9 pt becomes 10 pt.
QFont TqorDefaultDialogLookAndFeels::HeaderFont() const
{
    if (Header)
        return *Header;
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() + 1);
    return f;
}

QFont TqorDefaultDialogLookAndFeels::InstructionFont() const
{
    if (Instruction)
        return *Instruction;
    QFont f = QApplication::font();
    f.setItalic(true);
    return f;
}

TqorDefaultDialogLookAndFeels &DefaultDialogLookAndFeels()
{
    auto &stack = LookAndFeelStack();
    // Once the kept default exists its constructor has pushed it, so the stack is never empty
    // afterwards.
    if (!stack.empty())
        return *stack.back();
    // Kept until the program ends; it stays at the bottom of the stack.
    static TqorDefaultDialogLookAndFeels *kept = new TqorDefaultDialogLookAndFeels;
    return *kept;
}

// ---------------------------------------------------------------------------------------------
// The dialog

bool TqorCustomDialog::IsOwnLookAndFeels() const
{
    // True when the dialog or any of its five parts has its own font.
    return LookAndFeel || Header.LookAndFeel || Instruction.LookAndFeel || Expand.LookAndFeel || Verification.LookAndFeel ||
           Footer.LookAndFeel;
}

// Overridable factory. The caller owns the result, and Execute frees it.
TqorCustomDialogForm *TqorCustomDialog::CreateDialogForm(QWidget *parent) { return new TqorCustomDialogForm(*this, parent); }

bool TqorCustomDialog::DoVerificationChanging(bool checked)
{
    // Accepts unless the handler sets `accept` to false.
    bool accept = true;
    if (OnVerificationChanging)
        OnVerificationChanging(checked, accept);
    return accept;
}

bool TqorCustomDialog::DoButtonClick(TqorDialogButton button)
{
    bool handled = false;
    // The procedure given to Execute takes precedence, and only one of the two is called. An
    // unhandled click closes the form with the button's result.
    if (FButtonClickProc)
        FButtonClickProc(button, handled);
    else if (OnDialogButtonClick)
        OnDialogButtonClick(button, handled);
    return handled;
}

namespace {

// Owner-centre uses the owner itself and main-form-centre uses the owner's window. The default
// position leaves placement to Qt. Other positions, or a hidden or missing reference widget,
// centre on the owner's screen or the primary screen.
void PlaceForm(QWidget *form, QWidget *owner, TqorDialogPosition position)
{
    QWidget *over = nullptr;
    if (position == TqorDialogPosition::poOwnerFormCenter)
        over = owner;
    else if (position == TqorDialogPosition::poMainFormCenter)
        over = owner ? owner->window() : nullptr;
    if (position == TqorDialogPosition::poDefault)
        return;
    QRect area;
    if (over && over->isVisible()) {
        area = over->frameGeometry();
    } else {
        QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    // The form must already have its size (Execute calls adjustSize first), otherwise the centring
    // is off.
    QRect g = form->frameGeometry();
    g.moveCenter(area.center());
    form->move(g.topLeft());
}

} // namespace

int TqorCustomDialog::Execute(TqorDialogButtonClickProc buttonClickProc)
{
    FButtonClickProc = std::move(buttonClickProc);
    // Without an owner the dialog hangs on whatever window is active.
    QWidget *parent = FOwner ? FOwner->window() : QApplication::activeWindow();
    std::unique_ptr<TqorCustomDialogForm> form(CreateDialogForm(parent));
    // DialogForm() returns this pointer only while the modal loop runs.
    FDialogForm = form.get();
    int result = 0;
    try {
        form->BuildDialog();
        form->adjustSize();
        PlaceForm(form.get(), parent, DialogPosition);
        result = TqorFormHelper::ShowModalFlickerFree(form.get());
    } catch (...) {
        // A failing build or show still clears the pointer before the exception leaves.
        FDialogForm = nullptr;
        throw;
    }
    // Read before reset, which destroys the form and its stored exception.
    const std::exception_ptr failure = form->Failure;
    FDialogForm = nullptr;
    form.reset();
    // Cleared so that a later Execute without a procedure falls back to OnDialogButtonClick.
    FButtonClickProc = {};
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The form

TqorCustomDialogForm::TqorCustomDialogForm(TqorCustomDialog &dialog, QWidget *parent) : QDialog(parent), FDialog(dialog)
{
    setObjectName(QStringLiteral("qorDialogForm"));
    // Drops the title bar's help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// An exception must not cross Qt's event loop. It is stored, the form closes with 0, and Execute
// rethrows it.
void TqorCustomDialogForm::Guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        Failure = std::current_exception();
        done(0);
    }
}

int TqorCustomDialogForm::TextWidth(const QString &text, const QFont &font) const
{
    const QFontMetrics metrics(font);
    int widest = 0;
    // Any line-break style counts. For example, "ab\r\ncdef" measures the width of "cdef".
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QPixmap TqorCustomDialogForm::ImageOf(const TqorImageDialogItem &item) const
{
    // Precedence: own glyph, then an in-range image index, then the common image, else an empty
    // pixmap. An out-of-range index falls through.
    if (!item.Glyph.isNull())
        return item.Glyph;
    if (item.ImageIndex >= 0 && item.ImageIndex < FDialog.Images.size())
        return FDialog.Images[item.ImageIndex];
    QStyle::StandardPixmap which;
    switch (item.CommonImage) {
    case TqorDialogCommonImage::ciWarning: which = QStyle::SP_MessageBoxWarning; break;
    case TqorDialogCommonImage::ciError: which = QStyle::SP_MessageBoxCritical; break;
    case TqorDialogCommonImage::ciInformation: which = QStyle::SP_MessageBoxInformation; break;
    case TqorDialogCommonImage::ciConfirmation: which = QStyle::SP_MessageBoxQuestion; break;
    case TqorDialogCommonImage::ciNone:
    default: return QPixmap();
    }
    return style()->standardIcon(which, nullptr, this).pixmap(ImageSize, ImageSize);
}

// Plain text shows any markup literally. Each label is recorded in FLabels for the final width
// pass.
QLabel *TqorCustomDialogForm::AddLabel(const QString &name, const QString &text, const std::optional<QFont> &font)
{
    auto *label = new QLabel(text, FLayoutControl);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (font)
        label->setFont(*font);
    FLabels << label;
    FDialog.CustomizeItem(label);
    return label;
}

QWidget *TqorCustomDialogForm::AddImageLabel(const QString &name, const TqorImageDialogItem &item, const std::optional<QFont> &font)
{
    auto *panel = new QWidget(FLayoutControl);
    // Panel and picture get suffixed names, while the text label keeps `name`, so BuildDialog can
    // find "HEADER" by that name.
    panel->setObjectName(name + QStringLiteral("_PANEL"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    const QPixmap image = ImageOf(item);
    if (!image.isNull()) {
        auto *picture = new QLabel(panel);
        picture->setObjectName(name + QStringLiteral("_IMAGE"));
        picture->setPixmap(image);
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture, 0, Qt::AlignTop);
    }
    QLabel *text = AddLabel(name, item.Caption, font);
    // AddLabel parents to the layout widget, so the label is moved into the panel.
    text->setParent(panel);
    row->addWidget(text, 1);
    return panel;
}

void TqorCustomDialogForm::AddExpandButton(QHBoxLayout *row)
{
    FExpandButton = new QToolButton(FLayoutControl);
    FExpandButton->setObjectName(QStringLiteral("EXPANDBUTTON"));
    FExpandButton->setText(FDialog.Expand.Caption);
    FExpandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FExpandButton->setAutoRaise(true);
    FExpandButton->setIconSize(QSize(ExpandGlyphSize, ExpandGlyphSize));
    FExpandButton->setArrowType(Qt::RightArrow);
    // The item's font wins over the default look's. With neither, the button keeps the inherited
    // dialog font.
    if (const auto font = FDialog.Expand.LookAndFeel ? FDialog.Expand.LookAndFeel : DefaultDialogLookAndFeels().ExpandFont())
        FExpandButton->setFont(*font);
    connect(FExpandButton, &QToolButton::clicked, this, [this] { SetExpanded(!FExpanded); });
    row->addWidget(FExpandButton, 0, Qt::AlignVCenter | Qt::AlignLeft);
    FDialog.CustomizeItem(FExpandButton);
}

void TqorCustomDialogForm::SetExpanded(bool expanded)
{
    // Without an expander group (no expand text) there is nothing to toggle.
    if (!FExpandGroup || expanded == FExpanded)
        return;
    FExpanded = expanded;
    FExpandButton->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    FExpandGroup->setVisible(expanded);
}

QPushButton *TqorCustomDialogForm::AddButton(QHBoxLayout *row, TqorDialogButton button)
{
    auto *b = new QPushButton(DialogButtonCaption(button), FLayoutControl);
    b->setObjectName(QStringLiteral("btn_%1").arg(int(button)));
    // The modal result is also stored as a property on the button.
    b->setProperty("modalResult", DialogButtonResult(button));
    if (button == TqorDialogButton::cbNotToAll)
        b->setMinimumWidth(100);
    else if (button == TqorDialogButton::cbIgnore)
        b->setMinimumWidth(120);
    connect(b, &QPushButton::clicked, this, [this, button] {
        Guarded([this, button] {
            // A handler that sets `handled` keeps the form open.
            if (!FDialog.DoButtonClick(button))
                done(DialogButtonResult(button));
        });
    });
    row->addWidget(b);
    FDialog.CustomizeItem(b);
    return b;
}

void TqorCustomDialogForm::AddVerification()
{
    FVerification = new QCheckBox(FDialog.Verification.Caption, FLayoutControl);
    FVerification->setObjectName(QStringLiteral("VERIFICATION"));
    FVerification->setChecked(FDialog.Verification.Verified);
    if (const auto font = FDialog.Verification.LookAndFeel ? FDialog.Verification.LookAndFeel : DefaultDialogLookAndFeels().VerificationFont())
        FVerification->setFont(*font);
    // clicked fires only on user clicks, not on setChecked. A vetoed change is undone with signals
    // blocked, so the revert emits nothing, and Verified changes only when accepted.
    connect(FVerification, &QCheckBox::clicked, this, [this](bool checked) {
        Guarded([this, checked] {
            if (FDialog.DoVerificationChanging(checked)) {
                FDialog.Verification.Verified = checked;
            } else {
                const QSignalBlocker block(FVerification);
                FVerification->setChecked(!checked);
            }
        });
    });
    FRootGroup->addWidget(FVerification);
    FDialog.CustomizeItem(FVerification);
}

void TqorCustomDialogForm::AddFooter()
{
    auto *separator = new QFrame(FLayoutControl);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    FRootGroup->addWidget(separator);
    const auto font = FDialog.Footer.LookAndFeel ? FDialog.Footer.LookAndFeel : DefaultDialogLookAndFeels().FooterFont();
    QWidget *footer = AddImageLabel(QStringLiteral("FOOTER"), FDialog.Footer, font);
    FRootGroup->addWidget(footer);
    // The footer can widen the measured width by its caption plus image width.
    FCalculatedWidth = std::max(FCalculatedWidth, TextWidth(FDialog.Footer.Caption, footer->font()) + ImageOf(FDialog.Footer).width());
}

void TqorCustomDialogForm::BuildDialog()
{
    // The per-build state is reset so that the measurements start from zero.
    FCalculatedWidth = 0;
    FExpanded = false;
    FHeaderIndent = 0;
    setWindowTitle(FDialog.Title);
    const TqorDefaultDialogLookAndFeels &looks = DefaultDialogLookAndFeels();
    QFont dialogFont = FDialog.LookAndFeel.value_or(looks.DialogFont());
    if (EnableSystemWideZoom && SystemZoom() != 100)
        dialogFont.setPointSizeF(dialogFont.pointSizeF() * SystemZoom() / 100.0);
    setFont(dialogFont);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(FormMargin, FormMargin, FormMargin, FormMargin);
    // The form's size follows its contents and cannot be dragged.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    FLayoutControl = new QWidget(this);
    FLayoutControl->setObjectName(QStringLiteral("LAYOUT"));
    outer->addWidget(FLayoutControl);
    FRootGroup = new QVBoxLayout(FLayoutControl);

    if (FDialog.Header.IsVisible()) {
        QWidget *header = AddImageLabel(QStringLiteral("HEADER"), FDialog.Header, FDialog.Header.LookAndFeel.value_or(looks.HeaderFont()));
        FRootGroup->addWidget(header);
        const int imageWidth = ImageOf(FDialog.Header).width();
        // The instruction is indented to the header text: a 32 px image gives 36.
        FHeaderIndent = imageWidth ? imageWidth + 4 : 0;
        FCalculatedWidth = TextWidth(FDialog.Header.Caption, header->findChild<QLabel *>(QStringLiteral("HEADER"))->font()) + imageWidth;
    }
    if (FDialog.Instruction.IsVisible()) {
        QLabel *instruction = AddLabel(QStringLiteral("INSTRUCTION"), FDialog.Instruction.Caption,
                                       FDialog.Instruction.LookAndFeel.value_or(looks.InstructionFont()));
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(FHeaderIndent, 0, 0, 10);
        indent->addWidget(instruction);
        FRootGroup->addLayout(indent);
        FCalculatedWidth = std::max(FCalculatedWidth, TextWidth(FDialog.Instruction.Caption, instruction->font()) + FHeaderIndent);
    }
    // Hook for subclasses to add widgets between the instruction and the expander.
    AfterInstruction();

    const bool expander = FDialog.Expand.IsVisible();
    if (expander) {
        FExpandGroup = new QFrame(FLayoutControl);
        FExpandGroup->setObjectName(QStringLiteral("EXPANDGROUP"));
        auto *group = new QVBoxLayout(FExpandGroup);
        group->setContentsMargins(0, 0, 0, 0);
        // Two passes give separator, text, separator, so the long text sits between two lines.
        for (int i = 0; i < 2; ++i) {
            auto *separator = new QFrame(FExpandGroup);
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            group->addWidget(separator);
            if (i == 0) {
                QLabel *text = AddLabel(QStringLiteral("EXPANDTEXT"), FDialog.Expand.ExpandText,
                                        FDialog.Expand.LookAndFeel ? FDialog.Expand.LookAndFeel : looks.ExpandFont());
                text->setParent(FExpandGroup);
                group->addWidget(text);
            }
        }
        // Stays hidden until SetExpanded(true).
        FExpandGroup->hide();
        FRootGroup->addWidget(FExpandGroup);
    }

    // The order comes from the message-request helper, not from the order in the button set.
    const QList<TqorDialogButton> buttons = [this] {
        TqorMessageRequest r;
        r.Buttons = FDialog.CommonButtons;
        return r.OrderedButtons();
    }();
    if (!buttons.isEmpty() || expander) {
        auto *row = new QHBoxLayout;
        if (expander)
            AddExpandButton(row);
        // With an expander the stretch always follows it, pushing the buttons away from it. Left
        // alignment without an expander puts no stretch first.
        if (FDialog.ButtonAlignment != TqorButtonAlignment::baLeft || expander)
            row->addStretch(1);
        for (TqorDialogButton b : buttons) {
            QPushButton *button = AddButton(row, b);
            // With no default button, the first one built gets focus. Otherwise only the matching
            // one does, and if it is not in the set none does.
            const bool focus = FDialog.DefaultButton == TqorDialogButton::cbNone ? !FFocused : FDialog.DefaultButton == b;
            if (focus) {
                FFocused = button;
                button->setDefault(true);
                button->setFocus();
            }
        }
        if (FDialog.ButtonAlignment != TqorButtonAlignment::baRight)
            row->addStretch(1);
        FRootGroup->addLayout(row);
    }
    if (FDialog.Verification.IsVisible())
        AddVerification();
    if (FDialog.Footer.IsVisible())
        AddFooter();

    // The calculated width covers only the header, instruction and footer texts.
    if (FDialog.MaxWidth > 0 && FCalculatedWidth > FDialog.MaxWidth) {
        // The limit holds the layout; the word-wrapped texts break inside it.
        FLayoutControl->setFixedWidth(FDialog.MaxWidth);
    } else {
        // The texts decide the width, up to what the screen can show.
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        // Each label is at most 90% of the screen width, for example 1728 px on a 1920 px screen,
        // or 1024 px with no screen. The expand text is left out and simply wraps.
        const int room = screen ? screen->availableGeometry().width() * 9 / 10 : 1024;
        for (QLabel *label : std::as_const(FLabels))
            if (label->objectName() != QLatin1String("EXPANDTEXT"))
                label->setMinimumWidth(std::min(room, TextWidth(label->text(), label->font()) + 2));
    }
}

void TqorCustomDialogForm::keyPressEvent(QKeyEvent *event)
{
    // Esc without modifiers is consumed here. It closes with mrClose only when EscToClose is set.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (EscToClose)
            done(mrClose);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window's close button: a cancel, as on any modal form.
void TqorCustomDialogForm::reject() { done(DialogButtonResult(TqorDialogButton::cbCancel)); }

} // namespace brenvik
