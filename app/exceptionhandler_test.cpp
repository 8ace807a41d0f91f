/*
 * Unit tests of the exception handler without a database. A Recorder fixture captures what would
 * be shown to the user and what is written to the log file, and fixes the clock so the report text
 * is predictable. The tests cover which exceptions stay plain messages, the exact layout of a
 * logged report, the filter running before anything else, and the byte-size and line-wrapping
 * helpers.
 */
#include "app/exceptionhandler.h"

#include "platform/core/berexception.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Adds nothing but the base constructors, so it differs from ber_EXCEPTION only in its class name.
class upd_EXCEPTION : public ber_EXCEPTION {
public:
    using ber_EXCEPTION::ber_EXCEPTION;
};

// The throw statement sits exactly three lines below this one, so the value equals its line
// number; adding or removing lines between them breaks the location check.
const int knownThrowLine = __LINE__ + 3;
// Kept out of line so the throw happens in a frame of its own that the reported location can name.
[[gnu::noinline]] void failInAKnownPlace()
{
    throw std::runtime_error("Nem várt hiba a számfejtésben");
}

// Returns what f threw as an exception_ptr, or a null pointer when nothing was thrown.
std::exception_ptr caught(void (*f)())
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

struct Recorder {
    QStringList plain;
    QStringList reports;
    TjcxExceptionHandler handler;
    QTemporaryDir dir;

    Recorder()
    {
        handler.PlainExceptionClasses = {"BER_EXCEPTION"};
        // Each Recorder logs into its own temporary folder, so every test starts with an empty
        // log.
        handler.LogFileName = dir.filePath("velmoraber.log");
        handler.LogToFile = true;
        handler.ShowPlainMessage = [this](const QString &m) { plain << m; };
        handler.ShowReportDialog = [this](TjcxExceptionHandler &h) { reports << h.BuildReport(true); };
        // A fixed clock makes the Date line of the report comparable word for word.
        handler.Now = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 1)); };
    }
    QByteArray log() const
    {
        QFile f(handler.LogFileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(ExceptionHandler, UserRefusalIsAPlainMessageAndNotLogged)
{
    Recorder r;
    r.handler.HandleException(nullptr, caught([] { throw ber_EXCEPTION("A mezőt 'Név' kötelező kitölteni"); }));
    r.handler.HandleException(nullptr, caught([] { throw ber_EXCEPTION("Hiba!"); }));
    // The first text gains a closing full stop; the second already ends in "!" and stays as it is.
    EXPECT_EQ(r.plain, QStringList({"A mezőt 'Név' kötelező kitölteni.", "Hiba!"}));
    EXPECT_TRUE(r.reports.isEmpty());
    EXPECT_TRUE(r.log().isEmpty());

    // Only the exact class names of the list are plain: a subclass gets a full report.
    r.handler.HandleException(nullptr, caught([] { throw upd_EXCEPTION("frissítés"); }));
    EXPECT_EQ(r.reports.size(), 1);
    EXPECT_TRUE(r.log().contains("ErrorClass       : upd_EXCEPTION"));
}

TEST(ExceptionHandler, ReportNamesTheFunctionAndLineOfTheThrow)
{
    Recorder r;
    QObject form;
    form.setObjectName("frm_TEST");
    QObject button(&form);
    button.setObjectName("btn_OK");
    r.handler.SetExtendedInfo("Program version", "0.1.0");
    r.handler.SetExtendedInfo("velmoraber.gdb", "S0001");
    r.handler.HandleException(&button, caught(failInAKnownPlace));
    ASSERT_EQ(r.reports.size(), 1);

    const QString loc = r.handler.GetLocation();
    EXPECT_TRUE(QRegularExpression("^\\[[0-9A-F]{8,}\\] exceptionhandler_test\\..*failInAKnownPlace.* \\(line " +
                                   QString::number(knownThrowLine) + "\\)$")
                    .match(loc)
                    .hasMatch())
        << loc.toStdString();

    const QString report = QString::fromUtf8(r.log());
    const QStringList lines = report.split("\r\n");
    // Block heads are as wide as the longest name plus the longest value plus two.
    int n = 0, v = 0;
    // The entries are "name=value" strings; n becomes the widest name and v the widest value.
    for (const QString &l : r.handler.Information + r.handler.ExtendedInfo) {
        n = qMax(n, int(l.indexOf('=')));
        v = qMax(v, int(l.size() - l.indexOf('=') - 1));
    }
    // Example: with n 17 and v 40, w is 59, so the Message head is "--Message" followed by 50
    // dashes.
    const int w = n + v + 2;
    ASSERT_GE(lines.size(), 20);
    EXPECT_EQ(lines[0], ("--Message" + QString(w - 9, '-')));
    EXPECT_EQ(lines[1], "Nem várt hiba a számfejtésben");
    EXPECT_EQ(lines[2], ("--Program Information" + QString(w - 21, '-')));
    EXPECT_EQ(lines[3], loc);
    EXPECT_EQ(lines[4], ("--Information" + QString(w - 13, '-')));
    EXPECT_EQ(lines[5], "Date" + QString(n - 4, ' ') + ": 2025 március 07 (péntek) 09:05:01");
    EXPECT_EQ(lines[6], "ErrorClass" + QString(n - 10, ' ') + ": runtime_error");
    EXPECT_EQ(lines[7], "Object" + QString(n - 6, ' ') + ": QObject(btn_OK)->QObject(frm_TEST)");
    EXPECT_TRUE(lines[8].startsWith("Address" + QString(n - 7, ' ') + ": $"));
    // These system entries follow Address in this fixed order, each name padded to n.
    const QStringList names = {"Application", "User name", "Windows version", "Windows language", "Computer name",
                               "Disk free/total", "Memory free/total"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(lines[9 + i].startsWith(names[i].leftJustified(n) + ": ")) << lines[9 + i].toStdString();
    EXPECT_EQ(lines[16], ("--Extended information" + QString(w - 22, '-')));
    EXPECT_EQ(lines[17], "Program version" + QString(n - 15, ' ') + ": 0.1.0");
    EXPECT_EQ(lines[18], "velmoraber.gdb" + QString(n - 14, ' ') + ": S0001");

    // A second report is appended after a blank line.
    r.handler.RemoveExtendedInfo("velmoraber.gdb");
    r.handler.HandleException(nullptr, caught(failInAKnownPlace));
    const QString twice = QString::fromUtf8(r.log());
    EXPECT_EQ(twice.count("--Message"), 2);
    EXPECT_TRUE(twice.contains("\r\n\r\n--Message"));
    EXPECT_TRUE(r.reports.last().contains("Object"));
    EXPECT_FALSE(r.reports.last().contains("velmoraber.gdb"));
}

TEST(ExceptionHandler, FilterComesFirst)
{
    Recorder r;
    // Returning true for a message that starts with "kezelve" ends the handling before any message
    // or report.
    r.handler.OnFilterException = [](TjcxExceptionHandler &, const std::exception_ptr &e) {
        return TjcxExceptionHandler::MessageOf(e).startsWith("kezelve");
    };
    r.handler.HandleException(nullptr, caught([] { throw std::runtime_error("kezelve"); }));
    EXPECT_TRUE(r.reports.isEmpty());
    // A report with no extended information has three blocks.
    r.handler.HandleException(nullptr, caught([] { throw 42; }));
    ASSERT_EQ(r.reports.size(), 1);
    // Three heads give only two CRLF-preceded heads, because the first head opens the report with
    // no line break before it.
    EXPECT_EQ(r.reports[0].count("\r\n--"), 2);
    EXPECT_FALSE(r.reports[0].contains("--Extended information"));
}

TEST(ExceptionHandler, SizesAndWrapping)
{
    struct Size { uint64_t n; const char *text; };
    // 1536 bytes shows as "1 KB", so the value is cut down to a whole unit; 5 << 40 bytes stays in
    // GB, so GB is the largest unit used.
    for (const Size &c : {Size{500, "500 Bytes"}, Size{1536, "1 KB"}, Size{1024ull * 1024, "1 MB"},
                          Size{5ull << 40, "5120 GB"}, Size{0, "0 Bytes"}})
        EXPECT_EQ(FormatByteSize(c.n), c.text);

    EXPECT_EQ(WrapText("rövid", 10), "rövid");
    // Breaks fall at blanks, a word longer than the width is cut hard, and an existing CRLF ends a
    // line and restarts the count.
    EXPECT_EQ(WrapText("aaa bbb ccc ddd", 7), "aaa bbb\r\nccc ddd");
    EXPECT_EQ(WrapText("abcdefghij", 4), "abcd\r\nefgh\r\nij");
    EXPECT_EQ(WrapText("ab\r\ncdefgh ij", 6), "ab\r\ncdefgh\r\nij");
}
