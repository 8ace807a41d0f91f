#pragma once
// Test fixture: a first start in a home folder of its own (ini, system database) with helpers
// that create real company databases from the new-company script.

#include "app/appconfig.h"
#include "app/createcompany.h"
#include "app/dm_main.h"
#include "platform/core/scripteduiservices.h"
#include "platform/db/statement.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vb::test {

class CompanyFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::unique_ptr<Tdm_MAIN> dm;
    ScriptedUiServices ui;
    std::unique_ptr<UiServicesScope> scope;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("VELMORABER_INI", home.filePath("config/VelmoraBER/velmoraber.ini").toUtf8());
        AppConfig().Clear(true);
        AppConfig().Company.Clear();
        AppConfig().ProgramFolder = QString(VB_BINARY_DIR) + "/bin/";
        Tdm_MAIN::WriteDefaultIni();
        dm = std::make_unique<Tdm_MAIN>();
        dm->Create(false);
        scope = std::make_unique<UiServicesScope>(ui);
    }
    void TearDown() override
    {
        dm->CloseCompanyDatabase();
        AppConfig().User.SetDatabase(nullptr);
        AppConfig().User.Clear();
        AppConfig().Company.Clear();
        scope.reset();
        dm.reset();
        qunsetenv("VELMORABER_INI");
    }

    void sql(const QString &text)
    {
        db::Statement st(*dm->tr_MAIN, text);
        st.execute();
        dm->tr_MAIN->commitRetaining();
    }
    QVariant value(const QString &text)
    {
        db::Statement st(*dm->tr_MAIN, text);
        st.open();
        return st.fetch() ? st.value(0) : QVariant();
    }
    void firmSql(const QString &text)
    {
        db::Statement st(*dm->tr_FIRM, text);
        st.execute();
        dm->tr_FIRM->commitRetaining();
    }

    // The company data dialog of a new company, saved: the company row and its name in the list.
    bool saveCompanyRow(const QString &name, const QString &taxNumber, const QString &taxId)
    {
        db::Statement ins(*dm->tr_FIRM, "insert into CEG (NEV, ADOSZAM, ADOAZONOSITO, AKTUALISEV) values (:NEV, :ADOSZAM, :ADOAZONOSITO, 2024)");
        ins.setParam("NEV", name);
        ins.setParam("ADOSZAM", taxNumber);
        ins.setParam("ADOAZONOSITO", taxId);
        ins.execute();
        dm->tr_FIRM->commitRetaining();
        db::Statement upd(*dm->tr_MAIN, "update CEGEK set CEGNEV = :NEV, ADOSZAM = :ADOSZAM, ADOAZONOSITO = :ADOAZONOSITO where CEG_ID = :ID");
        upd.setParam("NEV", name);
        upd.setParam("ADOSZAM", taxNumber);
        upd.setParam("ADOAZONOSITO", taxId);
        upd.setParam("ID", AppConfig().Company.CompanyId);
        upd.execute();
        dm->tr_MAIN->commitRetaining();
        return true;
    }

    // A whole creation through the worker thread; the new company is the open one afterwards.
    int createCompany(const QString &name, const QString &taxNumber, const QString &taxId = QString())
    {
        CreateCompanySteps steps;
        steps.RunCreateDatabase = RunCreateDatabaseWithoutDialog;
        steps.EditCompanyData = [&] { return saveCompanyRow(name, taxNumber, taxId); };
        EXPECT_TRUE(CreateCompany(*dm, steps));
        AppConfig().Company.CompanyName = name;
        return AppConfig().Company.CompanyId;
    }
};

} // namespace vb::test
