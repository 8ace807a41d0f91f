/*
 * Database tests of the company data module, run against a fixture with a system database and one
 * open company. Each test builds a Tdm_CEG on the fixture's Tdm_MAIN. Most tests put the company
 * row in edit with EditOrInsert and end with Save or Cancel, then check what a separate
 * transaction sees as committed in the company database and in the company list. Questions and
 * messages go to the fixture's recording ui, so a test can script answers and also check that
 * nothing was asked. The town chooser and the sealing key file are process-wide, so SetUp and
 * TearDown set them around every test.
 */
#include "app/dm_ceg.h"

#include "app/companytestfixture.h"
#include "app/companytests.h"
#include "app/irsz.h"
#include "app/secretstore.h"
#include "app/smtptestserver.h"
#include "platform/core/berexception.h"
#include "platform/db/transaction.h"

#include <QProcess>

using namespace vb;

namespace {

class CompanyData : public test::CompanyFixture {
protected:
    void SetUp() override
    {
        CompanyFixture::SetUp();
        // Sealing and opening use a key file under the fixture's home folder; TearDown resets the
        // setting so no later test inherits it.
        SetSecretKeyFile(home.filePath("kulcs/secretstore.key"));
        // A new company row takes this as AKTUALISEV, which NewRowGetsTheDefaults checks as 2024.
        AppConfig().Company.Year = 2024;
        companyId = createCompany(QStringLiteral("Béta Kft."), QStringLiteral("87654321-2-13"));
        firmSql("update CEG set IRSZ = '1051', HELYSEG = 'Budapest', UTCA = 'Nádor utca', NEMFOTEVGYAKORLATIKEPZES = 3");
        // The chooser is global and a test's lambda captures that test's locals, so it is reset
        // both here and in TearDown. Otherwise a later test could call a lambda whose captures no
        // longer exist.
        DefaultHelysegChooser() = nullptr;
    }
    void TearDown() override
    {
        DefaultHelysegChooser() = nullptr;
        SetSecretKeyFile(QString());
        CompanyFixture::TearDown();
    }
    // A value of the company database as another transaction sees it: only what was committed.
    QVariant committedFirm(const QString &sql)
    {
        db::Transaction tr(dm->db_FIRM);
        db::Statement st(tr, sql);
        st.open();
        return st.fetch() ? st.value(0) : QVariant();
    }
    // Shortcut to a column of the company row dataset by its Latin-1 name.
    db::TField &field(Tdm_CEG &ceg, const char *name) { return ceg.eds_CEG.fieldByName(QLatin1String(name)); }

    int companyId = 0;
};

} // namespace

TEST_F(CompanyData, NewRowGetsTheDefaults)
{
    // With no row in CEG, EditOrInsert must insert one, so every check below is of the values a
    // fresh row starts with.
    firmSql("delete from CEG");
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    ASSERT_EQ(ceg.eds_CEG.state(), db::DataSetState::Insert);
    for (const char *zero : {"ELTERO_BEV_HAT", "M_E_V_TARTOZAS", "KONYVELO_IRODA", "ATALANYADOZO", "KTGVETESISZERV", "TAKISZ",
                             "NONPROFITVALL", "COVID", "COVID202011", "UZEMANYAGSZOCHO", "EMAIL_SSL"})
        EXPECT_EQ(field(ceg, zero).value().toInt(), 0) << zero;
    for (const char *one : {"KULONADOARANYOSIT", "KISVALLALKOZAS", "KKVHOZZAJARULAS", "FIZJEGYZEKPOTLEK", "GARANTALTBERMIN"})
        EXPECT_EQ(field(ceg, one).value().toInt(), 1) << one;
    EXPECT_EQ(field(ceg, "NEMFOTEVGYAKORLATIKEPZES").value().toInt(), 3);
    EXPECT_EQ(field(ceg, "AKTUALISEV").value().toInt(), 2024);

    // A private employer with only a tax identifier: the empty mask counts as no tax number.
    field(ceg, "NEV").setValue(QStringLiteral("Magán Márta"));
    field(ceg, "IRSZ").setValue(QStringLiteral("1051"));
    field(ceg, "UTCA").setValue(QStringLiteral("Fő utca"));
    // The bare mask holds no digits, so the save stores null as the tax number in both the company
    // row and its CEGEK line, and the tax identifier alone satisfies the check.
    field(ceg, "ADOSZAM").setValue(QStringLiteral("--"));
    field(ceg, "ADOAZONOSITO").setValue(QStringLiteral("8414071007"));
    EXPECT_FALSE(ceg.TaxNumberRequired());
    // Save commits over both attachments, so value(), which reads the system database, already
    // sees the new name.
    ceg.Save();
    EXPECT_EQ(committedFirm("select NEV from CEG").toString(), QStringLiteral("Magán Márta"));
    EXPECT_TRUE(committedFirm("select ADOSZAM from CEG").isNull());
    EXPECT_EQ(value(QStringLiteral("select CEGNEV from CEGEK where CEG_ID = %1").arg(companyId)).toString(), QStringLiteral("Magán Márta"));
    EXPECT_TRUE(value(QStringLiteral("select ADOSZAM from CEGEK where CEG_ID = %1").arg(companyId)).isNull());
    EXPECT_TRUE(ui.asked().isEmpty());
}

TEST_F(CompanyData, PostalCodeFillsTheTown)
{
    firmSql("insert into IRANYITOSZAM (IRSZ, HELYSEG) values ('7400', 'Kaposvár')");
    firmSql("insert into IRANYITOSZAM (IRSZ, HELYSEG) values ('8181', 'Kiskovácsi')");
    firmSql("insert into IRANYITOSZAM (IRSZ, HELYSEG) values ('8181', 'Berhida')");
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();

    // A padded Budapest code with a line break is set first, to show that such input raises no
    // question either.
    field(ceg, "IRSZ").setValue(QStringLiteral(" 1051\r\n"));
    field(ceg, "IRSZ").setValue(QStringLiteral("7400"));
    EXPECT_EQ(field(ceg, "HELYSEG").asString(), QStringLiteral("Kaposvár"));
    EXPECT_TRUE(ui.asked().isEmpty()) << "a known pair or a Budapest code is never offered for storing";

    QStringList offered;
    // Replacing the chooser lets the test see which towns are offered for a code that has two, and
    // lets it pick the last one.
    DefaultHelysegChooser() = [&](const QStringList &towns, QString &town) {
        offered = towns;
        town = towns.last();
        return true;
    };
    field(ceg, "IRSZ").setValue(QStringLiteral("8181"));
    // The two rows were inserted in the opposite order, so the offered list arrives sorted by town
    // name.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Berhida"), QStringLiteral("Kiskovácsi")}));
    EXPECT_EQ(field(ceg, "HELYSEG").asString(), QStringLiteral("Kiskovácsi"));

    // A known town typed in another case is found by the look-up: nothing offered.
    field(ceg, "IRSZ").setValue(QStringLiteral("7400"));
    field(ceg, "HELYSEG").setValue(QStringLiteral("kaposvár"));
    EXPECT_TRUE(ui.asked().isEmpty());

    // Cancelling the choice leaves the town as it was; the new pair is then offered (No).
    DefaultHelysegChooser() = [](const QStringList &, QString &) { return false; };
    // The chooser refuses, so the town keeps its typed value. The No answers the question that
    // follows, so the new pair is not stored.
    ui.answerNo();
    field(ceg, "IRSZ").setValue(QStringLiteral("8181"));
    EXPECT_EQ(field(ceg, "HELYSEG").asString(), QStringLiteral("kaposvár"));
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked().front().caption, IrszMissingCaption);
    // committedFirm reads through its own transaction, so null here means the pair was neither
    // written nor committed.
    EXPECT_TRUE(committedFirm("select HELYSEG from IRANYITOSZAM where IRSZ = '8181' and HELYSEG = 'kaposvár'").isNull());

    // A new pair is offered once and stored as typed.
    field(ceg, "HELYSEG").clear();
    ui.answerYes();
    // Code 9999 has no town, so the town is typed after the code. That new pair raises the
    // question, and Yes stores it at once, where another transaction already sees it.
    field(ceg, "IRSZ").setValue(QStringLiteral("9999"));
    field(ceg, "HELYSEG").setValue(QStringLiteral("Újfalu"));
    EXPECT_EQ(ui.texts(UiRequestKind::Question).last(), IrszMissingQuestion);
    EXPECT_EQ(committedFirm("select HELYSEG from IRANYITOSZAM where IRSZ = '9999'").toString(), QStringLiteral("Újfalu"));
}

TEST_F(CompanyData, AccountNumberSetsTheBank)
{
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    // The bank follows the first three digits of the account number: "11773016-…" gives "117", and
    // the three-part "10918001-…" gives "109".
    field(ceg, "BANKSZAMLASZAM").setValue(QStringLiteral("11773016-12345678"));
    EXPECT_EQ(field(ceg, "PENZINTEZET_ID").asString(), QStringLiteral("117"));
    field(ceg, "BANKSZAMLASZAM").setValue(QStringLiteral("10918001-00000012-34560001"));
    EXPECT_EQ(field(ceg, "PENZINTEZET_ID").asString(), QStringLiteral("109"));
    // Clearing the account clears the bank too, rather than keeping the last one found.
    field(ceg, "BANKSZAMLASZAM").clear();
    EXPECT_TRUE(field(ceg, "PENZINTEZET_ID").isNull());
}

TEST_F(CompanyData, DuplicateTaxNumberIsRefusedNamingBoth)
{
    // A live (TOROLT = 0) second company in the system list holds the number the test is about to
    // give the open company.
    sql("insert into CEGEK (CEG_ID, CEGNEV, DBNEV, ADOSZAM, TOROLT) values (9001, 'Alfa Zrt.', 'alfa', '12345678-2-42', 0)");
    Tdm_CEG ceg(*dm);
    bool focused = false;
    ceg.OnFocusTaxNumber = [&] { focused = true; };
    ceg.EditOrInsert();
    field(ceg, "ADOSZAM").setValue(QStringLiteral("12345678-2-42"));
    // The refusal quotes the number, the empty tax identifier and both company names, and it also
    // calls OnFocusTaxNumber.
    try {
        ceg.Save();
        FAIL() << "a second live company with the same tax number was saved";
    } catch (const ber_EXCEPTION &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ez az adószámú \"12345678-2-42\" vagy adóazonosítójú \"\" cég már létezik a rendszerben!")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Alfa Zrt."))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Béta Kft."))) << e.message().toStdString();
    }
    EXPECT_TRUE(focused);
    // Cancel rolls back, so the committed number stays the one the fixture created the company
    // with.
    ceg.Cancel();
    EXPECT_EQ(committedFirm("select ADOSZAM from CEG").toString(), QStringLiteral("87654321-2-13"));

    // A deleted company with the number gives way: its list row goes.
    sql("update CEGEK set TOROLT = 1 where CEG_ID = 9001");
    // After a Cancel, the same module can edit the row again.
    ceg.EditOrInsert();
    field(ceg, "ADOSZAM").setValue(QStringLiteral("12345678-2-42"));
    ceg.Save();
    EXPECT_TRUE(value("select CEG_ID from CEGEK where CEG_ID = 9001").isNull());
    EXPECT_EQ(value(QStringLiteral("select ADOSZAM from CEGEK where CEG_ID = %1").arg(companyId)).toString(), QStringLiteral("12345678-2-42"));
}

TEST_F(CompanyData, CompanyListFollowsTheSaveOrNeitherChanges)
{
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    field(ceg, "NEV").setValue(QStringLiteral("Gamma Árvíztűrő Kft."));
    field(ceg, "KIFIZETES_HONAP").setValue(1);
    field(ceg, "KIFIZETES_NAP").setValue(10);
    field(ceg, "KIVA").setValue(1);

    // Another clerk holds the company's list row: the list cannot follow, so the row is not saved either.
    db::Transaction other(dm->db_MAIN);
    db::Statement hold(other, QStringLiteral("update CEGEK set UTOLSOHASZNALAT = current_timestamp where CEG_ID = %1").arg(companyId));
    hold.execute();
    EXPECT_ANY_THROW(ceg.Save());
    // Neither attachment committed anything and the settings were not refreshed: the failed
    // two-phase commit leaves the company row, the list and AppConfig as they were.
    EXPECT_EQ(committedFirm("select NEV from CEG").toString(), QStringLiteral("Béta Kft."));
    EXPECT_EQ(value(QStringLiteral("select CEGNEV from CEGEK where CEG_ID = %1").arg(companyId)).toString(), QStringLiteral("Béta Kft."));
    EXPECT_EQ(AppConfig().Company.CompanyName, QStringLiteral("Béta Kft."));

    // Once the lock is gone, the same module saves again, because a refused save leaves the row in
    // edit.
    other.rollback();
    ceg.Save();
    EXPECT_EQ(committedFirm("select NEV from CEG").toString(), QStringLiteral("Gamma Árvíztűrő Kft."));
    EXPECT_EQ(value(QStringLiteral("select CEGNEV from CEGEK where CEG_ID = %1").arg(companyId)).toString(), QStringLiteral("Gamma Árvíztűrő Kft."));
    const TCompanyConfig &company = AppConfig().Company;
    EXPECT_EQ(company.CompanyName, QStringLiteral("Gamma Árvíztűrő Kft."));
    // The settings hold the stored codes shifted by one: KIFIZETES_HONAP 1 gives offset 2 and KIVA
    // 1 gives status 2. This is the same shift afterCompanyConnect applies when a company opens.
    EXPECT_EQ(company.PaydayMonthOffset, 2);
    EXPECT_EQ(company.PaydayDay.toInt(), 10);
    EXPECT_EQ(company.KivaStatus, 2);
}

TEST_F(CompanyData, EmailPasswordIsSealedAtRest)
{
    const QString password = QStringLiteral("Szupertitkos-Jelszó-42");
    {
        Tdm_CEG ceg(*dm);
        ceg.EditOrInsert();
        field(ceg, "EMAIL_SERVER").setValue(QStringLiteral("smtp.example.hu"));
        field(ceg, "EMAIL_PORT").setValue(587);
        // The blanks around the password are trimmed before sealing; the round trip at the end
        // gets the bare password back.
        ceg.SetSecret(TCompanySecret::EmailPassword, QStringLiteral("  ") + password + QStringLiteral(" "));
        ceg.SetSecret(TCompanySecret::AuthenticatorSeed, QStringLiteral("JBFHX9CSUMMI2IFV"));
        // Even before the save, the field holds the sealed text rather than the clear one.
        EXPECT_FALSE(field(ceg, "EMAIL_PASSWORD").asString().contains(password));
        ceg.Save();
        EXPECT_EQ(AppConfig().Company.AuthenticatorSeed, QStringLiteral("JBFHX9CSUMMI2IFV"));
    }
    // Cleared so that the check after reopening proves the seed was read again from the row.
    AppConfig().Company.AuthenticatorSeed.clear();
    const QString file = dm->CompanyDatabasePath(AppConfig().Company.DatabaseName);
    // Closed before another process and a raw read look at the database file.
    dm->CloseCompanyDatabase();

    QProcess isql;
    // isql-fb is the Firebird command-line client; "-ch UTF8" makes it print the columns as UTF-8,
    // so the text checks below compare like with like.
    isql.start("isql-fb", {"-q", "-ch", "UTF8", file});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("select EMAIL_PASSWORD, QUELRICINIT from CEG;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    const QString out = QString::fromUtf8(isql.readAllStandardOutput());
    // Both sealed columns are expected to carry the "enc1:" marker, and neither clear value may
    // appear in the output.
    EXPECT_TRUE(out.contains(QStringLiteral("enc1:"))) << out.toStdString() << isql.readAllStandardError().toStdString();
    EXPECT_FALSE(out.contains(password)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("JBFHX9CSUMMI2IFV"))) << out.toStdString();
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Searching the file's bytes checks the whole file for the clear password, not only the column
    // as isql shows it.
    EXPECT_FALSE(raw.readAll().contains(password.toUtf8()));
    raw.close();

    dm->OpenCompanyDatabase();
    // OpenCompanyDatabase opens the sealed QUELRICINIT column again with the same key.
    EXPECT_EQ(AppConfig().Company.AuthenticatorSeed, QStringLiteral("JBFHX9CSUMMI2IFV")) << "opened when the company opens";
    Tdm_CEG again(*dm);
    again.EditOrInsert();
    EXPECT_TRUE(again.HasSecret(TCompanySecret::EmailPassword));
    EXPECT_EQ(again.SecretText(TCompanySecret::EmailPassword), password);
    EXPECT_EQ(again.EmailTestSettings().Password, password);
    EXPECT_EQ(again.EmailTestSettings().Host, QStringLiteral("smtp.example.hu"));
    again.Cancel();
}

TEST_F(CompanyData, LegacyClearSecretsReadBackAndAreSealedOnTheNextSave)
{
    // Writes the secrets in clear straight into the row, bypassing SetSecret.
    firmSql("update CEG set EMAIL_PASSWORD = 'regi-jelszo', NOI_SIGNKEY = 'alairo-kulcs'");
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    EXPECT_EQ(ceg.SecretText(TCompanySecret::EmailPassword), QStringLiteral("regi-jelszo"));
    // Nothing is set before the save, yet it seals both clear values, including NOI_SIGNKEY, which
    // the test never read.
    ceg.Save();
    const QString stored = committedFirm("select EMAIL_PASSWORD from CEG").toString();
    EXPECT_TRUE(IsSealedSecret(stored)) << stored.toStdString();
    EXPECT_EQ(OpenSecret(stored), QStringLiteral("regi-jelszo"));
    EXPECT_TRUE(IsSealedSecret(committedFirm("select NOI_SIGNKEY from CEG").toString()));
}

TEST_F(CompanyData, TheEmailTestButtonLogsInToTheCompanyServer)
{
    test::SmtpTestServer::Options options;
    options.SmallPort = true;
    // A local SMTP server; EMAIL_SSL 0 below means a plain connection with no STARTTLS or SSL.
    test::SmtpTestServer server(options);
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    field(ceg, "EMAIL_SERVER").setValue(QStringLiteral("127.0.0.1"));
    field(ceg, "EMAIL_PORT").setValue(server.port());
    field(ceg, "EMAIL_SSL").setValue(0);
    field(ceg, "EMAIL_USERNAME").setValue(QStringLiteral("ber@ceg.hu"));
    // A password the test server refuses, so the test expects an error.
    ceg.SetSecret(TCompanySecret::EmailPassword, QStringLiteral("rossz"));
    ceg.TestEmailSettings();
    ASSERT_EQ(ui.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Error).front().startsWith(EmailTestFailureText));
    EXPECT_FALSE(ui.texts(UiRequestKind::Error).front().mid(EmailTestFailureText.size()).isEmpty())
        << "the server's reason follows the caption";

    ceg.SetSecret(TCompanySecret::EmailPassword, QStringLiteral("Titok-123"));
    ceg.TestEmailSettings();
    // Errors and information are kept apart, so exactly one success message shows even though an
    // error was recorded before.
    EXPECT_EQ(ui.texts(UiRequestKind::Information), QStringList{EmailTestSuccessText});
    ceg.Cancel();
}

TEST_F(CompanyData, SettingsTestsGoThroughTheHooks)
{
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();

    // The real hook is saved and restored before any assertion, so later tests run with it again.
    const CompanyEmailTest saved = CompanyEmailTestHook();
    TCompanyEmailTest seen;
    CompanyEmailTestHook() = [&](const TCompanyEmailTest &s, QString &) {
        seen = s;
        return true;
    };
    field(ceg, "EMAIL_SERVER").setValue(QStringLiteral("localhost"));
    field(ceg, "EMAIL_SSL").setValue(1);
    // Nothing was saved, so the hook receives the values being edited, the sealed password
    // included, opened again.
    ceg.SetSecret(TCompanySecret::EmailPassword, QStringLiteral("nem mentett"));
    ceg.TestEmailSettings();
    CompanyEmailTestHook() = saved;
    EXPECT_EQ(seen.Host, QStringLiteral("localhost"));
    EXPECT_EQ(seen.Security, 1);
    EXPECT_EQ(seen.Password, QStringLiteral("nem mentett"));
    // The timeout is the struct's default; the row does not supply it.
    EXPECT_EQ(seen.ConnectTimeoutMs, 2000);
    EXPECT_EQ(ui.texts(UiRequestKind::Information), QStringList{EmailTestSuccessText});
    ceg.Cancel();
}

TEST_F(CompanyData, SiteFundOnlyWithAContributionAccount)
{
    firmSql("insert into MEP (MEP_ID, MEGNEVEZES) values (7, 'Pénztár')");
    Tdm_CEG ceg(*dm);
    // Sites need no EditOrInsert: their dataset runs on tr_TELEPHELY and commits on its own.
    db::TIBExtDataSet &sites = ceg.eds_TELEPHELYEK;
    sites.insert();
    // The fund column stays read-only until the site has a contribution account number.
    EXPECT_TRUE(sites.fieldByName("MEP_ID").ReadOnly);
    sites.fieldByName("F_IRSZ").setValue(QStringLiteral("1117"));
    EXPECT_EQ(sites.fieldByName("F_HELYSEG").asString(), QStringLiteral("Budapest"));
    sites.fieldByName("F_UTCA").setValue(QStringLiteral("Irinyi József utca"));
    sites.fieldByName("FOLYOSZAMLASZAM").setValue(QStringLiteral("12345678"));
    EXPECT_FALSE(sites.fieldByName("MEP_ID").ReadOnly);
    sites.fieldByName("MEP_ID").setValue(7);
    // A blank number counts as none: the fund becomes read-only again and its value is cleared.
    sites.fieldByName("FOLYOSZAMLASZAM").setValue(QStringLiteral(" "));
    EXPECT_TRUE(sites.fieldByName("MEP_ID").ReadOnly);
    EXPECT_TRUE(sites.fieldByName("MEP_ID").isNull());
    // Posting commits at once, so committedFirm sees the site without any Save.
    sites.post();
    EXPECT_GT(committedFirm("select TELEPHELY_ID from TELEPHELYEK where F_IRSZ = '1117'").toInt(), 0);
    EXPECT_TRUE(committedFirm("select MEP_ID from TELEPHELYEK where F_IRSZ = '1117'").isNull());
    EXPECT_TRUE(ui.asked().isEmpty());
}
