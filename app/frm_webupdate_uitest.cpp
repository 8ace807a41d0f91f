/*
 * UI tests of the update dialog against local sockets: one port with nothing listening, and one
 * that accepts connections but never answers. The fixture routes every user message through
 * scripted UI services, so the tests can check which errors, warnings and questions were raised.
 * Each download test clicks the download button and pumps events until the dialog reports a result
 * or a time limit passes.
 */
#include "app/frm_webupdate.h"

#include "platform/core/scripteduiservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vb;

namespace {

// Binding to port 0 on loopback lets the system choose a free port. After the socket is closed,
// connecting to that port should be refused.
int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

class WebUpdateDialog : public testing::Test {
protected:
    WebUpdateDialog()
    {
        settings_.Host = QStringLiteral("127.0.0.1");
        settings_.Port = closedPort();
        settings_.HostKeySha256 = QStringLiteral("SHA256:AAAA");
        TUpdateFileCheck check;
        check.Size = 1;
        check.Sha256 = QStringLiteral("00");
        dialog_.SetFoundVersion(QStringLiteral("2025.3.0.0"));
        dialog_.SetDownloadFolder(dir_.filePath(QStringLiteral("Downloads")));
        dialog_.AddFiles({QStringLiteral("/releases/2025/vbupdate.exe")}, {{QStringLiteral("/releases/2025/vbupdate.exe"), check}});
    }

    // Clicks the download button and waits until the dialog has closed.
    int downloadAndWait()
    {
        int result = -1;
        QObject::connect(&dialog_, &QDialog::finished, [&](int r) { result = r; });
        dialog_.show();
        dialog_.findChild<QPushButton *>(QStringLiteral("btn_DOWNLOAD"))->click();
        QElapsedTimer timer;
        timer.start();
        // Events are processed in 20 ms slices for up to 20 seconds. If no result arrives, the
        // function returns -1.
        while (result < 0 && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return result;
    }

    int argc_ = 0;
    // Members are built in declaration order, so the application, the scripted UI services and
    // their scope all exist before the dialog is built.
    QApplication app_{argc_, nullptr};
    ScriptedUiServices ui_;
    UiServicesScope scope_{ui_};
    QTemporaryDir dir_;
    TUpdateServerSettings settings_;
    Tfrm_WEBUPDATE dialog_{settings_};
};

TEST_F(WebUpdateDialog, OffersTheFoundVersion)
{
    EXPECT_EQ(dialog_.findChild<QLabel *>(QStringLiteral("lbl_VERSION"))->text(),
              QStringLiteral("Megjelent a VelmoraBÉR legújabb verziója: 2025.3.0.0"));
    dialog_.show();
    dialog_.findChild<QPushButton *>(QStringLiteral("btn_CANCEL"))->click();
    EXPECT_EQ(dialog_.result(), QDialog::Rejected);
    // Cancelling from the offer page shows no message at all.
    EXPECT_TRUE(ui_.asked().isEmpty());
}

TEST_F(WebUpdateDialog, ADownloadThatCannotConnectIsReportedAsFailed)
{
    EXPECT_EQ(downloadAndWait(), QDialog::Rejected);
    // No install question is asked, because the download never finished.
    EXPECT_TRUE(ui_.texts(UiRequestKind::Question).isEmpty());
    ASSERT_EQ(ui_.asked().size(), 1);
    EXPECT_EQ(ui_.asked().first().caption, QStringLiteral("Hiba a letöltés során"));
    EXPECT_TRUE(ui_.asked().first().text.startsWith(QStringLiteral("A Programfrissítés letöltése nem sikerült!\r\n\r\n")));
}

TEST_F(WebUpdateDialog, ARemoteNameLeavingTheFolderIsRefused)
{
    // This entry is added next to the fixture's file, and the thread refuses it when its files are
    // added, before any connection is made.
    dialog_.AddFiles({QStringLiteral("/releases/..")});
    EXPECT_EQ(downloadAndWait(), QDialog::Rejected);
    ASSERT_EQ(ui_.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(ui_.texts(UiRequestKind::Error).first().contains(QStringLiteral("Érvénytelen fájlnév a frissítésben: /releases/..")));
}

TEST_F(WebUpdateDialog, TheUserCanAbortADownloadThatHangs)
{
    // Takes the connection but never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // Listening makes the connection succeed, but since nothing is ever sent, the download hangs
    // until it is aborted.
    listen(fd, 4);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    settings_.Port = ntohs(a.sin_port);
    Tfrm_WEBUPDATE dialog(settings_);
    dialog.SetDownloadFolder(dir_.filePath(QStringLiteral("Downloads")));
    dialog.AddFiles({QStringLiteral("/x.bin")});

    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("btn_DOWNLOAD"))->click();
    // Downloading() is already true right after the click, because the thread is started from
    // within the click.
    EXPECT_TRUE(dialog.Downloading());
    dialog.reject(); // refused while the download runs
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton *>(QStringLiteral("btn_ABORT"))->click();
    QElapsedTimer timer;
    timer.start();
    while (result < 0 && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(result, QDialog::Rejected);
    // An abort gives exactly one warning and no error, even though the thread may still fail
    // afterwards.
    EXPECT_EQ(ui_.texts(UiRequestKind::Warning), QStringList{QStringLiteral("A letöltést a felhasználó megszakította!")});
    EXPECT_TRUE(ui_.texts(UiRequestKind::Error).isEmpty());
    // The listening socket is closed only after the dialog has finished.
    close(fd);
}

} // namespace
