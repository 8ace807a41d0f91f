/*
 * UI tests of the company data dialog, run on a fixture company whose row gets an address and a
 * payroll field. The first test stores an e-mail password through the data module and opens the
 * dialog with EditCompanyData. A callback run when the modal opens checks the tabs and controls
 * and that no edit shows the secret, then edits the name and the password and saves; the database
 * is checked afterwards. The second test checks that the payroll tab is hidden in 2011 but shown
 * in 2012, and that RequestNavTab makes the shown dialog open on the NAV tab.
 */
#include "ui/frm_cegmod.h"

#include "app/companytestfixture.h"
#include "app/dm_ceg.h"
#include "app/secretstore.h"
#include "ui/uitestsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace vb;

namespace {

class CompanyDialog : public test::CompanyFixture {
protected:
    void SetUp() override
    {
        test::application();
        CompanyFixture::SetUp();
        // The secret store uses a key file in the fixture's home, so secrets can be sealed and
        // opened; TearDown clears the setting again.
        SetSecretKeyFile(home.filePath("secretstore.key"));
        // 2024 is past the year from which the second test expects the payroll tab, so all eight
        // tabs show.
        AppConfig().Company.Year = 2024;
        companyId = createCompany(QStringLiteral("Béta Kft."), QStringLiteral("87654321-2-13"));
        firmSql("update CEG set IRSZ = '1051', HELYSEG = 'Budapest', UTCA = 'Nádor utca', NEMFOTEVGYAKORLATIKEPZES = 3");
    }
    void TearDown() override
    {
        SetSecretKeyFile(QString());
        CompanyFixture::TearDown();
    }
    int companyId = 0;
};

// Collects the texts of the visible tabs only, in order, so hidden tabs such as payroll before
// 2012 are left out.
QStringList visibleTabs(QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            out << tabs->tabText(i);
    return out;
}

} // namespace

TEST_F(CompanyDialog, ShowsTheRowSavesItAndNeverShowsAStoredSecret)
{
    {
        // The secret is stored in its own scope, so this data module and its edit are gone before
        // the dialog opens.
        Tdm_CEG ceg(*dm);
        ceg.EditOrInsert();
        ceg.SetSecret(TCompanySecret::EmailPassword, QStringLiteral("titkos-jelszo"));
        ceg.Save();
    }
    bool checked = false;
    // The callback runs inside the modal loop of EditCompanyData, so every check on the open
    // dialog happens here.
    test::whenModalOpens([&](QWidget *w) {
        auto *form = qobject_cast<Tfrm_CEGMOD *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Cég adatok megadása"));
        EXPECT_EQ(visibleTabs(form->pc_DBDIALOG()),
                  (QStringList{"Átalános", "Levelezési cím", "Könyvelés", "Egyéb", "Bérszámfejtés", "COVID", "NAV. OSZ.", "E-mail"}));
        auto *name = form->findChild<QLineEdit *>("ed_NEV");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("Béta Kft."));
        auto *password = form->findChild<QLineEdit *>("ed_EMAIL_PASSWORD");
        ASSERT_NE(password, nullptr);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_FALSE(password->placeholderText().isEmpty()) << "says that a password is stored";
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // No edit may hold the plain password or its stored form, recognized here by the 'enc1:'
        // prefix.
        for (QLineEdit *e : form->findChildren<QLineEdit *>())
            EXPECT_FALSE(e->text().contains(QStringLiteral("titkos-jelszo")) || e->text().startsWith(QStringLiteral("enc1:")))
                << e->objectName().toStdString();
        for (const char *n : {"ed_ADOSZAM", "ed_IRSZ", "ed_HELYSEG", "lc_PENZINTEZET_ID", "cb_ATALANYADOZO", "btn_TELEPHELYEK",
                              "btn_EMAILTEST", "btn_NOITEST", "ed_NOI_PASSWORD", "ed_QUELRICINIT", "lc_EMAIL_SSL"})
            EXPECT_NE(form->findChild<QWidget *>(n), nullptr) << n;

        name->setText(QStringLiteral("Béta Új Kft."));
        // editingFinished is emitted by hand because focus never moves in the test, and that
        // signal is what writes the name.
        emit name->editingFinished();
        password->setText(QStringLiteral("uj-jelszo"));
        // The new password is marked as edited, as if the user had typed it.
        password->setModified(true);
        checked = true;
        form->btn_POST()->click();
        if (form->isVisible()) { // the save was refused: leave, so the test does not hang
            ADD_FAILURE() << "the dialog did not close on save";
            form->reject();
        }
    });
    EXPECT_TRUE(EditCompanyData(*dm));
    EXPECT_TRUE(checked);
    // The name written in the dialog reaches CEGEK.CEGNEV once the save has gone through.
    EXPECT_EQ(value(QStringLiteral("select CEGNEV from CEGEK where CEG_ID = %1").arg(companyId)).toString(), QStringLiteral("Béta Új Kft."));
    db::Statement st(*dm->tr_FIRM, "select EMAIL_PASSWORD from CEG");
    st.open();
    ASSERT_TRUE(st.fetch());
    // The stored password is read back through OpenSecret and must be the newly typed one.
    EXPECT_EQ(OpenSecret(st.value(0).toString()), QStringLiteral("uj-jelszo"));
}

TEST_F(CompanyDialog, PayrollTabFollowsTheYearAndTheNavTabCanBeAskedFor)
{
    // In 2011 the payroll tab must be hidden.
    AppConfig().Company.Year = 2011;
    {
        Tdm_CEG ceg(*dm);
        ceg.EditOrInsert();
        Tfrm_CEGMOD form(ceg);
        EXPECT_FALSE(visibleTabs(form.pc_DBDIALOG()).contains(QStringLiteral("Bérszámfejtés")));
        form.Cancel();
    }
    AppConfig().Company.Year = 2012;
    Tdm_CEG ceg(*dm);
    ceg.EditOrInsert();
    // The request is made before construction, but it takes effect when the dialog is shown, since
    // the current tab is checked only after show().
    Tfrm_CEGMOD::RequestNavTab();
    Tfrm_CEGMOD form(ceg);
    EXPECT_TRUE(visibleTabs(form.pc_DBDIALOG()).contains(QStringLiteral("Bérszámfejtés")));
    form.show();
    EXPECT_EQ(form.pc_DBDIALOG()->tabText(form.pc_DBDIALOG()->currentIndex()), QStringLiteral("NAV. OSZ."));
    form.Cancel();
    form.hide();
}
