/*
 * UI tests of the error report window and of the route from an exception in an event handler to
 * the handler's plain message. Both tests share one application object.
 */
#include "app/exceptionhandler.h"
#include "app/frm_jcxexceptions.h"
#include "app/velmoraapplication.h"

#include "platform/core/berexception.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// QApplication keeps references to argc and argv, so they are namespace-scope objects that outlive
// the application.
int argc = 1;
char arg0[] = "frm_jcxexceptions_uitest";
char *argv[] = {arg0, nullptr};

TVelmoraApplication &app()
{
    // A function-local static creates the application once for all tests in the binary.
    static TVelmoraApplication a(argc, argv);
    return a;
}

} // namespace

TEST(ErrorReportWindow, ShowsTheReportOnRequestAndMailsTheUnwrappedText)
{
    app();
    TjcxExceptionHandler h;
    // An empty dialog callback stops ShowErrorReport from opening a window of its own during the
    // test.
    h.ShowReportDialog = [](TjcxExceptionHandler &) {};
    // This fills h with a report for a 200-character message, from which the window then builds
    // its texts.
    h.ShowErrorReport(nullptr, QString(200, 'x'), 0x1234, "runtime_error");
    QString mailed;
    Tfrm_JCXEXCEPTIONS w(h, [&](const QString &text) { mailed = text; return true; });
    EXPECT_EQ(w.windowTitle(), "Hibajelentés");
    auto *report = w.findChild<QPlainTextEdit *>("mem_REPORT");
    auto *view = w.findChild<QPushButton *>("btn_MEGTEKINT");
    ASSERT_TRUE(report && view);
    w.show();
    EXPECT_FALSE(report->isVisible());
    view->click();
    EXPECT_TRUE(report->isVisible());
    EXPECT_FALSE(view->isVisible());
    // The view holds the wrapped report with LF line ends, so the expected text has its CRLFs
    // turned into LF.
    EXPECT_EQ(report->toPlainText(), h.BuildReport(true).replace("\r\n", "\n"));
    w.findChild<QPushButton *>("btn_EMAIL")->click();
    EXPECT_EQ(mailed, h.BuildReport(false));
    EXPECT_NE(h.BuildReport(true), h.BuildReport(false)); // the long message is wrapped only in the window
}

TEST(ErrorReportWindow, AnExceptionInAnEventHandlerReachesTheHandler)
{
    app();
    QStringList plain;
    // The BER_EXCEPTION class is listed as plain, so the exception is expected to go to
    // ShowPlainMessage, which is replaced here to record the text.
    ExceptionHandler().PlainExceptionClasses = {"BER_EXCEPTION"};
    ExceptionHandler().ShowPlainMessage = [&](const QString &m) { plain << m; };
    // The exception is thrown inside a timer slot, so it has to leave an event handler during
    // exec().
    QTimer::singleShot(0, [] { throw ber_EXCEPTION("Nincs kiválasztva cég"); });
    // Quitting 10 ms later ends exec() so that the test can check what was recorded.
    QTimer::singleShot(10, [] { QCoreApplication::quit(); });
    app().exec();
    // The recorded message ends with a full stop that the thrown text lacks.
    EXPECT_EQ(plain, QStringList({"Nincs kiválasztva cég."}));
}
