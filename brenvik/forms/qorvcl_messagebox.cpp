/*
 * Shows a TqorMessageRequest as a TqorCustomDialog. Present copies each field of the request onto
 * the dialog, runs it modally, and returns the dialog's result. It also copies the final check-box
 * state back into the request. Both methods parent their dialog to FParent, or else to the window
 * that is active when they are called. AskSaveFileName uses Qt's standard save-file dialog.
 */
#include "brenvik/forms/qorvcl_messagebox.h"

#include "brenvik/forms/qorvcl_dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace brenvik {

int TqorQtMessagePresenter::Present(TqorMessageRequest &request)
{
    TqorCustomDialog dialog(FParent ? FParent : QApplication::activeWindow());
    dialog.Title = request.Title;
    dialog.CommonButtons = request.Buttons;
    dialog.Header.Caption = request.Text;
    dialog.Header.CommonImage = CommonImageOf(request.Type);
    dialog.Instruction.Caption = request.Instruction;
    dialog.Expand.Caption = request.ExpandCaption;
    dialog.Expand.ExpandText = request.ExpandedText;
    dialog.Verification.Caption = request.VerificationCaption;
    // The procedure is set only when one was given, so an empty request does not replace what the
    // dialog already holds.
    if (request.VerificationChanging)
        dialog.OnVerificationChanging = request.VerificationChanging;
    dialog.Footer.Caption = request.Footer;
    dialog.Footer.CommonImage = CommonImageOf(request.FooterType);
    dialog.DialogPosition = request.Position;
    dialog.MaxWidth = request.MaxWidth;
    dialog.ButtonAlignment = request.ButtonAlignment;
    dialog.DefaultButton = request.DefaultButton;
    // The state handed in is set before Execute so that the box opens with it. It is copied back
    // afterwards, so the caller sees the state at closing time.
    dialog.Verification.Verified = request.Verified;
    const int result = dialog.Execute();
    request.Verified = dialog.Verification.Verified;
    return result;
}

// Qt's getSaveFileName returns an empty string when the user cancels.
QString TqorQtMessagePresenter::AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter)
{
    // The dialog asks before an existing file is overwritten.
    return QFileDialog::getSaveFileName(FParent ? FParent : QApplication::activeWindow(), title, defaultName, filter);
}

} // namespace brenvik
