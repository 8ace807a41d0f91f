#pragma once
// A task-dialog-like box: a header with its image, an instruction line, an expander that opens
// a longer text, the buttons in a fixed order, a check box and a footer. The message boxes are
// shown through it; its parts carry fixed object names ("HEADER", "INSTRUCTION", "EXPANDTEXT",
// "VERIFICATION", "FOOTER") so that a test finds them.

#include "brenvik/qor/qor_events.h"
#include "brenvik/qor/qor_messagebox.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brenvik {

// The system-wide zoom in percent (100 at start); the dialogs scale their font by it.
int SystemZoom();
void SetSystemZoom(int zoom);
TEvent<int> &ZoomChanged();

// The fonts of the dialogs' parts. The newest instance that lives is the one in use; without
// one a default is kept for the whole run. A part without an assigned font takes the internal
// one (dialog text, header one point larger, instruction in italics) or, for the expander, the
// check box and the footer, the dialog's own.
class TqorDefaultDialogLookAndFeels {
public:
    TqorDefaultDialogLookAndFeels();
    ~TqorDefaultDialogLookAndFeels();
    TqorDefaultDialogLookAndFeels(const TqorDefaultDialogLookAndFeels &) = delete;
    TqorDefaultDialogLookAndFeels &operator=(const TqorDefaultDialogLookAndFeels &) = delete;

    std::optional<QFont> Dialog, Header, Instruction, Verification, Expand, Footer;

    QFont DialogFont() const;
    QFont HeaderFont() const;
    QFont InstructionFont() const;
    std::optional<QFont> VerificationFont() const { return Verification; }
    std::optional<QFont> ExpandFont() const { return Expand; }
    std::optional<QFont> FooterFont() const { return Footer; }
};
TqorDefaultDialogLookAndFeels &DefaultDialogLookAndFeels();

struct TqorDialogItem {
    QString Caption;
    std::optional<QFont> LookAndFeel;
    bool IsVisible() const { return !Caption.isEmpty(); }
};

struct TqorImageDialogItem : TqorDialogItem {
    TqorDialogCommonImage CommonImage = TqorDialogCommonImage::ciNone;
    int ImageIndex = -1;   // into the dialog's image list
    QPixmap Glyph;
};

struct TqorExpandItem : TqorDialogItem {
    QString ExpandText;
    bool IsVisible() const { return !Caption.isEmpty() && !ExpandText.isEmpty(); }
};

struct TqorVerificationItem : TqorDialogItem {
    bool Verified = false;
};

class TqorCustomDialogForm;

class TqorCustomDialog {
public:
    // `handled` set by the procedure keeps the dialog open.
    using TqorDialogButtonClickProc = std::function<void(TqorDialogButton button, bool &handled)>;

    explicit TqorCustomDialog(QWidget *owner = nullptr) : FOwner(owner) {}
    virtual ~TqorCustomDialog() = default;

    QString Title;
    QList<QPixmap> Images;
    TqorDialogButtons CommonButtons = ButtonSet({TqorDialogButton::cbOK, TqorDialogButton::cbCancel});
    TqorImageDialogItem Header;
    TqorDialogItem Instruction;
    TqorExpandItem Expand;
    TqorVerificationItem Verification;
    TqorImageDialogItem Footer;
    TqorDialogPosition DialogPosition = TqorDialogPosition::poScreenCenter;
    int MaxWidth = 0;   // 0: no limit
    TqorButtonAlignment ButtonAlignment = TqorButtonAlignment::baCenter;
    TqorDialogButton DefaultButton = TqorDialogButton::cbNone;
    std::optional<QFont> LookAndFeel;
    // Stored for the form; the form closes on Esc and does not move on with Enter either way.
    bool EscToClose = true;
    bool EnterToNextControl = true;
    TqorDialogButtonClickProc OnDialogButtonClick;
    TqorVerificationChangingProc OnVerificationChanging;

    bool IsOwnLookAndFeels() const;
    // Builds the form, shows it modally and frees it; the modal result. A procedure's or
    // handler's exception leaves here, after the form is gone.
    int Execute(TqorDialogButtonClickProc buttonClickProc = {});
    // The form while the dialog runs, else none.
    TqorCustomDialogForm *DialogForm() const { return FDialogForm; }
    QWidget *Owner() const { return FOwner; }

    virtual TqorCustomDialogForm *CreateDialogForm(QWidget *parent);
    // Called with every part built; the part's widget.
    virtual void CustomizeItem(QWidget *) {}
    // Whether the check box may take the new state.
    virtual bool DoVerificationChanging(bool checked);

private:
    friend class TqorCustomDialogForm;
    bool DoButtonClick(TqorDialogButton button);

    QPointer<QWidget> FOwner;
    TqorCustomDialogForm *FDialogForm = nullptr;
    TqorDialogButtonClickProc FButtonClickProc;
};

class TqorCustomDialogForm : public QDialog {
    Q_OBJECT
public:
    TqorCustomDialogForm(TqorCustomDialog &dialog, QWidget *parent);

    TqorCustomDialog &Dialog() const { return FDialog; }
    QWidget *LayoutControl() const { return FLayoutControl; }
    QVBoxLayout *RootGroup() const { return FRootGroup; }
    bool EscToClose = true;
    bool EnableSystemWideZoom = true;

    void BuildDialog();
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool expanded);
    // The widest measured text (header, instruction, footer) with its indent.
    int CalculatedWidth() const { return FCalculatedWidth; }

    // An exception of a click handler or the verification procedure, kept until the form is
    // closed: none may pass the event loop.
    std::exception_ptr Failure;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

    virtual void AfterInstruction() {}
    virtual QLabel *AddLabel(const QString &name, const QString &text, const std::optional<QFont> &font);
    virtual QWidget *AddImageLabel(const QString &name, const TqorImageDialogItem &item, const std::optional<QFont> &font);
    virtual void AddExpandButton(QHBoxLayout *row);
    virtual QPushButton *AddButton(QHBoxLayout *row, TqorDialogButton button);
    virtual void AddVerification();
    virtual void AddFooter();

private:
    QPixmap ImageOf(const TqorImageDialogItem &item) const;
    int TextWidth(const QString &text, const QFont &font) const;
    void Guarded(const std::function<void()> &action);

    TqorCustomDialog &FDialog;
    QWidget *FLayoutControl = nullptr;
    QVBoxLayout *FRootGroup = nullptr;
    bool FExpanded = false;
    QFrame *FExpandGroup = nullptr;
    QToolButton *FExpandButton = nullptr;
    QCheckBox *FVerification = nullptr;
    QList<QLabel *> FLabels;
    int FCalculatedWidth = 0;
    int FHeaderIndent = 0;
    QPushButton *FFocused = nullptr;
};

} // namespace brenvik
