#include "app/teamviewerqs.h"
#include "app/vuninet.h"

#include "app/exec.h"
#include "platform/core/scripteduiservices.h"
#include "platform/net/curltransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vb;

namespace {

// An HTTP/1.1 server on 127.0.0.1 for the test's lifetime: each path answers with the raw bytes
// its handler returns, then the connection closes.
class LocalHttpServer {
public:
    using Handler = std::function<std::string(const std::string &request)>;

    LocalHttpServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    void on(const std::string &path, Handler h)
    {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(h);
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path)); }
    std::string lastRequest()
    {
        std::lock_guard lock(mutex_);
        return last_;
    }

    static std::string response(int status, const std::string &body, long announced = -1)
    {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: "
               + std::to_string(announced < 0 ? long(body.size()) : announced) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::string answer = response(404, "nincs");
            {
                std::lock_guard lock(mutex_);
                last_ = request;
                if (auto it = routes_.find(path); it != routes_.end())
                    answer = it->second(request);
            }
            send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Handler> routes_;
    std::string last_;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Download : public testing::Test {
protected:
    void SetUp() override
    {
        body_ = std::string(300000, 'x') + "vége";
        server_.on("/ok.bin", [this](const std::string &) { return LocalHttpServer::response(200, body_); });
        server_.on("/short.bin", [this](const std::string &) {
            return LocalHttpServer::response(200, body_.substr(0, 1000), long(body_.size()));
        });
        server_.on("/secret.bin", [](const std::string &request) {
            // "letolto:jelszo" in base64.
            return request.find("Authorization: Basic bGV0b2x0bzpqZWxzem8=\r\n") != std::string::npos
                       ? LocalHttpServer::response(200, "titkos")
                       : LocalHttpServer::response(401, "");
        });
    }
    QString target(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    LocalHttpServer server_;
    std::string body_;
    QTemporaryDir dir_;
    ScriptedUiServices ui_;
    UiServicesScope scope_{ui_};
};

TEST_F(Download, TheFileArrivesWholeWithProgress)
{
    TvunInet inet;
    QList<int> stages;
    int64_t lastRun = 0;
    inet.OnProgress = [&](int stage, bool &, const QString &, const QString &, int64_t, int64_t, int64_t run, int64_t,
                          int number, int count) {
        if (stages.isEmpty() || stages.last() != stage)
            stages.append(stage);
        lastRun = run;
        EXPECT_EQ(count, 1);
        EXPECT_LE(number, 1);
    };
    ASSERT_TRUE(inet.Download(server_.url("/ok.bin"), QString(), false, target("sub/ok.bin"), QString()));
    EXPECT_EQ(readFile(target("sub/ok.bin")), QByteArray::fromStdString(body_));
    EXPECT_EQ(stages, (QList<int>{0, 1, 2}));
    EXPECT_EQ(lastRun, int64_t(body_.size()));
    EXPECT_EQ(inet.Files().first().Size, int64_t(body_.size()));
}

TEST_F(Download, AShortOrFailedDownloadIsAnErrorAndKeepsTheOldFile)
{
    writeFile(target("f.bin"), "régi");
    TvunInet inet;
    try {
        inet.Download(server_.url("/short.bin"), QString(), false, target("f.bin"), QString());
        FAIL() << "a short download passed";
    } catch (const EvunInetException &e) {
        EXPECT_EQ(e.code(), 1);
    }
    EXPECT_EQ(readFile(target("f.bin")), QByteArray("régi"));

    try {
        inet.Download(server_.url("/missing.bin"), QString(), false, target("f.bin"), QString());
        FAIL() << "a missing file passed";
    } catch (const EvunInetException &e) {
        EXPECT_EQ(e.code(), 404);
        EXPECT_EQ(e.text(), QStringLiteral("Nem található a(z) %1 fájl!\r\n\n\"HTTP 404\"").arg(server_.url("/missing.bin")));
    }
    EXPECT_EQ(readFile(target("f.bin")), QByteArray("régi"));

    // Nothing listens there any more.
    QString closed;
    {
        LocalHttpServer gone;
        closed = gone.url("/ok.bin");
    }
    EXPECT_THROW(inet.Download(closed, QString(), false, target("f.bin"), QString()), EvunInetException);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).filter(QStringLiteral("f.bin.")).size(), 0);
}

TEST_F(Download, TheDownloadsOwnCredentialsReplaceThoseInTheUrl)
{
    TvunInet inet;
    QString url = server_.url("/secret.bin");
    url.replace(QStringLiteral("http://"), QStringLiteral("http://rossz:rossz@"));
    ASSERT_TRUE(inet.Download(url, QStringLiteral("letolto"), false, target("s.bin"), QStringLiteral("jelszo")));
    EXPECT_EQ(readFile(target("s.bin")), QByteArray("titkos"));
    EXPECT_EQ(server_.lastRequest().find("rossz"), std::string::npos);

    try {
        inet.Download(url, QString(), false, target("s2.bin"), QString());
        FAIL() << "the embedded credentials were used";
    } catch (const EvunInetException &e) {
        EXPECT_EQ(e.code(), 401);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Nem sikerület bejelentkezni a frissítési oldalra!\r\nOldal: '%1'")
                                            .arg(server_.url(""))));
        EXPECT_FALSE(e.text().contains(QStringLiteral("rossz")));
    }
}

TEST_F(Download, TheUserCanRefuseTheOverwriteOrCancel)
{
    writeFile(target("ok.bin"), "régi");
    ui_.answerNo();
    TvunInet inet;
    EXPECT_FALSE(inet.Download(server_.url("/ok.bin"), QString(), true, target("ok.bin"), QString()));
    EXPECT_EQ(readFile(target("ok.bin")), QByteArray("régi"));

    inet.OnProgress = [](int stage, bool &cancel, const QString &, const QString &, int64_t, int64_t, int64_t, int64_t,
                         int, int) { cancel = stage == 2; };
    EXPECT_FALSE(inet.Download(server_.url("/ok.bin"), QString(), false, target("ok.bin"), QString()));
    EXPECT_EQ(readFile(target("ok.bin")), QByteArray("régi"));
    EXPECT_EQ(ui_.texts(UiRequestKind::Question), QStringList{QStringLiteral("A fájl %1 már létezik! Felülírja?").arg(target("ok.bin"))});
    EXPECT_EQ(ui_.texts(UiRequestKind::Information),
              QStringList(2, QStringLiteral("A felhasználó megszakította a folyamatot!")));
}

TEST(StripUrlCredentials, Table)
{
    const char *cases[][2] = {
        {"http://u:p@host/a", "http://host/a"},
        {"https://u@host:8080/a@b", "https://host:8080/a@b"},
        {"http://host/a@b", "http://host/a@b"},
        {"u:p@host/x", "host/x"},
        {"host/x", "host/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(net::StripUrlCredentials(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

class RemoteSupport : public Download {
protected:
    void SetUp() override
    {
        Download::SetUp();
        script_ = "#!/bin/sh\nexit 0\n";
        server_.on("/tool", [this](const std::string &) { return LocalHttpServer::response(200, script_); });
        settings_.ProgramPath = target("support/tool");
        settings_.DownloadUrl = server_.url("/tool");
        settings_.Check.sha256Hex = net::Sha256Hex(QByteArray::fromStdString(script_));
    }
    std::string script_;
    TRemoteSupportSettings settings_;
};

TEST_F(RemoteSupport, FetchesTheCheckedToolAndStartsIt)
{
    ASSERT_TRUE(TTeamViewerQS(settings_).Execute());
    EXPECT_EQ(readFile(settings_.ProgramPath), QByteArray::fromStdString(script_));
    EXPECT_TRUE(ui_.asked().isEmpty());
    EXPECT_TRUE(KillProcessByName(QStringLiteral("tool")));
}

TEST_F(RemoteSupport, ATamperedToolIsRefusedWhenFetchedAndWhenRun)
{
    script_ = "#!/bin/sh\necho más\n";
    EXPECT_FALSE(TTeamViewerQS(settings_).Execute());
    EXPECT_FALSE(QFileInfo::exists(settings_.ProgramPath));
    ASSERT_EQ(ui_.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(ui_.texts(UiRequestKind::Error).first().startsWith(
        QStringLiteral("Nem lehet letölteni a távsegítség programot!\r\nHely: %1\r\nHiba:\r\n").arg(settings_.DownloadUrl)));

    // Already in place but altered since: checked again at the start.
    QDir().mkpath(QFileInfo(settings_.ProgramPath).path());
    writeFile(settings_.ProgramPath, "#!/bin/sh\nexit 1\n");
    QFile::setPermissions(settings_.ProgramPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(TTeamViewerQS(settings_).Execute());
    ASSERT_EQ(ui_.texts(UiRequestKind::Error).size(), 2);
    EXPECT_TRUE(ui_.texts(UiRequestKind::Error).last().startsWith(QStringLiteral("Nem lehet futtatni a távsegítség program!")));
    EXPECT_TRUE(StartedProcesses().isEmpty());
}

TEST_F(RemoteSupport, SaysSoWhenNoneIsConfigured)
{
    EXPECT_FALSE(TTeamViewerQS(TRemoteSupportSettings()).Execute());
    TRemoteSupportSettings noSource = settings_;
    noSource.DownloadUrl.clear();
    EXPECT_FALSE(TTeamViewerQS(noSource).Execute());
    ASSERT_EQ(ui_.texts(UiRequestKind::Warning).size(), 2);
    EXPECT_TRUE(ui_.texts(UiRequestKind::Warning).first().startsWith(QStringLiteral("Nincs beállítva távsegítség program.")));
}

} // namespace
