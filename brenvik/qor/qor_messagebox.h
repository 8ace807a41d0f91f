#pragma once
// Every message and Yes/No question of brenvik goes through here: a message box is configured,
// then shown; what it looks like is the business of the installed presenter. The program
// installs the Qt one, tests a scripted one that answers from a queue and records what was asked.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace brenvik {

enum class TqorDialogButton : uint8_t {
    cbNone, cbOK, cbAll, cbYes, cbYesToAll, cbNo, cbNotToAll, cbCancel, cbAbort, cbRetry, cbIgnore, cbClose, cbHelp,
};
// A bit set by ordinal (bit n for the button of ordinal n), 16 bits wide: the bits of the
// later buttons do not fit the one-byte enumeration, so they are built on the integer.
Q_DECLARE_FLAGS(TqorDialogButtons, TqorDialogButton)

inline TqorDialogButtons ButtonSet(std::initializer_list<TqorDialogButton> buttons)
{
    TqorDialogButtons::Int bits = 0;
    for (TqorDialogButton b : buttons)
        bits |= TqorDialogButtons::Int(1u << unsigned(b));
    return TqorDialogButtons::fromInt(bits);
}
inline bool HasButton(TqorDialogButtons set, TqorDialogButton b) { return (set.toInt() >> unsigned(b)) & 1u; }

// Caption and modal result of a button (cbOK "Ok" 1, cbYes "Igen" 6, cbNo "Nem" 7, cbClose 8 ...).
QString DialogButtonCaption(TqorDialogButton b);
int DialogButtonResult(TqorDialogButton b);
inline constexpr int mrYes = 6;
inline constexpr int mrClose = 8;

enum class TqorMessageType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TqorDialogCommonImage { ciWarning, ciError, ciInformation, ciConfirmation, ciNone };
// The message types map to the images one to one, a plain message to none.
inline TqorDialogCommonImage CommonImageOf(TqorMessageType type) { return TqorDialogCommonImage(int(type)); }

enum class TqorDialogPosition { poScreenCenter, poOwnerFormCenter, poMainFormCenter, poDefault };
enum class TqorButtonAlignment { baLeft, baRight, baCenter };

// Asked before the check box takes a new state; clearing `accept` keeps the old one.
using TqorVerificationChangingProc = std::function<void(bool checked, bool &accept)>;

struct TqorMessageRequest {
    QString Title;
    QString Text;
    TqorMessageType Type = TqorMessageType::mtCustom;
    QString Instruction;
    // The expander shows its text when it is opened; it exists only with both caption and text.
    QString ExpandCaption;
    QString ExpandedText;
    // The check box ("do not ask again" and the like) exists when it has a caption; Verified is
    // its state, handed in and read back when the box is closed.
    QString VerificationCaption;
    TqorVerificationChangingProc VerificationChanging;
    bool Verified = false;
    QString Footer;
    TqorMessageType FooterType = TqorMessageType::mtCustom;
    TqorDialogButtons Buttons;
    TqorDialogButton DefaultButton = TqorDialogButton::cbNone;
    TqorDialogPosition Position = TqorDialogPosition::poScreenCenter;
    // Longer texts wrap at this width (pixels); 0: the box grows with its text.
    int MaxWidth = 0;
    TqorButtonAlignment ButtonAlignment = TqorButtonAlignment::baCenter;

    bool HasExpander() const { return !ExpandCaption.isEmpty() && !ExpandedText.isEmpty(); }
    bool HasVerification() const { return !VerificationCaption.isEmpty(); }
    // The buttons in the order they are shown, whatever order the set was given in.
    QList<TqorDialogButton> OrderedButtons() const;
    // The check box changing to `checked` as the user clicks it: the changing procedure may
    // refuse; true when the state changed.
    bool ClickVerification(bool checked);
};

class IqorMessagePresenter {
public:
    virtual ~IqorMessagePresenter() = default;
    // The modal result of the button pressed (mrClose when the box was closed with Esc); the
    // check box's final state is left in request.Verified.
    virtual int Present(TqorMessageRequest &request) = 0;
    // The save dialog: the chosen file, or empty when cancelled. The filter is Qt's
    // ("XML fájlok (*.xml)").
    virtual QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter) = 0;
};

// The presenter the message boxes use; none installed answers every box with its first button.
void SetMessagePresenter(IqorMessagePresenter *presenter);
IqorMessagePresenter *MessagePresenter();

class IqorMessageBox {
public:
    IqorMessageBox &Header(const QString &text, TqorMessageType type);
    IqorMessageBox &Title(const QString &text);
    IqorMessageBox &Instruction(const QString &text);
    IqorMessageBox &Expand(const QString &caption, const QString &text);
    IqorMessageBox &Verification(const QString &caption, TqorVerificationChangingProc proc = {});
    IqorMessageBox &Footer(const QString &text, TqorMessageType type = TqorMessageType::mtCustom);
    IqorMessageBox &Buttons(TqorDialogButtons buttons, TqorDialogButton defaultButton = TqorDialogButton::cbNone);
    IqorMessageBox &Position(TqorDialogPosition position);
    IqorMessageBox &MaxWidth(int width);
    IqorMessageBox &ButtonAlignment(TqorButtonAlignment alignment);

    // A type other than custom replaces the box's type.
    int Show(const QString &text, TqorMessageType type = TqorMessageType::mtCustom);
    // The same with the check box's state handed in and read back.
    int Show(const QString &text, bool &verified, TqorMessageType type = TqorMessageType::mtCustom);
    // Yes/No, Yes by default; true only for Yes.
    bool Confirm(const QString &text) { return Ask(text) == mrYes; }
    bool Confirm(const QString &text, bool &verified) { return Ask(text, verified) == mrYes; }
    int Ask(const QString &text);
    int Ask(const QString &text, bool &verified);
    int Information(const QString &text) { return Show(text, TqorMessageType::mtInformation); }
    int Information(const QString &text, bool &verified) { return Show(text, verified, TqorMessageType::mtInformation); }
    int Warning(const QString &text) { return Show(text, TqorMessageType::mtWarning); }
    int Warning(const QString &text, bool &verified) { return Show(text, verified, TqorMessageType::mtWarning); }
    int Error(const QString &text) { return Show(text, TqorMessageType::mtError); }
    int Error(const QString &text, bool &verified) { return Show(text, verified, TqorMessageType::mtError); }

    // The request as it is shown: an empty title becomes the type's title ("Figyelem", "Hiba",
    // "Információ", "Megerősítés"), or for a plain message the application's name.
    TqorMessageRequest Request() const;

private:
    TqorMessageRequest FRequest = [] {
        TqorMessageRequest r;
        r.Buttons = ButtonSet({TqorDialogButton::cbOK});
        return r;
    }();
};

std::unique_ptr<IqorMessageBox> CreateMessageBox();
// Through the installed presenter; empty (cancelled) when none is installed.
QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter);

// For tests: answers from a queue (the first button of the box when the queue is empty) and
// keeps every request as it was shown. A box with a check box takes the next entry of Checks
// as the state the user clicks it to (through the changing procedure, which may refuse);
// with Checks empty the box is left as it came. Installs itself while it lives.
class TqorScriptedMessages : public IqorMessagePresenter {
public:
    TqorScriptedMessages();
    ~TqorScriptedMessages() override;
    int Present(TqorMessageRequest &request) override;
    QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter) override;
    QList<int> Answers;
    QList<bool> Checks;
    QStringList SaveNames;          // answers of the save dialog; empty: cancelled
    QStringList SaveQuestions;      // "title|default name|filter"
    QList<TqorMessageRequest> Asked;

private:
    IqorMessagePresenter *FPrevious;
};

} // namespace brenvik
