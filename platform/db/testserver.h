#pragma once
// Test helper: a private Firebird server on 127.0.0.1 for one test program. It lives in a
// temporary folder with its own configuration, security database, lock folder and a free port,
// and an SYSDBA password made up for the run, so it neither needs nor touches the machine's
// own server. Start it once (from a gtest global environment) and stop it at the end.

#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace vb::db::test {

class FirebirdServer {
public:
    static constexpr const char *ServerBinary = "/usr/sbin/firebird";
    static constexpr const char *FirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

    void start()
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        password_ = QString::number(QRandomGenerator::system()->generate64(), 36);
        const QString root = dir_.filePath("root");
        QDir().mkpath(root);
        QDir().mkpath(dir_.filePath("lock"));
        QDir().mkpath(dir_.filePath("data"));
        const QString fbRoot = QString::fromLatin1(FirebirdRoot);
        for (const char *f : {"UDF", "firebird.msg", "lib", "plugins", "plugins.conf"})
            QFile::link(fbRoot + "/" + f, root + "/" + f);
        // The server does not load the character sets through a linked folder: copy them.
        QDir().mkpath(root + "/intl");
        for (const QString &f : QDir(fbRoot + "/intl").entryList(QDir::Files))
            QFile::copy(fbRoot + "/intl/" + f, root + "/intl/" + f);
        const QString security = root + "/security3.fdb";
        // The configuration must name the private security database before isql runs, or the
        // user would be created in the machine's own.
        writeConfig(root, security);
        write(root + "/databases.conf", QStringLiteral("security.db = %1\n{\n  RemoteAccess = false\n}\n").arg(security));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("FIREBIRD_LOCK", dir_.filePath("lock"));
        env.insert("FIREBIRD_TMP", dir_.filePath("lock"));
        env.remove("ISC_USER");
        env.remove("ISC_PASSWORD");
        isql(env, {"-q"}, QStringLiteral("create database '%1';\n").arg(security));
        if (!QFile::exists(security))
            throw std::runtime_error("private security database missing");
        isql(env, {"-q", "-user", "SYSDBA", security},
             QStringLiteral("create user SYSDBA password '%1';\ncommit;\n").arg(password_));

        // A port that is free now may be taken before the server binds it: try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            writeConfig(root, security);
            server_.setProcessEnvironment(env);
            server_.setProcessChannelMode(QProcess::MergedChannels);
            server_.start(QString::fromLatin1(ServerBinary), {});
            if (!server_.waitForStarted(10000))
                throw std::runtime_error("firebird server does not start");
            if (waitForPort())
                return;
            stop();
        }
        throw std::runtime_error("firebird server does not listen");
    }

    void stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    ~FirebirdServer() { stop(); }

    int port() const { return port_; }
    // A path for a database file in the server's folder.
    QString file(const QString &name) const { return dir_.filePath("data/" + name); }
    // Connection parameters of a database file through this server.
    ConnectionParams params(const QString &name) const
    {
        ConnectionParams p;
        p.database = QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(file(name));
        p.user = QStringLiteral("SYSDBA");
        p.password = password_;
        return p;
    }
    QString serviceServer() const { return QStringLiteral("127.0.0.1/%1").arg(port_); }
    const QString &password() const { return password_; }

private:
    void writeConfig(const QString &root, const QString &security)
    {
        write(root + "/firebird.conf", QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = ::ffff:127.0.0.1\n"
                                                      "SecurityDatabase = %2\nUdfAccess = None\n")
                                           .arg(port_)
                                           .arg(security));
    }

    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + path.toStdString());
        f.write(text.toUtf8());
    }

    static void isql(const QProcessEnvironment &env, const QStringList &args, const QString &input)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("isql-fb", args);
        p.write(input.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("isql-fb failed: " + p.readAllStandardError().toStdString());
    }

    static int freePort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
            ::close(s);
            throw std::runtime_error("no free port");
        }
        ::close(s);
        return ntohs(a.sin_port);
    }

    bool waitForPort()
    {
        for (int i = 0; i < 100; ++i) {
            if (server_.state() == QProcess::NotRunning)
                return false;
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(port_));
            const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            ::close(s);
            if (ok)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess server_;
    QString password_;
    int port_ = 0;
};

// The one server of a test program, started before its first test and stopped after its last:
//   [[maybe_unused]] auto *env = ::testing::AddGlobalTestEnvironment(new vb::db::test::ServerEnvironment);
//   ... vb::db::test::ServerEnvironment::server()->params("x.fdb") ...
class ServerEnvironment : public ::testing::Environment {
public:
    static FirebirdServer *server() { return server_; }
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "servertest";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        server_ = new FirebirdServer;
        try {
            server_->start();
        } catch (const std::exception &e) {
            // Every test needs the server; running them without it only adds noise.
            std::fprintf(stderr, "Firebird server for the tests: %s\n", e.what());
            std::exit(1);
        }
    }
    void TearDown() override
    {
        server_->stop();
        delete server_;
        server_ = nullptr;
        app_.reset(); // before Qt's own statics go at exit
    }

private:
    static inline FirebirdServer *server_ = nullptr;
    std::unique_ptr<QCoreApplication> app_;
};

} // namespace vb::db::test
