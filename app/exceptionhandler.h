#pragma once
// The one place where every exception that no code caught ends. Refusals meant for the user are
// shown as plain messages; everything else becomes an error report ("Hibajelentés") with the
// message, the place of the throw and a block about the moment, the program and the machine,
// appended to the error log.
//
// The handler itself has no widgets: the program installs the functions that show a plain
// message and the report dialog, tests install recording ones.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

namespace vb {

class TjcxExceptionHandler {
public:
    // Class names in upper case, without namespace, shown as plain messages.
    QStringList PlainExceptionClasses;
    QString LogFileName = QStringLiteral("error.log");
    bool LogToFile = false;
    // "name=value" lines the program adds: the program version, one line per connected database.
    QStringList ExtendedInfo;
    // The lines collected for the current error.
    QStringList Information;

    // Asked first for every exception; true when it handled it.
    std::function<bool(TjcxExceptionHandler &, const std::exception_ptr &)> OnFilterException;
    // How a plain message and the report reach the user.
    std::function<void(const QString &message)> ShowPlainMessage;
    std::function<void(TjcxExceptionHandler &)> ShowReportDialog;
    // The clock of the report's date line.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void HandleException(QObject *sender, const std::exception_ptr &error);
    void ShowErrorReport(QObject *sender, const QString &message, uintptr_t address, const QString &className);
    // The report; the dialog and the print use the wrapped form, the log and the mail the other.
    QString BuildReport(bool wrapped) const;
    void WriteLog() const;

    const QString &Message() const { return message_; }
    QString GetLocation() const { return location_; }

    void SetExtendedInfo(const QString &name, const QString &value);
    void RemoveExtendedInfo(const QString &name);

    // The class name the handler compares: demangled, without namespaces.
    static QString ClassNameOf(const std::exception_ptr &error);
    static QString MessageOf(const std::exception_ptr &error);
    // The text a plain message box shows: a full stop is added after a letter or a digit.
    static QString PlainMessageText(const QString &message);

private:
    QString message_;
    QString location_;
};

// The program's one handler.
TjcxExceptionHandler &ExceptionHandler();

QString FormatByteSize(uint64_t count);
QString WrapText(const QString &text, int width);

// Beside the program when that folder is writable, else in the user's state folder.
QString DefaultLogFileName(const QString &programFile);

// Machine facts of the report.
QString GetWindowsVersion();
QString GetLoginUserName();
QString GetComputerNameText();
QString GetWindowsLanguage();

} // namespace vb
