/*
 * A fluent builder fills a TqorMessageRequest. Show or Ask hands a copy of it, with a default
 * title, to one process-wide presenter; without a presenter the first offered button's result is
 * returned, so nothing blocks. TqorScriptedMessages installs itself as that presenter for its
 * lifetime, records each request and replays scripted answers, checkbox clicks and file names.
 * Verified travels in and out through the request, so a presenter's click reaches the caller's
 * flag.
 */
#include "brenvik/qor/qor_messagebox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace brenvik {

namespace {

// Null means Show answers by itself. SetMessagePresenter replaces the value without keeping the
// old one.
IqorMessagePresenter *GPresenter = nullptr;

struct ButtonInfo {
    const char *Caption;
    int Result;
};

const ButtonInfo &Info(TqorDialogButton b)
{
    // Indexed by the numeric value of TqorDialogButton, so entries must follow its order; index 0
    // is an empty entry.
    static const ButtonInfo table[] = {
        {"", 0},          {"Ok", 1},         {"Mind", 12},   {"Igen", 6},   {"Igen mindre", 14},
        {"Nem", 7},       {"Nem mindenre", 13}, {"Mégsem", 2}, {"Megszakít", 3}, {"Újra", 4},
        {"Figyelmen kívűl hagy", 5}, {"Bezár", 8}, {"Segít", 9},
    };
    return table[unsigned(b)];
}

} // namespace

QString DialogButtonCaption(TqorDialogButton b) { return QString::fromUtf8(Info(b).Caption); }

int DialogButtonResult(TqorDialogButton b) { return Info(b).Result; }

QList<TqorDialogButton> TqorMessageRequest::OrderedButtons() const
{
    QList<TqorDialogButton> out;
    // Walks the button values from cbOK to cbHelp, so the order is the enum's, not the order in
    // which the set was given.
    for (unsigned b = unsigned(TqorDialogButton::cbOK); b <= unsigned(TqorDialogButton::cbHelp); ++b)
        if (HasButton(Buttons, TqorDialogButton(b)))
            out << TqorDialogButton(b);
    return out;
}

bool TqorMessageRequest::ClickVerification(bool checked)
{
    // Clicking to the current state does nothing and returns false, and no handler is called.
    if (checked == Verified)
        return false;
    bool accept = true;
    // The handler may clear accept to veto the change; Verified then keeps its value and false is
    // returned.
    if (VerificationChanging)
        VerificationChanging(checked, accept);
    if (accept)
        Verified = checked;
    return accept;
}

void SetMessagePresenter(IqorMessagePresenter *presenter) { GPresenter = presenter; }

IqorMessagePresenter *MessagePresenter() { return GPresenter; }

IqorMessageBox &IqorMessageBox::Header(const QString &text, TqorMessageType type)
{
    FRequest.Text = text;
    FRequest.Type = type;
    return *this;
}

IqorMessageBox &IqorMessageBox::Title(const QString &text)
{
    FRequest.Title = text;
    return *this;
}

IqorMessageBox &IqorMessageBox::Instruction(const QString &text)
{
    FRequest.Instruction = text;
    return *this;
}

IqorMessageBox &IqorMessageBox::Expand(const QString &caption, const QString &text)
{
    FRequest.ExpandCaption = caption;
    FRequest.ExpandedText = text;
    return *this;
}

IqorMessageBox &IqorMessageBox::Verification(const QString &caption, TqorVerificationChangingProc proc)
{
    FRequest.VerificationCaption = caption;
    FRequest.VerificationChanging = std::move(proc);
    return *this;
}

IqorMessageBox &IqorMessageBox::Footer(const QString &text, TqorMessageType type)
{
    FRequest.Footer = text;
    FRequest.FooterType = type;
    return *this;
}

IqorMessageBox &IqorMessageBox::Position(TqorDialogPosition position)
{
    FRequest.Position = position;
    return *this;
}

IqorMessageBox &IqorMessageBox::MaxWidth(int width)
{
    // Negative widths become 0.
    FRequest.MaxWidth = std::max(0, width);
    return *this;
}

IqorMessageBox &IqorMessageBox::ButtonAlignment(TqorButtonAlignment alignment)
{
    FRequest.ButtonAlignment = alignment;
    return *this;
}

IqorMessageBox &IqorMessageBox::Buttons(TqorDialogButtons buttons, TqorDialogButton defaultButton)
{
    FRequest.Buttons = buttons;
    FRequest.DefaultButton = defaultButton;
    return *this;
}

TqorMessageRequest IqorMessageBox::Request() const
{
    // An explicit title is kept; otherwise the title follows the message type.
    TqorMessageRequest r = FRequest;
    if (!r.Title.isEmpty())
        return r;
    switch (r.Type) {
    case TqorMessageType::mtWarning: r.Title = QStringLiteral("Figyelem"); break;
    case TqorMessageType::mtError: r.Title = QStringLiteral("Hiba"); break;
    case TqorMessageType::mtInformation: r.Title = QStringLiteral("Információ"); break;
    case TqorMessageType::mtConfirmation: r.Title = QStringLiteral("Megerősítés"); break;
    case TqorMessageType::mtCustom:
        // Falls back to the executable's name without its last suffix, so "report.tar.gz" gives
        // "report.tar".
        r.Title = QCoreApplication::applicationName();
        if (r.Title.isEmpty())
            r.Title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        break;
    }
    return r;
}

int IqorMessageBox::Show(const QString &text, TqorMessageType type)
{
    // Callers that don't care about the checkbox get a throwaway flag.
    bool verified = false;
    return Show(text, verified, type);
}

int IqorMessageBox::Show(const QString &text, bool &verified, TqorMessageType type)
{
    // Text and type are stored in the builder, so they carry over to later calls. Passing mtCustom
    // keeps the type set by Header.
    FRequest.Text = text;
    if (type != TqorMessageType::mtCustom)
        FRequest.Type = type;
    // The presenter gets a copy with the default title; FRequest itself keeps its Title empty.
    TqorMessageRequest r = Request();
    r.Verified = verified;
    int result = 0;
    if (GPresenter) {
        result = GPresenter->Present(r);
    } else {
        const auto buttons = r.OrderedButtons();
        // With no presenter, the first button in enum order decides: Yes and No give Yes's result,
        // and no buttons give 0.
        result = buttons.isEmpty() ? 0 : DialogButtonResult(buttons.first());
    }
    // Copied back so that a click made by the presenter reaches the caller.
    verified = r.Verified;
    return result;
}

int IqorMessageBox::Ask(const QString &text)
{
    bool verified = false;
    return Ask(text, verified);
}

int IqorMessageBox::Ask(const QString &text, bool &verified)
{
    // Ask overwrites any type, buttons and default button set earlier on the builder.
    FRequest.Type = TqorMessageType::mtConfirmation;
    FRequest.Buttons = ButtonSet({TqorDialogButton::cbYes, TqorDialogButton::cbNo});
    FRequest.DefaultButton = TqorDialogButton::cbYes;
    return Show(text, verified, TqorMessageType::mtConfirmation);
}

std::unique_ptr<IqorMessageBox> CreateMessageBox() { return std::make_unique<IqorMessageBox>(); }

// The constructor saves the current presenter and installs itself, and the destructor restores it,
// so nested instances must end in reverse order.
TqorScriptedMessages::TqorScriptedMessages() : FPrevious(MessagePresenter()) { SetMessagePresenter(this); }

TqorScriptedMessages::~TqorScriptedMessages() { SetMessagePresenter(FPrevious); }

int TqorScriptedMessages::Present(TqorMessageRequest &request)
{
    // Recorded before any change, so Asked holds each request as it arrived.
    Asked << request;
    // A scripted check goes through ClickVerification, so the request's VerificationChanging can
    // still veto it.
    if (request.HasVerification() && !Checks.isEmpty())
        request.ClickVerification(Checks.takeFirst());
    // Scripted answers are used in order; once they run out, the same first-button fallback as
    // Show applies.
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    const auto buttons = request.OrderedButtons();
    return buttons.isEmpty() ? 0 : DialogButtonResult(buttons.first());
}

} // namespace brenvik

namespace brenvik {

QString TqorScriptedMessages::AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter)
{
    // Records the three arguments joined by '|', so a test compares one string per question.
    SaveQuestions << title + QLatin1Char('|') + defaultName + QLatin1Char('|') + filter;
    return SaveNames.isEmpty() ? QString() : SaveNames.takeFirst();
}

QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter)
{
    // Without a presenter no name is chosen and an empty string is returned.
    return GPresenter ? GPresenter->AskSaveFileName(title, defaultName, filter) : QString();
}

} // namespace brenvik
