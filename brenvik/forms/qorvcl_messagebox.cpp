#include "brenvik/forms/qorvcl_messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace brenvik {

int TqorQtMessagePresenter::Present(const TqorMessageRequest &request)
{
    QMessageBox box(FParent ? FParent : QApplication::activeWindow());
    box.setWindowTitle(request.Title);
    box.setText(request.Text);
    if (!request.Instruction.isEmpty())
        box.setInformativeText(request.Instruction);
    if (!request.Footer.isEmpty())
        box.setDetailedText(request.Footer);
    switch (request.Type) {
    case TqorMessageType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TqorMessageType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TqorMessageType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TqorMessageType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TqorMessageType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    QPushButton *focused = nullptr;
    for (TqorDialogButton b : request.OrderedButtons()) {
        QPushButton *button = box.addButton(DialogButtonCaption(b), QMessageBox::ActionRole);
        button->setProperty("modalResult", DialogButtonResult(b));
        if (!focused && (request.DefaultButton == TqorDialogButton::cbNone || request.DefaultButton == b))
            focused = button;
    }
    if (focused)
        box.setDefaultButton(focused);
    box.exec();
    // Esc without a cancel button closes with "Close".
    const QAbstractButton *clicked = box.clickedButton();
    return clicked ? clicked->property("modalResult").toInt() : mrClose;
}

QString TqorQtMessagePresenter::AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter)
{
    // The dialog asks before an existing file is overwritten.
    return QFileDialog::getSaveFileName(FParent ? FParent : QApplication::activeWindow(), title, defaultName, filter);
}

} // namespace brenvik
