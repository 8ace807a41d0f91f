#pragma once
// The error report window "Hibajelentés": the notice, the report text to view, print, mail or
// save. The report itself is built by the exception handler.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vb {

class TjcxExceptionHandler;

class Tfrm_JCXEXCEPTIONS : public QDialog {
    Q_OBJECT
public:
    // `mailReport` sends the unwrapped report when e-mail is configured; when it is empty the
    // "Email" button offers to save the report as a file instead.
    Tfrm_JCXEXCEPTIONS(const TjcxExceptionHandler &handler, std::function<bool(const QString &)> mailReport,
                       QWidget *parent = nullptr);

private:
    void showText();
    void mail();
    void print();

    QString wrapped_;
    QString plain_;
    std::function<bool(const QString &)> mailReport_;
    QPlainTextEdit *mem_REPORT;
    QPushButton *btn_MEGTEKINT;
};

// Installs the report window and the plain message box as the handler's ways to the user.
void InstallExceptionHandlerWindows(TjcxExceptionHandler &handler, std::function<bool(const QString &)> mailReport = {});

} // namespace vb
