// Downloads from an sshd that the test starts on 127.0.0.1 with its own host key, user key and
// configuration; the sshd ends with the test.
#include "app/frm_webupdate.h"
#include "app/sftpdownload.h"

#include "platform/core/scripteduiservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vb;

namespace {

// IPv4 loopback address with the port in network byte order; port 0 lets the kernel choose one.
sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

// Gets an unused port by binding to port 0 and reading back the one assigned; the socket is closed
// before the port is used, so another process may take it meanwhile, which is why sshd startup is
// retried.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// True once something accepts a TCP connection on the port, which is how the suite knows sshd is
// ready.
bool listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return up;
}

// A start failure, a run past 20 seconds or a nonzero exit code all give false; stdout is copied
// only on success.
bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first; a failed ASSERT returns only from this helper, not
    // from the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Empty for a missing file, so a comparison with expected content fails instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the size and lowercase hex SHA-256 a release would list for these bytes, the form
// DownloadOne compares against.
TUpdateFileCheck checkOf(const QByteArray &bytes)
{
    TUpdateFileCheck c;
    c.Size = bytes.size();
    c.Sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return c;
}

class Sftp : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc is static because QApplication keeps a reference to it for its whole life; the
        // application is needed for the event loops and the dialog test.
        static int argc = 0;
        app_ = new QApplication(argc, nullptr);
        // A missing prerequisite sets skipReason_ instead of failing, and SetUp then skips every
        // test.
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) {
            skipReason_ = "openssh-server is not installed";
            return;
        }
        // sshd run by root wants its privilege-separation folder, which the service would make.
        if (geteuid() == 0 && !QDir().mkpath(QStringLiteral("/run/sshd"))) {
            skipReason_ = "/run/sshd cannot be made";
            return;
        }
        dir_ = new QTemporaryDir;
        const QString d = dir_->path();
        // Two ed25519 key pairs: host for sshd and user for the client.
        if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), d + QStringLiteral("/host")})
            || !run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                   QStringLiteral("-N"), QString(), QStringLiteral("-f"), d + QStringLiteral("/user")})) {
            skipReason_ = "ssh-keygen failed";
            return;
        }
        // The user's public key becomes the only authorized key.
        QFile::copy(d + QStringLiteral("/user.pub"), d + QStringLiteral("/authorized_keys"));
        QByteArray fingerprint;
        run(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                           QStringLiteral("-f"), d + QStringLiteral("/host.pub")}, &fingerprint);
        // ssh-keygen -l prints size, fingerprint, comment and type separated by spaces; field 1 is
        // the SHA256 fingerprint the client pins as HostKeySha256.
        hostKey_ = QString::fromLatin1(fingerprint.split(' ').value(1));

        // Up to three tries, each on a new port, since the free port can be taken between freePort
        // and sshd's bind.
        for (int attempt = 0; attempt < 3 && !sshd_; ++attempt) {
            port_ = freePort();
            // Public-key login only and no PAM; StrictModes is off so sshd does not check the
            // modes of the temporary folder and its files; internal-sftp serves SFTP inside sshd.
            writeFile(d + QStringLiteral("/sshd_config"),
                      QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\nAuthorizedKeysFile %2/authorized_keys\n"
                                     "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                                     "PidFile %2/sshd.pid\nLogLevel ERROR\nSubsystem sftp internal-sftp\n")
                          .arg(port_)
                          .arg(d)
                          .toUtf8());
            auto *p = new QProcess;
            p->setStandardErrorFile(d + QStringLiteral("/sshd.log"));
            // -D keeps sshd in the foreground as the QProcess child, and -e sends its log to
            // stderr, which goes to sshd.log.
            p->start(QStringLiteral("/usr/sbin/sshd"), {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                                                        d + QStringLiteral("/sshd_config")});
            bool up = false;
            // Polls for up to 50 times 100 ms, about 5 seconds, and stops early if sshd exits.
            for (int i = 0; i < 50 && !up && p->state() != QProcess::NotRunning; ++i) {
                up = listening(port_);
                if (!up)
                    QThread::msleep(100);
            }
            if (up) {
                sshd_ = p;
            } else {
                // A failed start is killed and reaped before the next port is tried.
                p->kill();
                p->waitForFinished();
                delete p;
            }
        }
        if (!sshd_)
            skipReason_ = "sshd did not start";
    }

    static void TearDownTestSuite()
    {
        if (sshd_) {
            // Asks sshd to stop and kills it if it has not exited after 3 seconds.
            sshd_->terminate();
            if (!sshd_->waitForFinished(3000)) {
                sshd_->kill();
                sshd_->waitForFinished();
            }
            delete sshd_;
            sshd_ = nullptr;
        }
        delete dir_;
        dir_ = nullptr;
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override
    {
        // Skips each test when the suite setup could not bring up sshd.
        if (skipReason_)
            GTEST_SKIP() << skipReason_;
    }

    // Set as RemoteFolder; the tests write each server file at this folder plus the remote path
    // they request.
    static QString serverRoot() { return dir_->path() + QStringLiteral("/srv"); }
    // Each test gets its own local folder through local_.
    QString downloads() const { return local_.path() + QStringLiteral("/Downloads"); }

    static TUpdateServerSettings settings()
    {
        TUpdateServerSettings s;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = port_;
        // sshd runs under this same account, so the test logs in as the current user.
        s.UserName = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
        s.PrivateKeyFile = dir_->path() + QStringLiteral("/user");
        // The fingerprint read in SetUpTestSuite.
        s.HostKeySha256 = hostKey_;
        s.RemoteFolder = serverRoot();
        return s;
    }

    // Runs the download to its end and returns its events in order.
    QStringList download(TSFTPDownloadThread &thread)
    {
        QStringList events;
        QEventLoop loop;
        // Each connection uses loop as its context, so the handlers run on the test thread as
        // queued calls while loop.exec() spins.
        QObject::connect(&thread, &TSFTPDownloadThread::OnConnecting, &loop, [&] { events << QStringLiteral("connecting"); });
        QObject::connect(&thread, &TSFTPDownloadThread::OnStart, &loop,
                         [&](int n, qint64 total) { events << QStringLiteral("start %1 %2").arg(n).arg(total); });
        QObject::connect(&thread, &TSFTPDownloadThread::OnFileStart, &loop,
                         [&](const QString &name, int i) { events << QStringLiteral("file %1 %2").arg(name).arg(i); });
        QObject::connect(&thread, &TSFTPDownloadThread::OnProgress, &loop, [&](qint64 bytes) { lastProgress_ = bytes; });
        QObject::connect(&thread, &TSFTPDownloadThread::OnFinished, &loop, [&] { events << QStringLiteral("finished"); });
        QObject::connect(&thread, &TSFTPDownloadThread::OnError, &loop, [&](const QString &text) { events << QStringLiteral("error ") + text; });
        // Queued, so the quit is posted after the events the worker emitted before finishing, and
        // those are all handled first.
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // A hung download ends the loop after 30 seconds instead of blocking the suite.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        thread.start();
        loop.exec();
        EXPECT_TRUE(thread.wait(1000));
        // Delivers any queued events still pending after wait.
        QCoreApplication::processEvents();
        return events;
    }

    static inline QApplication *app_ = nullptr;
    static inline QTemporaryDir *dir_ = nullptr;
    static inline QProcess *sshd_ = nullptr;
    static inline int port_ = 0;
    static inline QString hostKey_;
    static inline const char *skipReason_ = nullptr;
    QTemporaryDir local_;
    // Last OnProgress value, compared with the total in the first test.
    qint64 lastProgress_ = 0;
};

TEST_F(Sftp, TheReleaseFilesArriveCheckedUnderTheirNames)
{
    const QByteArray setup(200000, 's'), updater = "#!/bin/sh\nexit 0\n";
    writeFile(serverRoot() + QStringLiteral("/releases/2025/setup.exe"), setup);
    writeFile(serverRoot() + QStringLiteral("/releases/2025/vbupdate.exe"), updater);
    // An older vbupdate.exe already in the folder must be replaced by the download.
    writeFile(downloads() + QStringLiteral("/vbupdate.exe"), "régi");

    TSFTPDownloadThread thread(settings());
    thread.AddFile(QStringLiteral("/releases/2025/setup.exe"), downloads() + QStringLiteral("/setup.exe"), checkOf(setup));
    thread.AddFile(QStringLiteral("/releases/2025/vbupdate.exe"), downloads() + QStringLiteral("/vbupdate.exe"), checkOf(updater));
    // Expected order: connecting, start with the file count and summed sizes, one file event per
    // index, then finished.
    EXPECT_EQ(download(thread), (QStringList{QStringLiteral("connecting"), QStringLiteral("start 2 %1").arg(setup.size() + updater.size()),
                                             QStringLiteral("file setup.exe 0"), QStringLiteral("file vbupdate.exe 1"),
                                             QStringLiteral("finished")}));
    EXPECT_EQ(readFile(downloads() + QStringLiteral("/setup.exe")), setup);
    EXPECT_EQ(readFile(downloads() + QStringLiteral("/vbupdate.exe")), updater);
    // The final progress equals the total because each file's received bytes are added to the
    // expected sizes of the files before it.
    EXPECT_EQ(lastProgress_, setup.size() + updater.size());
    // Exactly two files, so no .part name is left behind.
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files).size(), 2);
}

TEST_F(Sftp, ATruncatedOrTamperedFileIsAnErrorAndNotLeftUnderItsName)
{
    const QByteArray setup(5000, 's');
    // 4000 of the 5000 expected bytes give a size error, 5000 bytes of other content a hash error,
    // and a missing remote file a transfer error.
    writeFile(serverRoot() + QStringLiteral("/short/setup.exe"), setup.left(4000));
    writeFile(serverRoot() + QStringLiteral("/tampered/setup.exe"), QByteArray(5000, 't'));

    struct Case {
        const char *remote;
        const char *error;
    } cases[] = {
        {"/short/setup.exe", "hiányosan érkezett meg"},
        {"/tampered/setup.exe", "ellenőrző összege nem egyezik"},
        {"/missing/setup.exe", "letöltése nem sikerült"},
    };
    for (const Case &c : cases) {
        TSFTPDownloadThread thread(settings());
        thread.AddFile(QString::fromLatin1(c.remote), downloads() + QStringLiteral("/setup.exe"), checkOf(setup));
        const QStringList events = download(thread);
        ASSERT_FALSE(events.isEmpty()) << c.remote;
        EXPECT_TRUE(events.last().startsWith(QStringLiteral("error "))) << c.remote;
        EXPECT_TRUE(events.last().contains(QString::fromUtf8(c.error))) << events.last().toStdString();
        EXPECT_FALSE(events.contains(QStringLiteral("finished")));
        // Neither the real name nor the .part file may remain after any of the failures.
        EXPECT_FALSE(QFileInfo::exists(downloads() + QStringLiteral("/setup.exe"))) << c.remote;
        EXPECT_FALSE(QFileInfo::exists(downloads() + QStringLiteral("/setup.exe.part"))) << c.remote;
    }
}

TEST_F(Sftp, NoConnectionIsAnErrorNotASuccess)
{
    writeFile(serverRoot() + QStringLiteral("/a.bin"), "a");
    TUpdateServerSettings wrongKey = settings(), noKey = settings(), noServer = settings(), noCheck = settings();
    // An altered fingerprint that cannot match the server's host key.
    wrongKey.HostKeySha256 = QStringLiteral("AAAA") + hostKey_.mid(11);
    // An empty pin must fail as well, not accept whatever host key the server shows.
    noKey.HostKeySha256.clear();
    // A fresh free port with nothing listening.
    noServer.Port = freePort();
    for (const TUpdateServerSettings &s : {wrongKey, noKey, noServer}) {
        TSFTPDownloadThread thread(s);
        thread.AddFile(QStringLiteral("/a.bin"), downloads() + QStringLiteral("/a.bin"), checkOf("a"));
        const QStringList events = download(thread);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_TRUE(events.last().startsWith(QStringLiteral("error "))) << events.last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(downloads() + QStringLiteral("/a.bin")));
    }
    // A release that does not say what its file must be is not downloaded at all.
    TSFTPDownloadThread thread(noCheck);
    thread.AddFile(QStringLiteral("/a.bin"), downloads() + QStringLiteral("/a.bin"), TUpdateFileCheck());
    const QStringList events = download(thread);
    // Only connecting and the error, because OnStart is not raised when a check is missing.
    EXPECT_EQ(events.size(), 2);
    EXPECT_TRUE(events.last().contains(QStringLiteral("nem ad méretet")));
}

TEST_F(Sftp, TheCheckReadsTheManifestFromTheServer)
{
    // Manifest at the path TWebUpdate reads, listing one version above the current one.
    writeFile(serverRoot() + UpdateManifestPath,
              R"({"velmoraBer":{"updateVersions":[{"year":2025,"version":"2025.2.0.0","requiredVersion":"2025.1.0.0",
                  "auth":["ber"],"files":["/releases/2025/vbupdate.exe"]}]}})");
    TWebUpdate check(QStringLiteral("2025.1.0.0"), TWebUpdate::SftpManifest(settings()));
    TUpdateInfoRecord info;
    ASSERT_TRUE(check.FindUpdate(2025, false, info));
    EXPECT_EQ(info.Version, QStringLiteral("2025.2.0.0"));

    TUpdateServerSettings unreachable = settings();
    unreachable.Port = freePort();
    TWebUpdate failing(QStringLiteral("2025.1.0.0"), TWebUpdate::SftpManifest(unreachable));
    // An unreachable server throws instead of reporting no update.
    EXPECT_THROW(failing.FindUpdate(2025, false, info), ber_EXCEPTION);
}

TEST_F(Sftp, TheDialogDownloadsTheReleaseAndAsksToInstall)
{
    const QByteArray updater = "#!/bin/sh\nexit 0\n";
    writeFile(serverRoot() + QStringLiteral("/dialog/vbupdate.exe"), updater);
    ScriptedUiServices ui;
    UiServicesScope scope(ui);
    // Preset so the install question is answered yes without a user.
    ui.answerYes();
    Tfrm_WEBUPDATE dialog(settings());
    dialog.SetDownloadFolder(downloads());
    dialog.AddFiles({QStringLiteral("/dialog/vbupdate.exe")}, {{QStringLiteral("/dialog/vbupdate.exe"), checkOf(updater)}});
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog.show();
    // Starts the download as a click on the button would.
    dialog.findChild<QPushButton *>(QStringLiteral("btn_DOWNLOAD"))->click();
    QElapsedTimer timer;
    timer.start();
    // Pumps events for up to 20 seconds until the dialog closes with a result.
    while (result < 0 && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(result, QDialog::Accepted);
    // Exactly one question, with the Telepítés caption.
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked().first().caption, QStringLiteral("Telepítés"));
    EXPECT_EQ(readFile(downloads() + QStringLiteral("/vbupdate.exe")), updater);
}

} // namespace
