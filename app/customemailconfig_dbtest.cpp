/*
 * Tests TCustomEmailConfig against a real company database and a local SMTP test server. Each test
 * gets a fresh company with a secret key file in the test home, so that SealSecret and OpenSecret
 * work. storeSettings writes the e-mail columns of the company row as the company dialog does. The
 * tests then load them through Create and check what reaches the server when mail is sent.
 */
#include "app/companytestfixture.h"
#include "app/customemailconfig.h"
#include "app/secretstore.h"
#include "app/smtptestserver.h"

using namespace vb;

namespace {

class EmailConfig : public test::CompanyFixture {
protected:
    void SetUp() override
    {
        CompanyFixture::SetUp();
        // Seals and opens need this key file. It has to be set before any password is stored or
        // loaded.
        SetSecretKeyFile(home.filePath("secret.key"));
        createCompany("Minta Kft.", "12345678-2-42");
    }
    void TearDown() override
    {
        // Resets the key file setting before the base class tears the company down.
        SetSecretKeyFile({});
        CompanyFixture::TearDown();
    }
    // The e-mail columns of the company row as the company dialog saves them.
    void storeSettings(const QVariant &port, const QVariant &security, const QString &storedPassword)
    {
        // The host is stored with spaces around it, to show that Load keeps them and IsConfigured
        // trims them.
        db::Statement st(*dm->tr_FIRM,
                         "update CEG set EMAIL = 'iroda@minta.hu', EMAIL_CIM = 'ber@minta.hu', EMAIL_BCC = 'irattar@minta.hu', "
                         "EMAIL_NEV = :NEV, EMAIL_SERVER = ' 127.0.0.1 ', EMAIL_PORT = :PORT, EMAIL_SSL = :SSL, "
                         "EMAIL_USERNAME = 'ber@ceg.hu', EMAIL_PASSWORD = :PW");
        st.setParam("NEV", QStringLiteral("Minta Kft. bérszámfejtés"));
        st.setParam("PORT", port);
        st.setParam("SSL", security);
        st.setParam("PW", storedPassword);
        st.execute();
        // Commits while keeping tr_FIRM open, because the Load calls that follow read through that
        // same transaction.
        dm->tr_FIRM->commitRetaining();
    }
};

// A payslip-module style subclass: its own field, cleared and loaded with the rest.
class TTemplateEmailConfig : public TCustomEmailConfig {
public:
    using TCustomEmailConfig::TCustomEmailConfig;
    void Clear() override
    {
        TCustomEmailConfig::Clear();
        Template.clear();
    }
    // Reads the base columns first and then sets its own field. Create runs this override only
    // because it calls Load after construction.
    void Load() override
    {
        TCustomEmailConfig::Load();
        Template = QStringLiteral("fizetes.txt");
    }
    QString Template;
};

} // namespace

// A sealed password is opened by Load, and the stored column holds only the sealed form. Clear
// resets everything, and a password stored in the clear is read as it is.
TEST_F(EmailConfig, LoadReadsTheCompanyRowOpensTheSealedPasswordAndTakesAnOldClearOne)
{
    storeSettings(2525, 1, SealSecret(QStringLiteral("Titok-123")));
    auto config = TCustomEmailConfig::Create(*dm->tr_FIRM);
    EXPECT_EQ(config->CompanyEmail, "iroda@minta.hu");
    EXPECT_EQ(config->FromAddress, "ber@minta.hu");
    EXPECT_EQ(config->Bcc, "irattar@minta.hu");
    EXPECT_EQ(config->FromName, QStringLiteral("Minta Kft. bérszámfejtés"));
    EXPECT_EQ(config->Host, " 127.0.0.1 ");
    EXPECT_EQ(config->Port, 2525);
    EXPECT_EQ(config->Security, 1);
    EXPECT_EQ(config->UserName, "ber@ceg.hu");
    EXPECT_EQ(config->Password, "Titok-123");
    EXPECT_TRUE(config->IsConfigured());

    // What the database holds is not the password.
    db::Statement st(*dm->tr_FIRM, "select EMAIL_PASSWORD from CEG");
    st.open();
    ASSERT_TRUE(st.fetch());
    EXPECT_FALSE(st.value(0).toString().contains("Titok"));
    // The stored value is the sealed form and does not contain the plain text.
    EXPECT_TRUE(IsSealedSecret(st.value(0).toString()));

    config->Clear();
    EXPECT_TRUE(config->Password.isEmpty() && config->Host.isEmpty() && config->FromName.isEmpty());
    EXPECT_EQ(config->Port, 0);
    EXPECT_EQ(config->Security, 0);
    EXPECT_FALSE(config->IsConfigured());

    // Null port and security read as 0; a password stored in the clear by an earlier version reads.
    storeSettings(QVariant(), QVariant(), QStringLiteral("regi-jelszo"));
    // Create with a subclass builds that subclass. The virtual Load then runs the subclass's
    // override.
    auto subclassed = TCustomEmailConfig::Create<TTemplateEmailConfig>(*dm->tr_FIRM);
    EXPECT_EQ(subclassed->Port, 0);
    EXPECT_EQ(subclassed->Security, 0);
    EXPECT_EQ(subclassed->Password, "regi-jelszo");
    EXPECT_EQ(subclassed->Template, "fizetes.txt") << "Create runs the subclass's Load";
    EXPECT_FALSE(subclassed->IsConfigured()) << "no port";
}

// Sends one message with a binary PDF attachment through a sender that CreateSender set up from
// the stored settings. The test then inspects the SMTP session the server recorded.
TEST_F(EmailConfig, TheConfiguredSenderLogsInAndSendsWithTheCompanysSenderAndBlindCopy)
{
    test::SmtpTestServer::Options options;
    options.SmallPort = true;
    test::SmtpTestServer server(options);
    // Security 0 means the connection is not encrypted, as the test server expects.
    storeSettings(server.port(), 0, SealSecret(QStringLiteral("Titok-123")));
    auto config = TCustomEmailConfig::Create(*dm->tr_FIRM);
    PostrinSender sender = config->CreateSender();
    // The length is passed explicitly because the bytes contain a zero byte, which would end a
    // plain C string.
    const QByteArray pdf("%PDF-1.4\n\x00\x01\xFF binary\n%%EOF\n", 28);
    TPostrinByteStream stream(pdf);
    sender->SetCharset(PostrinText("ISO-8859-2"))
        ->AddRecipient(PostrinText("kiss.anna@example.hu"))
        ->SetSubject(PostrinText(QStringLiteral("Bérjegyzék")))
        ->SetBody(PostrinText("Mellékelve."), PostrinText(""))
        ->AddAttachment(PostrinText("berjegyzek.pdf"), &stream);
    postrin::WideChar *error = nullptr;
    const bool ok = sender->Send(&error);
    const QString text = TakePostrinString(error);
    ASSERT_TRUE(ok) << text.toStdString();

    const auto sessions = server.waitForSessions(1);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].User, "ber@ceg.hu");
    EXPECT_EQ(sessions[0].MailFrom, "<ber@minta.hu>");
    // The envelope recipients are the addressee followed by the company's Bcc address.
    EXPECT_EQ(sessions[0].Recipients, (std::vector<std::string>{"<kiss.anna@example.hu>", "<irattar@minta.hu>"}));
    const QString data = QString::fromLatin1(sessions[0].Data);
    EXPECT_TRUE(data.contains("<ber@minta.hu>"));
    // The Bcc address must not appear anywhere in the transmitted message, headers included.
    EXPECT_FALSE(data.contains("irattar"));
    const qsizetype part = data.indexOf("Content-Type: application/pdf");
    ASSERT_GE(part, 0);
    // The attachment body starts after the blank line that follows its part headers, and ends at
    // the next boundary line.
    const qsizetype start = data.indexOf("\r\n\r\n", part) + 4;
    EXPECT_EQ(QByteArray::fromBase64(data.mid(start, data.indexOf("\r\n--", start) - start).toLatin1()), pdf);
}
