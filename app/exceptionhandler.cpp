/*
 * Routes each uncaught exception either to a plain message or to a full error report.
 * HandleException clears the last location and offers the exception to OnFilterException. It then
 * checks the upper-cased, namespace-free class name against PlainExceptionClasses. Other
 * exceptions take the site from LastThrowSite and go to ShowErrorReport, which fills Information,
 * appends the unwrapped report to the log when enabled and calls the installed dialog. message_
 * and location_ remain after the call so that the dialog can read them through BuildReport,
 * Message and GetLocation.
 */
#include "app/exceptionhandler.h"

#include "app/throwtrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <cxxabi.h>
#include <memory>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <typeinfo>
#include <unistd.h>

namespace vb {

namespace {

QString demangle(const char *name)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, freed by the unique_ptr; when demangling fails,
    // the raw name is used.
    std::unique_ptr<char, void (*)(void *)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && d ? d.get() : name);
}

const std::type_info *currentType(const std::exception_ptr &error)
{
    // The type of the exception an exception_ptr holds is only reachable by rethrowing it.
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return abi::__cxa_current_exception_type();
    }
}

QString senderChain(QObject *sender)
{
    if (!sender)
        return QStringLiteral("None");
    QStringList parts;
    // Walks up the parent chain, e.g. a button "ok" inside a dialog "main" gives
    // "QPushButton(ok)->QDialog(main)".
    for (QObject *o = sender; o; o = o->parent())
        parts << QStringLiteral("%1(%2)").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
    return parts.join(QStringLiteral("->"));
}

QString locationText(const ThrowSite &site)
{
    // The address is shown in upper-case hex, zero-padded to at least 8 digits: 0x4a2f gives
    // "[00004A2F]".
    QString text = u'[' + QStringLiteral("%1").arg(qulonglong(site.address), 8, 16, QChar(u'0')).toUpper() + u']';
    if (!site.file.isEmpty())
        text += u' ' + QFileInfo(site.file).completeBaseName();
    if (!site.function.isEmpty())
        text += (site.file.isEmpty() ? QStringLiteral(" ") : QStringLiteral(".")) + site.function;
    if (site.line > 0)
        text += QStringLiteral(" (line %1)").arg(site.line);
    return text;
}

} // namespace

TjcxExceptionHandler &ExceptionHandler()
{
    static TjcxExceptionHandler handler;
    return handler;
}

QString TjcxExceptionHandler::ClassNameOf(const std::exception_ptr &error)
{
    const std::type_info *t = currentType(error);
    if (!t)
        return QStringLiteral("Unknown");
    QString name = demangle(t->name());
    // Namespaces are cut only before the first '<', so template arguments keep theirs:
    // "vb::Holder<vb::Item>" gives "Holder<vb::Item>", and "vb::LibraryLoadError" gives
    // "LibraryLoadError".
    const qsizetype template_ = name.indexOf(u'<');
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"), template_ < 0 ? -1 : template_);
    return colon >= 0 ? name.mid(colon + 2) : name;
}

QString TjcxExceptionHandler::MessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Exceptions not derived from std::exception have no what(), so they get this fixed text.
        return QStringLiteral("Ismeretlen hiba.");
    }
}

QString TjcxExceptionHandler::PlainMessageText(const QString &message)
{
    // Compares code units, so any last character above '.' gets a full stop: "Nincs adat" becomes
    // "Nincs adat.", while a text ending in '.', '!' or ')' is left as it is.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void TjcxExceptionHandler::HandleException(QObject *sender, const std::exception_ptr &error)
{
    // Cleared first so that a report never carries an earlier exception's location; filtered and
    // plain exceptions leave it empty.
    location_.clear();
    if (OnFilterException && OnFilterException(*this, error))
        return;
    const QString className = ClassNameOf(error);
    // PlainExceptionClasses holds upper-case names, so the comparison is done in upper case.
    if (PlainExceptionClasses.contains(className.toUpper())) {
        if (ShowPlainMessage)
            ShowPlainMessage(PlainMessageText(MessageOf(error)));
        return;
    }
    const ThrowSite site = LastThrowSite();
    location_ = locationText(site);
    ShowErrorReport(sender, MessageOf(error), site.address, className);
}

void TjcxExceptionHandler::ShowErrorReport(QObject *sender, const QString &message, uintptr_t address,
                                           const QString &className)
{
    message_ = message;
    if (location_.isEmpty())
        location_ = u'[' + QStringLiteral("%1").arg(qulonglong(address), 8, 16, QChar(u'0')).toUpper() + u']';
    const QLocale hu(QLocale::Hungarian, QLocale::Hungary);
    // Without a QCoreApplication, the program's own path is read through /proc/self/exe.
    const QString programFile = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QStorageInfo disk(QFileInfo(programFile).absolutePath());
    struct sysinfo mem {};
    // sysinfo reports memory in units of mem_unit bytes, hence the multiplication below.
    sysinfo(&mem);
    // Information is replaced for each report, while ExtendedInfo carries over between reports.
    Information = {
        QStringLiteral("Date=") + hu.toString(Now(), QStringLiteral("yyyy MMMM dd (dddd) hh:mm:ss")),
        QStringLiteral("ErrorClass=") + className,
        QStringLiteral("Object=") + senderChain(sender),
        QStringLiteral("Address=$") + QString::number(qulonglong(address), 16).toUpper(),
        QStringLiteral("Application=") + programFile,
        QStringLiteral("User name=") + GetLoginUserName(),
        QStringLiteral("Windows version=") + GetWindowsVersion(),
        QStringLiteral("Windows language=") + GetWindowsLanguage(),
        QStringLiteral("Computer name=") + GetComputerNameText(),
        QStringLiteral("Disk free/total=") + FormatByteSize(uint64_t(disk.bytesAvailable())) + u'/' +
            FormatByteSize(uint64_t(disk.bytesTotal())),
        QStringLiteral("Memory free/total=") + FormatByteSize(uint64_t(mem.freeram) * mem.mem_unit) + u'/' +
            FormatByteSize(uint64_t(mem.totalram) * mem.mem_unit),
    };
    // The log entry is written before the dialog is shown.
    if (LogToFile)
        WriteLog();
    if (ShowReportDialog)
        ShowReportDialog(*this);
}

QString TjcxExceptionHandler::BuildReport(bool wrapped) const
{
    // n is the widest name and v the widest value across both lists; for "User name=root" and
    // "Address=$1F", n=9 and v=4, so width=15, which allows for ": ".
    int n = 0, v = 0;
    auto measure = [&](const QStringList &lines) {
        for (const QString &l : lines) {
            const qsizetype eq = l.indexOf(u'=');
            n = qMax(n, int(eq < 0 ? l.size() : eq));
            v = qMax(v, int(eq < 0 ? 0 : l.size() - eq - 1));
        }
    };
    measure(Information);
    measure(ExtendedInfo);
    const int width = n + v + 2;
    const QString crlf = QStringLiteral("\r\n");
    // Pads the title with '-' up to width and cuts anything longer: with width 15, "--Message"
    // gets 6 dashes.
    auto head = [&](const QString &title) { return (title + QString(qMax(0, width - int(title.size())), u'-')).left(width) + crlf; };
    auto block = [&](const QStringList &lines) {
        QString out;
        for (const QString &l : lines) {
            const qsizetype eq = l.indexOf(u'=');
            const QString name = eq < 0 ? l : l.left(eq);
            const QString value = eq < 0 ? QString() : l.mid(eq + 1);
            // Names are padded to n so that every colon lines up in one column.
            out += name.leftJustified(n, u' ') + QStringLiteral(": ") + value + crlf;
        }
        return out;
    };
    QString report = head(QStringLiteral("--Message"));
    report += (wrapped ? WrapText(message_, width) : message_) + crlf;
    report += head(QStringLiteral("--Program Information"));
    report += location_ + crlf;
    report += head(QStringLiteral("--Information"));
    report += block(Information);
    if (!ExtendedInfo.isEmpty()) {
        report += head(QStringLiteral("--Extended information"));
        report += block(ExtendedInfo);
    }
    return report;
}

void TjcxExceptionHandler::WriteLog() const
{
    QFile f(LogFileName);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        return; // the report itself is still shown
    QByteArray bytes;
    // A non-empty log gets a CRLF before the new report, which separates it from the previous
    // entry.
    if (f.size() > 0)
        bytes += "\r\n";
    bytes += BuildReport(false).toUtf8();
    f.write(bytes);
}

void TjcxExceptionHandler::SetExtendedInfo(const QString &name, const QString &value)
{
    // Removing first keeps one line per name, so setting a name again replaces its line and moves
    // it to the end.
    RemoveExtendedInfo(name);
    ExtendedInfo << name + u'=' + value;
}

void TjcxExceptionHandler::RemoveExtendedInfo(const QString &name)
{
    for (qsizetype i = 0; i < ExtendedInfo.size(); ++i)
        if (ExtendedInfo[i].section(u'=', 0, 0) == name) {
            ExtendedInfo.removeAt(i);
            return;
        }
}

QString FormatByteSize(uint64_t count)
{
    static const char *units[] = {"Bytes", "KB", "MB", "GB"};
    int unit = 0;
    // Divides by 1024 while at least 1024 remains, up to GB, truncating: 1536 gives "1 KB", and 3
    // TiB gives "3072 GB".
    while (unit < 3 && count / 1024 > 0) {
        count /= 1024;
        ++unit;
    }
    return QString::number(count) + u' ' + QLatin1String(units[unit]);
}

QString WrapText(const QString &text, int width)
{
    // Text that fits is returned untouched, including any line breaks it holds.
    if (text.size() <= width)
        return text;
    QString out;
    int column = 0;
    qsizetype lastBlank = -1; // position in `out` of the last blank of the current line
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An existing CRLF starts a new line, so the column count and the last blank are reset.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += QStringLiteral("\r\n");
            ++i;
            column = 0;
            lastBlank = -1;
            continue;
        }
        out += c;
        ++column;
        if (c == u' ')
            lastBlank = out.size() - 1;
        // Width 5 with "abc defg": at 'e', column 6, the blank becomes CRLF and column = 7-(3+2) =
        // 2, giving "abc\r\ndefg"; with no blank, "abcde" at width 3 breaks before 'd', giving
        // "abc\r\nde".
        if (column > width) {
            if (lastBlank >= 0) {
                out.replace(lastBlank, 1, QStringLiteral("\r\n"));
                column = int(out.size() - (lastBlank + 2));
            } else {
                out.insert(out.size() - 1, QStringLiteral("\r\n"));
                column = 1;
            }
            lastBlank = -1;
        }
    }
    return out;
}

QString DefaultLogFileName(const QString &programFile)
{
    const QFileInfo program(programFile);
    const QString name = program.completeBaseName() + QStringLiteral(".log");
    // When the program's folder is not writable, the log goes to XDG_STATE_HOME, or
    // ~/.local/state, under a program subfolder created here.
    if (QFileInfo(program.absolutePath()).isWritable())
        return program.absolutePath() + u'/' + name;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    QDir().mkpath(state + QStringLiteral("/VelmoraBER"));
    return state + QStringLiteral("/VelmoraBER/") + name;
}

QString GetWindowsVersion()
{
    // The report's "Windows version" line holds the OS product name and kernel version on whatever
    // system runs the program.
    return QSysInfo::prettyProductName() + QStringLiteral(" (version ") + QSysInfo::kernelVersion() + u')';
}

QString GetLoginUserName()
{
    // The effective user's name from the password database, or "Unknown" when it has no entry.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("Unknown");
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName();
}

QString GetWindowsLanguage()
{
    // The English name of the system locale's language.
    return QLocale::languageToString(QLocale::system().language());
}

} // namespace vb
