/*
 * Tests the library binding and the library's SMTP behaviour end to end. It covers loading and
 * refusing libraries, putting off the unload, recipient handling, and real sends to a local SMTP
 * test server in plain, STARTTLS and implicit TLS modes. Received unfolds and searches the raw
 * message the server recorded, and decodeWords decodes encoded header words. configured prepares a
 * sender for a port and a security mode, with authentication and short timeouts. Most tests use
 * the process-wide Postrin() binding; a separate TPostrinLibrary is made where a test watches
 * loading itself.
 */
#include "app/appconfig.h"
#include "app/customemailconfig.h"
#include "app/postrin_binding.h"
#include "app/smtptestserver.h"
#include "platform/text/codepage.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vb {
namespace {

using test::SmtpSession;
using test::SmtpTestServer;
using test::TestCertificate;

// A message as the server received it: headers unfolded, parts found by their headers.
struct Received {
    QString text;
    // Latin-1 maps each byte to one character, so raw header bytes and base64 text come through
    // unchanged.
    explicit Received(const std::string &data) : text(QString::fromLatin1(data.data(), qsizetype(data.size()))) {}

    QStringList headerLines() const
    {
        QStringList out;
        // Only the text before the first blank line is header. A line that starts with a space or
        // a tab continues the previous header and is joined to it.
        for (const QString &line : text.left(text.indexOf("\r\n\r\n")).split("\r\n")) {
            if ((line.startsWith(' ') || line.startsWith('\t')) && !out.isEmpty())
                out.last() += line;
            else
                out << line;
        }
        return out;
    }
    QString header(const QString &name) const
    {
        // The first header of that name wins, matched without regard to case, and the value starts
        // after ": ".
        for (const QString &line : headerLines())
            if (line.startsWith(name + ": ", Qt::CaseInsensitive))
                return line.mid(name.size() + 2);
        return {};
    }
    // The base64 body of the part whose headers contain `marker`, decoded.
    QByteArray partBody(const QString &marker) const
    {
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            return {};
        // The body runs from the blank line after the marker to the next line that starts with
        // "--". When no such line follows, end is -1 and mid takes the rest of the text.
        const qsizetype start = text.indexOf("\r\n\r\n", at) + 4;
        const qsizetype end = text.indexOf("\r\n--", start);
        return QByteArray::fromBase64(text.mid(start, end - start).toLatin1());
    }
};

// Decodes RFC 2047 encoded words (B encoding, the two charsets the sender writes).
QString decodeWords(const QString &value)
{
    // Captures the charset and the base64 text of each =?charset?B?...?= word. Text between the
    // words is dropped, so the result is the decoded words joined together.
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?B\\?([^?]*)\\?="));
    QString out;
    auto it = word.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        const QByteArray bytes = QByteArray::fromBase64(m.captured(2).toLatin1());
        // Any charset other than UTF-8 is decoded as ISO-8859-2.
        out += m.captured(1) == "UTF-8" ? QString::fromUtf8(bytes) : decodeText(bytes, CodePage::Iso8859_2);
    }
    return out;
}

QByteArray samplePdf()
{
    // 31 is odd, so i*31 mod 256 runs through every byte value in each 256 steps, and the
    // attachment check catches any byte the transfer changes.
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    for (int i = 0; i < 20000; ++i)
        pdf += char(i * 31 % 256);
    pdf += "\n.\r\n..\r\n%%EOF\n";  // lines an SMTP server would take for the end of the data
    return pdf;
}

struct Sent {
    bool ok;
    QString error;
};

Sent sendWith(PostrinSender &sender)
{
    // The library may hand back an error string it allocated. TakePostrinString frees it and turns
    // a null pointer into an empty text.
    postrin::WideChar *error = nullptr;
    const bool ok = sender->Send(&error);
    return {ok, TakePostrinString(error)};
}

Sent testWith(PostrinSender &sender)
{
    postrin::WideChar *error = nullptr;
    const bool ok = sender->TestConnection(&error);
    return {ok, TakePostrinString(error)};
}

PostrinSender configured(int port, int security, const QString &password = QStringLiteral("Titok-123"))
{
    // Each setter returns the sender, so the calls chain. The two-second connect and read timeouts
    // keep a failing test from hanging.
    PostrinSender sender = Postrin().CreateSender();
    sender->SetHost(PostrinText(QStringLiteral("127.0.0.1")))
        ->SetPort(port)
        ->SetSecurity(security)
        ->SetUseAuthentication(1)
        ->SetUserName(PostrinText(QStringLiteral("ber@ceg.hu")))
        ->SetPassword(PostrinText(password))
        ->SetConnectTimeout(2000)
        ->SetReadTimeout(2000);
    return sender;
}

TEST(PostrinBinding, TheProgramLoadsTheBuiltLibraryFromItsOwnFolder)
{
    EXPECT_EQ(GetPostrinPath(), QStringLiteral(VB_BINARY_DIR "/bin/libpostrin.so"));
    ASSERT_TRUE(QFile::exists(GetPostrinPath()));
    LoadPostrin();
    EXPECT_TRUE(Postrin().IsLoaded());
    // With no live sender, the unload frees the library at once.
    UnloadPostrin();
    EXPECT_FALSE(Postrin().IsLoaded());
}

TEST(PostrinBinding, MissingLibraryRaisesTheSystemTextAndTriesAgainNextTime)
{
    QTemporaryDir emptyFolder;
    const QString saved = AppConfig().ProgramFolder;
    // The program folder is set to an empty directory, given with a trailing slash, so the default
    // path names a file that does not exist.
    AppConfig().ProgramFolder = emptyFolder.path() + "/";
    TPostrinLibrary library;
    // Two attempts show that a failed load leaves nothing loaded and that the next CreateSender
    // tries the file again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            library.CreateSender();
            ADD_FAILURE() << "a missing library loaded";
        } catch (const LibraryLoadError &e) {
            EXPECT_TRUE(e.message().contains(emptyFolder.path() + "/libpostrin.so")) << e.what();
            EXPECT_TRUE(e.message().contains("No such file or directory")) << e.what();
        }
        EXPECT_FALSE(library.IsLoaded());
    }
    AppConfig().ProgramFolder = saved;
}

TEST(PostrinBinding, LibraryWithoutTheExportIsRefusedByName)
{
    // libz.so.1 loads but has no CreatePostrin export, so the refusal names that export.
    TPostrinLibrary library(QStringLiteral("libz.so.1"));
    try {
        library.Load();
        FAIL() << "accepted a library without CreatePostrin";
    } catch (const LibraryLoadError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A DLL-ben nem található a \"CreatePostrin\" funkció!"));
    }
    EXPECT_FALSE(library.IsLoaded());
}

TEST(PostrinBinding, UnloadWaitsForTheLastSender)
{
    TPostrinLibrary library(GetPostrinPath());
    PostrinSender sender = library.CreateSender();
    // The copy is a second reference, so two senders are now live.
    PostrinSender copy = sender;
    // The unload is put off while senders live.
    library.Unload();
    ASSERT_TRUE(library.IsLoaded()) << "the library went while a sender was alive";
    sender.reset();
    // The copy still works after the first reference is gone, because the library stayed loaded.
    EXPECT_EQ(copy->SetSubject(PostrinText("x"))->GetRecipientCount(), 0);
    copy.reset();
    // Releasing the last sender carries out the pending unload.
    EXPECT_FALSE(library.IsLoaded());
    // CreateSender loads the library again after such an unload.
    PostrinSender again = library.CreateSender();
    EXPECT_TRUE(library.IsLoaded());
}

TEST(PostrinBinding, TheBlindCopyStaysFromOneAddresseeToTheNextUntilClear)
{
    PostrinSender sender = Postrin().CreateSender();
    sender->AddBcc(PostrinText("irattar@ceg.hu"))->AddRecipient(PostrinText("a@example.hu"));
    EXPECT_EQ(sender->GetRecipientCount(), 2);
    // ClearRecipients drops the addressees but keeps the blind copy, so one new addressee gives a
    // count of 2 again.
    EXPECT_EQ(sender->ClearRecipients()->AddRecipient(PostrinText("b@example.hu"))->GetRecipientCount(), 2);
    EXPECT_EQ(sender->Clear()->GetRecipientCount(), 1);
}

TEST(PostrinSmtp, PlainSendDeliversEncodedHeadersBodyAndTheSameAttachmentBytes)
{
    SmtpTestServer server({});
    PostrinSender sender = configured(server.port(), postrin::psNone);
    const QByteArray pdf = samplePdf();
    TPostrinByteStream stream(pdf);
    stream.Seek(100, 0, nullptr);  // the sender reads the whole content, wherever the stream stands
    sender->SetFromAddress(PostrinText("ber@ceg.hu"))
        ->SetFromName(PostrinText(QStringLiteral("Kovács és Társa Kft.")))
        ->AddRecipient(PostrinText("dolgozo@example.hu"))
        ->AddBcc(PostrinText("irattar@ceg.hu"))
        ->AddBcc(PostrinText(""))
        ->SetCharset(PostrinText("ISO-8859-2"))
        ->SetSubject(PostrinText(QStringLiteral("Fizetési jegyzék – 2026. december")))
        ->SetBody(PostrinText(QStringLiteral("Tisztelt Dolgozó!\n\nA jelszó a TAJ száma.\n.\n")), PostrinText(""))
        ->AddAttachment(PostrinText(QStringLiteral("fizetési jegyzék 202612.pdf")), &stream);
    const Sent sent = sendWith(sender);
    ASSERT_TRUE(sent.ok) << sent.error.toStdString();
    EXPECT_TRUE(sent.error.isEmpty());

    const auto sessions = server.waitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    const SmtpSession &s = sessions[0];
    EXPECT_EQ(s.User, "ber@ceg.hu");
    EXPECT_EQ(s.MailFrom, "<ber@ceg.hu>");
    // The blind copy gets its own envelope recipient, while the next check shows that the message
    // text never mentions it.
    EXPECT_EQ(s.Recipients, (std::vector<std::string>{"<dolgozo@example.hu>", "<irattar@ceg.hu>"}));
    const Received m(s.Data);
    EXPECT_FALSE(m.text.contains("irattar")) << "the blind copy shows in the message";
    EXPECT_EQ(m.header("To"), "dolgozo@example.hu");
    // "–" is not in Latin-2: the subject falls back to UTF-8 rather than lose it.
    EXPECT_EQ(decodeWords(m.header("Subject")), QStringLiteral("Fizetési jegyzék – 2026. december"));
    // The display name goes as an ISO-8859-2 encoded word, followed by the address in angle
    // brackets.
    EXPECT_TRUE(m.header("From").startsWith("=?ISO-8859-2?B?")) << m.header("From").toStdString();
    EXPECT_EQ(decodeWords(m.header("From")), QStringLiteral("Kovács és Társa Kft."));
    EXPECT_TRUE(m.header("From").endsWith("<ber@ceg.hu>"));
    EXPECT_EQ(m.header("MIME-Version"), "1.0");
    EXPECT_EQ(decodeText(m.partBody("charset=\"ISO-8859-2\""), CodePage::Iso8859_2),
              QStringLiteral("Tisztelt Dolgozó!\r\n\r\nA jelszó a TAJ száma.\r\n.\r\n"));
    // The attachment's name goes as a percent-encoded UTF-8 filename parameter.
    EXPECT_TRUE(m.text.contains("filename*=UTF-8''fizet%C3%A9si%20jegyz%C3%A9k%20202612.pdf"));
    // The decoded attachment equals the original bytes, including the lines made of dots.
    EXPECT_EQ(m.partBody("Content-Type: application/pdf"), pdf);
}

TEST(PostrinSmtp, LineBreaksCannotAddHeadersOrCommands)
{
    SmtpTestServer server({});
    PostrinSender sender = configured(server.port(), postrin::psNone);
    sender->SetFromAddress(PostrinText("ber@ceg.hu"))
        ->SetFromName(PostrinText("Bér\r\nBcc: kem@evil.hu"))
        ->AddRecipient(PostrinText("dolgozo@example.hu"))
        ->SetSubject(PostrinText("Jegyzék\r\nX-Injected: 1\r\n\r\nhamis törzs"))
        ->SetBody(PostrinText("szöveg"), PostrinText(""));
    ASSERT_TRUE(sendWith(sender).ok);
    const auto sessions = server.waitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    // After unfolding, no header line may start with one of the injected names.
    for (const QString &line : Received(sessions[0].Data).headerLines()) {
        EXPECT_FALSE(line.startsWith("Bcc:", Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.startsWith("X-Injected")) << line.toStdString();
    }
    EXPECT_EQ(sessions[0].Recipients, std::vector<std::string>{"<dolgozo@example.hu>"});

    // An address cannot carry a second command into the envelope: refused before connecting.
    sender->ClearRecipients()->AddRecipient(PostrinText("a@example.hu>\r\nRCPT TO:<kem@evil.hu"));
    const Sent refused = sendWith(sender);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("Érvénytelen e-mail cím: \""))) << refused.error.toStdString();
    // The server still has one session, so the refused send opened none.
    EXPECT_EQ(server.waitForSessions(1).size(), 1u);
}

TEST(PostrinSmtp, StartTlsAndImplicitTlsSendOverAVerifiedConnection)
{
    TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    // Each mode runs against its own server with the test certificate and key.
    for (const auto mode : {SmtpTestServer::Mode::StartTls, SmtpTestServer::Mode::ImplicitTls}) {
        SmtpTestServer::Options options;
        options.Security = mode;
        options.CertFile = cert.CertFile().toStdString();
        options.KeyFile = cert.KeyFile().toStdString();
        SmtpTestServer server(options);
        const int security = mode == SmtpTestServer::Mode::StartTls ? postrin::psStartTls : postrin::psSslTls;
        PostrinSender sender = configured(server.port(), security);
        // SetCaFile makes the sender trust the test certificate for this connection.
        sender->SetCaFile(PostrinText(cert.CertFile()))
            ->SetFromAddress(PostrinText("ber@ceg.hu"))
            ->AddRecipient(PostrinText("dolgozo@example.hu"))
            ->SetSubject(PostrinText("TLS"))
            ->SetBody(PostrinText("titkos"), PostrinText(""));
        const Sent tested = testWith(sender);
        EXPECT_TRUE(tested.ok) << tested.error.toStdString();
        const Sent sent = sendWith(sender);
        ASSERT_TRUE(sent.ok) << sent.error.toStdString();
        // There are two sessions: one from TestConnection and one from Send.
        const auto sessions = server.waitForSessions(2);
        ASSERT_EQ(sessions.size(), 2u);
        for (const SmtpSession &s : sessions) {
            EXPECT_TRUE(s.Tls);
            EXPECT_EQ(s.User, "ber@ceg.hu");
        }
        EXPECT_EQ(Received(sessions[1].Data).partBody("text/plain"), QByteArray("titkos"));
        // The commands before STARTTLS were EHLO and STARTTLS only: the login went encrypted.
        if (mode == SmtpTestServer::Mode::StartTls) {
            EXPECT_EQ(sessions[1].Commands.at(1), "STARTTLS");
        }
    }
}

TEST(PostrinSmtp, AnUntrustedCertificateOrAMissingStartTlsIsRefused)
{
    TestCertificate cert;
    ASSERT_TRUE(cert.ok());
    SmtpTestServer::Options options;
    options.Security = SmtpTestServer::Mode::ImplicitTls;
    options.CertFile = cert.CertFile().toStdString();
    options.KeyFile = cert.KeyFile().toStdString();
    SmtpTestServer tlsServer(options);
    PostrinSender sender = configured(tlsServer.port(), postrin::psSslTls);
    const Sent untrusted = testWith(sender);  // the system's store does not know the test's certificate
    EXPECT_FALSE(untrusted.ok);
    EXPECT_TRUE(untrusted.error.startsWith(QStringLiteral("A kapcsolódás nem sikerült: "))) << untrusted.error.toStdString();

    SmtpTestServer plainServer({});  // offers no STARTTLS: the login must not go out in the clear
    PostrinSender noTls = configured(plainServer.port(), postrin::psStartTls);
    EXPECT_FALSE(testWith(noTls).ok);
    // With no STARTTLS on offer, the client gives up before any AUTH command.
    for (const SmtpSession &s : plainServer.waitForSessions(1))
        for (const std::string &command : s.Commands)
            EXPECT_NE(command, "AUTH");
}

TEST(PostrinSmtp, TheServersRefusalsComeBackAsFailureWithItsText)
{
    SmtpTestServer::Options options;
    options.RefusedRecipient = "nincs@example.hu";
    SmtpTestServer server(options);

    // The wrong password makes the test server refuse the login with 535.
    PostrinSender wrong = configured(server.port(), postrin::psNone, QStringLiteral("rossz"));
    const Sent tested = testWith(wrong);
    EXPECT_FALSE(tested.ok);
    EXPECT_TRUE(tested.error.contains("535 5.7.8 Hibas felhasznalonev vagy jelszo")) << tested.error.toStdString();
    wrong->SetFromAddress(PostrinText("ber@ceg.hu"))->AddRecipient(PostrinText("dolgozo@example.hu"));
    const Sent sent = sendWith(wrong);
    EXPECT_FALSE(sent.ok);
    EXPECT_TRUE(sent.error.contains("535")) << sent.error.toStdString();
    postrin::WideChar *last = nullptr;
    wrong->GetLastError(&last);
    // GetLastError gives the same text that Send returned.
    EXPECT_EQ(TakePostrinString(last), sent.error);

    PostrinSender refused = configured(server.port(), postrin::psNone);
    refused->SetFromAddress(PostrinText("ber@ceg.hu"))->AddRecipient(PostrinText("nincs@example.hu"));
    const Sent noMailbox = sendWith(refused);
    EXPECT_FALSE(noMailbox.ok);
    EXPECT_TRUE(noMailbox.error.contains("550 5.1.1 Nincs ilyen postafiok")) << noMailbox.error.toStdString();
    // A refused recipient stops the message, so the server stored none.
    EXPECT_TRUE(server.messages().empty());

    // A server that offers no login cannot confirm the user name and password.
    SmtpTestServer::Options noLogin;
    noLogin.OfferAuth = false;
    SmtpTestServer open(noLogin);
    PostrinSender unchecked = configured(open.port(), postrin::psNone);
    const Sent notChecked = testWith(unchecked);
    EXPECT_FALSE(notChecked.ok);
    EXPECT_TRUE(notChecked.error.contains(QStringLiteral("nem kínál bejelentkezést"))) << notChecked.error.toStdString();
    // Without authentication, the same server passes the test.
    unchecked->SetUseAuthentication(0);
    EXPECT_TRUE(testWith(unchecked).ok);
}

TEST(PostrinSmtp, CompanySettingsTestGivesTheDialogsTexts)
{
    SmtpTestServer server({});
    TEmailServerSettings settings{QStringLiteral("127.0.0.1"), server.port(), 0, QStringLiteral("ber@ceg.hu"),
                                  QStringLiteral("Titok-123")};
    const TEmailSettingsTestResult ok = TestCompanyEmailSettings(settings);
    EXPECT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Message, QStringLiteral("Az e-mail beállítások tesztelése SIKERES!"));
    EXPECT_TRUE(Postrin().IsLoaded()) << "the library stays loaded after the test";

    settings.Password = QStringLiteral("rossz");
    const TEmailSettingsTestResult bad = TestCompanyEmailSettings(settings);
    EXPECT_FALSE(bad.Ok);
    EXPECT_TRUE(bad.Message.startsWith(QStringLiteral("Hiba az e-mail beállítások tesztelése során!\r\n\r\n")));
    EXPECT_TRUE(bad.Message.contains("535")) << bad.Message.toStdString();

    // The port comes from a server that is destroyed at once, so nothing listens on it during the
    // test.
    const int closedPort = [] {
        SmtpTestServer gone({});
        return gone.port();
    }();
    settings.Port = closedPort;
    const TEmailSettingsTestResult unreachable = TestCompanyEmailSettings(settings);
    EXPECT_FALSE(unreachable.Ok);
    // Only that some text follows the error prefix is checked, not its wording.
    EXPECT_GT(unreachable.Message.size(), QStringLiteral("Hiba az e-mail beállítások tesztelése során!\r\n\r\n").size());

    // An empty host gives a fixed message after the prefix.
    settings.Host.clear();
    EXPECT_EQ(TestCompanyEmailSettings(settings).Message,
              QStringLiteral("Hiba az e-mail beállítások tesztelése során!\r\n\r\nNincs megadva a levelező szerver."));
}

} // namespace
} // namespace vb
