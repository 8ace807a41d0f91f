#pragma once
// Every message and Yes/No question of brenvik goes through here: a message box is configured,
// then shown; what it looks like is the business of the installed presenter. The program
// installs the Qt one, tests a scripted one that answers from a queue and records what was asked.

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace brenvik {

enum class TqorDialogButton : uint8_t {
    cbNone, cbOK, cbAll, cbYes, cbYesToAll, cbNo, cbNotToAll, cbCancel, cbAbort, cbRetry, cbIgnore, cbClose, cbHelp,
};
Q_DECLARE_FLAGS(TqorDialogButtons, TqorDialogButton)

inline TqorDialogButtons ButtonSet(std::initializer_list<TqorDialogButton> buttons)
{
    TqorDialogButtons set;
    for (TqorDialogButton b : buttons)
        set |= TqorDialogButton(1u << unsigned(b));
    return set;
}
inline bool HasButton(TqorDialogButtons set, TqorDialogButton b) { return set.testAnyFlags(ButtonSet({b})); }

// Caption and modal result of a button (cbOK "Ok" 1, cbYes "Igen" 6, cbNo "Nem" 7, cbClose 8 ...).
QString DialogButtonCaption(TqorDialogButton b);
int DialogButtonResult(TqorDialogButton b);
inline constexpr int mrYes = 6;
inline constexpr int mrClose = 8;

enum class TqorMessageType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TqorMessageRequest {
    QString Title;
    QString Text;
    TqorMessageType Type = TqorMessageType::mtCustom;
    QString Instruction;
    QString Footer;
    TqorDialogButtons Buttons;
    TqorDialogButton DefaultButton = TqorDialogButton::cbNone;
    // The buttons in the order they are shown, whatever order the set was given in.
    QList<TqorDialogButton> OrderedButtons() const;
};

class IqorMessagePresenter {
public:
    virtual ~IqorMessagePresenter() = default;
    // The modal result of the button pressed (mrClose when the box was closed with Esc).
    virtual int Present(const TqorMessageRequest &request) = 0;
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
    IqorMessageBox &Footer(const QString &text);
    IqorMessageBox &Buttons(TqorDialogButtons buttons, TqorDialogButton defaultButton = TqorDialogButton::cbNone);

    // A type other than custom replaces the box's type.
    int Show(const QString &text, TqorMessageType type = TqorMessageType::mtCustom);
    // Yes/No, Yes by default; true only for Yes.
    bool Confirm(const QString &text) { return Ask(text) == mrYes; }
    int Ask(const QString &text);
    int Information(const QString &text) { return Show(text, TqorMessageType::mtInformation); }
    int Warning(const QString &text) { return Show(text, TqorMessageType::mtWarning); }
    int Error(const QString &text) { return Show(text, TqorMessageType::mtError); }

    // The request as it is shown: an empty title becomes the type's title ("Figyelem", "Hiba",
    // "Információ", "Megerősítés"), or for a plain message the application's name.
    TqorMessageRequest Request() const;

private:
    TqorMessageRequest FRequest{QString(), QString(), TqorMessageType::mtCustom, QString(), QString(),
                                ButtonSet({TqorDialogButton::cbOK}), TqorDialogButton::cbNone};
};

std::unique_ptr<IqorMessageBox> CreateMessageBox();
// Through the installed presenter; empty (cancelled) when none is installed.
QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter);

// For tests: answers from a queue (the first button of the box when the queue is empty) and
// keeps every request. Installs itself while it lives.
class TqorScriptedMessages : public IqorMessagePresenter {
public:
    TqorScriptedMessages();
    ~TqorScriptedMessages() override;
    int Present(const TqorMessageRequest &request) override;
    QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter) override;
    QList<int> Answers;
    QStringList SaveNames;          // answers of the save dialog; empty: cancelled
    QStringList SaveQuestions;      // "title|default name|filter"
    QList<TqorMessageRequest> Asked;

private:
    IqorMessagePresenter *FPrevious;
};

} // namespace brenvik
