/*
 * Routes each UiServices request to a Qt widget. Notices and questions become message boxes, and
 * the input methods hand over to the program's own prompt functions. File and folder choices go to
 * QFileDialog, and progress gets a ProgressWindow. Every dialog built here is parented to the
 * window that is active when it opens. A cancelled file dialog comes back to the caller as nullopt
 * instead of an empty path.
 */
#include "ui/qtuiservices.h"

#include "ui/inputprompts.h"
#include "ui/progressbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vb {

namespace {
// QApplication::activeWindow() is null when none of the program's windows has focus, and the
// dialog then opens without a parent.
QWidget *owner() { return QApplication::activeWindow(); }

// QFileDialog returns an empty string when the user cancels, so an empty path is the only value
// turned into nullopt here.
std::optional<QString> chosen(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

void QtUiServices::information(const QString &text, const QString &caption)
{
    QMessageBox::information(owner(), caption, text);
}

void QtUiServices::warning(const QString &text, const QString &caption)
{
    QMessageBox::warning(owner(), caption, text);
}

void QtUiServices::error(const QString &text, const QString &caption)
{
    QMessageBox::critical(owner(), caption, text);
}

bool QtUiServices::question(const QString &text, const QString &caption)
{
    // Builds a local box instead of calling the static helper, so the buttons can be relabelled
    // before exec(). They keep their standard-button identity, so exec() still returns
    // QMessageBox::Yes for the relabelled button.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Igen"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nem"));
    // Enter picks Yes; any other way of closing the box, such as No or Escape, makes the method
    // return false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// The input methods pass their reference arguments straight to the prompt functions, so those
// functions alone decide what is written back and what the bool result means.
bool QtUiServices::inputText(const QString &caption, const QString &prompt, QString &value)
{
    return InputText(caption, prompt, value);
}

bool QtUiServices::inputMonth(int &month, int firstMonth, int lastMonth)
{
    return InputMonth(month, firstMonth, lastMonth);
}

bool QtUiServices::inputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth)
{
    return InputMonthRange(caption, info, firstMonth, lastMonth);
}

bool QtUiServices::inputQuarter(int &quarter) { return InputQuarter(quarter); }

bool QtUiServices::inputDate(QDate &date, const QString &prompt) { return InputDate(date, prompt); }

bool QtUiServices::inputDateRange(QDate &from, QDate &to) { return InputDateRange(from, to); }

bool QtUiServices::inputTime(const QString &caption, const QString &prompt, int &hour, int &minute)
{
    return InputTime(caption, prompt, hour, minute);
}

std::optional<QString> QtUiServices::chooseOpenFile(const QString &caption, const QString &folder, const QString &filter)
{
    return chosen(QFileDialog::getOpenFileName(owner(), caption, folder, filter));
}

std::optional<QString> QtUiServices::chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter)
{
    return chosen(QFileDialog::getSaveFileName(owner(), caption, suggested, filter));
}

std::optional<QString> QtUiServices::chooseFolder(const QString &caption, const QString &folder)
{
    return chosen(QFileDialog::getExistingDirectory(owner(), caption, folder));
}

// Ownership of the window passes to the caller; the test checks that the result is a
// ProgressWindow titled with caption.
std::unique_ptr<Progress> QtUiServices::beginProgress(const QString &caption, int steps)
{
    return std::make_unique<ProgressWindow>(caption, steps);
}

} // namespace vb
