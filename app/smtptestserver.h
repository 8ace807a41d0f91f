/*
 * Runs a loopback SMTP server for tests on its own thread. It can speak plain SMTP, STARTTLS, or
 * TLS from the first byte, and it records each finished conversation as an SmtpSession.
 * TestCertificate makes the key and certificate with the openssl tool, and a TLS server loads them
 * through Options. The constructor binds, listens and starts the thread; run accepts one
 * connection at a time and hands it to serve, which answers commands until QUIT or end of input.
 * Each session is appended under lock_ only after its connection has closed, so sessions,
 * waitForSessions and messages see only ended conversations.
 */
#pragma once
// Test support: a small SMTP server on 127.0.0.1 in a thread of the test, with STARTTLS or TLS
// from the first byte over a self-signed certificate the test makes with the openssl tool. It
// records every conversation (the envelope, the login, the message) for the test to check.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vb::test {

// A key and a self-signed certificate for 127.0.0.1 and localhost, in a folder of their own.
class TestCertificate {
public:
    // dir_ is built before this body runs, so the paths handed to openssl already point into the
    // temporary folder.
    TestCertificate()
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       KeyFile(), "-out", CertFile(), "-days", "2", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // After 30 seconds without an exit, or on a crash, rc becomes -1; ok() is true only for
        // exit code 0 with the certificate file present.
        const bool finished = openssl.waitForFinished(30000);
        const int rc = finished && openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
        ok_ = rc == 0 && QFile::exists(CertFile());
    }
    bool ok() const { return ok_; }
    QString CertFile() const { return dir_.filePath("cert.pem"); }
    QString KeyFile() const { return dir_.filePath("key.pem"); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// Filled in by serve while one connection lasts; fields stay empty for steps the client never
// took.
struct SmtpSession {
    std::string Ehlo;
    bool Tls = false;
    std::string User;  // the login the server accepted
    std::string MailFrom;
    std::vector<std::string> Recipients;
    std::string Data;  // the message as received, dot-stuffing undone
    // Each command line as sent, except that an AUTH line is stored as just "AUTH", without its
    // arguments.
    std::vector<std::string> Commands;
};

class SmtpTestServer {
public:
    enum class Mode { Plain, StartTls, ImplicitTls };

    struct Options {
        Mode Security = Mode::Plain;
        std::string CertFile, KeyFile;
        std::string User = "ber@ceg.hu", Password = "Titok-123";
        bool OfferAuth = true;
        // Compared with the text after the colon of the RCPT line, angle brackets included.
        std::string RefusedRecipient;  // RCPT TO of this address gets 550
        bool SmallPort = false;        // a port below 32768, for a 16-bit port column
    };

    explicit SmtpTestServer(Options options) : options_(std::move(options))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        // With SmallPort off the port stays 0, so the first bind lets the system choose and the
        // loop ends at once. With it on, each attempt tries 20000 plus a value below 12000: for
        // process id 1, attempt 0 gives 20000 + 7919 = 27919 and attempt 1 gives 20000 + 112648 %
        // 12000 = 24648.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (options_.SmallPort)
                address.sin_port = htons(static_cast<uint16_t>(20000 + (::getpid() * 7919 + attempt * 104729) % 12000));
            if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                break;
        }
        ::listen(listener_, 8);
        // Reads back the port actually bound, which is how port() learns a system-chosen one.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Only the two TLS modes create ctx_, and serve uses it only in those modes.
        if (options_.Security != Mode::Plain) {
            ctx_ = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ctx_, options_.CertFile.c_str(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ctx_, options_.KeyFile.c_str(), SSL_FILETYPE_PEM);
        }
        // Started last, so run sees a listening socket and a loaded context.
        thread_ = std::thread([this] { run(); });
    }
    ~SmtpTestServer()
    {
        // run checks stop_ between polls of at most 50 ms, but join also waits for a conversation
        // in progress to end, which can take up to the 5-second receive timeout.
        stop_ = true;
        thread_.join();
        ::close(listener_);
        if (ctx_)
            SSL_CTX_free(ctx_);
    }

    int port() const { return port_; }
    std::vector<SmtpSession> sessions() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return sessions_;
    }
    // Waits (at most five seconds) until `count` conversations have ended.
    std::vector<SmtpSession> waitForSessions(size_t count) const
    {
        // 500 steps of 10 ms bound the wait at about five seconds; when it runs out, fewer
        // sessions than count are returned.
        for (int i = 0; i < 500 && sessions().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sessions();
    }
    // The sessions that delivered a message.
    std::vector<SmtpSession> messages() const
    {
        std::vector<SmtpSession> out;
        // Sessions that never sent DATA are left out, and so are sessions whose DATA ended with no
        // lines.
        for (const SmtpSession &s : sessions())
            if (!s.Data.empty())
                out.push_back(s);
        return out;
    }

private:
    // One client socket with optional TLS on top; Buffer keeps the bytes read past the last full
    // line.
    struct Connection {
        int Fd = -1;
        SSL *Ssl = nullptr;
        std::string Buffer;

        // Returns lines without their CRLF and reads more only when no complete line is buffered.
        // It returns false on end of stream, an error or the receive timeout, and that ends the
        // conversation.
        bool readLine(std::string &line)
        {
            for (;;) {
                const size_t end = Buffer.find("\r\n");
                if (end != std::string::npos) {
                    line = Buffer.substr(0, end);
                    Buffer.erase(0, end + 2);
                    return true;
                }
                char chunk[4096];
                // After startTls, every read and write goes through Ssl.
                const int n = Ssl ? SSL_read(Ssl, chunk, sizeof chunk) : static_cast<int>(::recv(Fd, chunk, sizeof chunk, 0));
                if (n <= 0)
                    return false;
                Buffer.append(chunk, static_cast<size_t>(n));
            }
        }
        // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test process on
        // the plain path.
        void write(const std::string &text)
        {
            if (Ssl)
                SSL_write(Ssl, text.data(), static_cast<int>(text.size()));
            else
                ::send(Fd, text.data(), text.size(), MSG_NOSIGNAL);
        }
        // Ssl is set before the handshake, so run still shuts it down and frees it when the
        // handshake fails.
        bool startTls(SSL_CTX *ctx)
        {
            Ssl = SSL_new(ctx);
            SSL_set_fd(Ssl, Fd);
            return SSL_accept(Ssl) == 1;
        }
    };

    static std::string decodeBase64(const std::string &text)
    {
        return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
    }

    void run()
    {
        while (!stop_) {
            // The 50 ms poll timeout lets the loop notice stop_ even when no client connects.
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            // A client that stays silent for 5 seconds ends its conversation, so a stuck client
            // cannot hold the server forever.
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            SmtpSession session;
            Connection c;
            c.Fd = fd;
            // Connections are served one after another; a second client waits in the listen
            // backlog of 8 until this one ends.
            serve(c, session);
            if (c.Ssl) {
                SSL_shutdown(c.Ssl);
                SSL_free(c.Ssl);
            }
            ::close(fd);
            std::lock_guard<std::mutex> guard(lock_);
            // Pushed after close, so a session a test sees has fully ended; a failed TLS handshake
            // still records an empty session.
            sessions_.push_back(session);
        }
    }

    void serve(Connection &c, SmtpSession &s)
    {
        // Implicit TLS does the handshake before the greeting, and a failed handshake ends the
        // conversation.
        if (options_.Security == Mode::ImplicitTls) {
            if (!c.startTls(ctx_))
                return;
            s.Tls = true;
        }
        c.write("220 teszt.local ESMTP\r\n");
        std::string line;
        while (c.readLine(line)) {
            // The verb is the text up to the first space, upper-cased, so "ehlo x" and "EHLO x"
            // match alike; the checks below still look at the original line.
            std::string verb = line.substr(0, line.find(' '));
            for (char &ch : verb)
                ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            s.Commands.push_back(verb == "AUTH" ? "AUTH" : line);
            if (verb == "EHLO" || verb == "HELO") {
                // Everything after the five characters "EHLO " or "HELO ", so "EHLO client.test"
                // gives "client.test".
                s.Ehlo = line.size() > 5 ? line.substr(5) : std::string();
                std::string reply = "250-teszt.local\r\n";
                // STARTTLS is offered only before the upgrade, so an EHLO after it lists AUTH
                // without STARTTLS.
                if (options_.Security == Mode::StartTls && !s.Tls)
                    reply += "250-STARTTLS\r\n";
                if (options_.OfferAuth)
                    reply += "250-AUTH PLAIN LOGIN\r\n";
                c.write(reply + "250 8BITMIME\r\n");
            } else if (verb == "STARTTLS" && options_.Security == Mode::StartTls && !s.Tls) {
                // In other modes, or once TLS is on, a STARTTLS line falls through to 502.
                c.write("220 2.0.0 Ready to start TLS\r\n");
                if (!c.startTls(ctx_))
                    return;
                s.Tls = true;
            } else if (verb == "AUTH") {
                std::string user, password;
                // This prefix test is case-sensitive, so any other AUTH line, a lower-case "auth
                // plain" included, takes the LOGIN exchange.
                if (line.rfind("AUTH PLAIN", 0) == 0) {
                    // Index 11 skips "AUTH PLAIN ". With no initial response, the client gets an
                    // empty 334 and its next line is the blob.
                    std::string blob = line.size() > 11 ? line.substr(11) : std::string();
                    if (blob.empty()) {
                        c.write("334 \r\n");
                        if (!c.readLine(blob))
                            return;
                    }
                    const std::string plain = decodeBase64(blob);
                    // The decoded text is authorization id, NUL, user, NUL, password. For
                    // "\0u\0pw", a is 0, b is 2, the user is "u" and the password is "pw". Without
                    // two NULs both stay empty and the login fails.
                    const size_t a = plain.find('\0');
                    const size_t b = plain.find('\0', a + 1);
                    if (a != std::string::npos && b != std::string::npos) {
                        user = plain.substr(a + 1, b - a - 1);
                        password = plain.substr(b + 1);
                    }
                } else {
                    std::string u, p;
                    // The first answer after the two fixed challenges is taken as the user and the
                    // second as the password, each base64-decoded.
                    c.write("334 VXNlcm5hbWU6\r\n");
                    if (!c.readLine(u))
                        return;
                    c.write("334 UGFzc3dvcmQ6\r\n");
                    if (!c.readLine(p))
                        return;
                    user = decodeBase64(u);
                    password = decodeBase64(p);
                }
                // Only a successful login sets s.User, which MAIL checks.
                if (user == options_.User && password == options_.Password) {
                    s.User = user;
                    c.write("235 2.7.0 Authentication successful\r\n");
                } else {
                    c.write("535 5.7.8 Hibas felhasznalonev vagy jelszo\r\n");
                }
            } else if (verb == "MAIL") {
                // When AUTH is offered, MAIL before a successful login is refused and the session
                // keeps no sender.
                if (options_.OfferAuth && s.User.empty()) {
                    c.write("530 5.7.0 Authentication required\r\n");
                    continue;
                }
                // Keeps the text after the first colon as sent, so "MAIL FROM:<a@b>" stores
                // "<a@b>".
                s.MailFrom = line.substr(line.find(':') + 1);
                c.write("250 2.1.0 Ok\r\n");
            } else if (verb == "RCPT") {
                const std::string to = line.substr(line.find(':') + 1);
                // A refused recipient is not added to Recipients.
                if (!options_.RefusedRecipient.empty() && to == "<" + options_.RefusedRecipient + ">") {
                    c.write("550 5.1.1 Nincs ilyen postafiok\r\n");
                    continue;
                }
                s.Recipients.push_back(to);
                c.write("250 2.1.5 Ok\r\n");
            } else if (verb == "DATA") {
                c.write("354 End data with <CR><LF>.<CR><LF>\r\n");
                std::string data;
                // Reads until a line holding only a dot. A line starting with two dots loses one,
                // so "..x" is stored as ".x", and each line gets its CRLF back.
                while (c.readLine(line) && line != ".")
                    data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
                s.Data = data;
                c.write("250 2.0.0 Ok: queued\r\n");
            } else if (verb == "NOOP" || verb == "RSET") {
                c.write("250 2.0.0 Ok\r\n");
            } else if (verb == "QUIT") {
                c.write("221 2.0.0 Bye\r\n");
                return;
            } else {
                c.write("502 5.5.2 Command not recognized\r\n");
            }
        }
    }

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    SSL_CTX *ctx_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<SmtpSession> sessions_;
};

} // namespace vb::test
