#pragma once
// Test fixture of the main window's tests: a first start in a home folder of its own (the ini and
// the system database built from the update archive), and a company database made from the
// new-company script with its row in the company list.

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "platform/db/script.h"
#include "platform/db/statement.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace vb::test {

class SystemFixture {
public:
    SystemFixture()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("VELMORABER_INI", home.filePath("config/VelmoraBER/velmoraber.ini").toUtf8());
        AppConfig().Clear(true);
        AppConfig().ProgramFolder = QString(VB_BINARY_DIR) + "/bin/";
        Tdm_MAIN::WriteDefaultIni();
        dm = std::make_unique<Tdm_MAIN>();
        dm->Create(false);
    }
    ~SystemFixture()
    {
        AppConfig().User.SetDatabase(nullptr);
        AppConfig().User.Clear();
        AppConfig().Company.Clear();
        dm.reset();
        qunsetenv("VELMORABER_INI");
    }

    void sql(const QString &text)
    {
        db::Statement st(*dm->tr_MAIN, text);
        st.execute();
        dm->tr_MAIN->commitRetaining();
    }

    // A company database at the newest version with its CEG row, listed in CEGEK.
    void addCompany(int id, const QString &name, int year)
    {
        const QString dbName = QStringLiteral("db_%1").arg(id, 5, 10, QChar(u'0'));
        db::Connection c;
        db::ConnectionParams p;
        p.database = dm->CompanyDatabasePath(dbName);
        p.user = "SYSDBA";
        c.create(p);
        QFile script(AppConfig().ProgramFolder + "defaultgdb.sql");
        script.open(QIODevice::ReadOnly);
        db::ScriptRunner(c, p).run(QString::fromUtf8(script.readAll()));
        db::Transaction tr(c);
        db::Statement st(tr, "insert into CEG (NEV, AKTUALISEV) values (:NEV, :EV)");
        st.setParam("NEV", name);
        st.setParam("EV", year);
        st.execute();
        tr.commit();
        sql(QStringLiteral("insert into CEGEK (CEG_ID, CEGNEV, DBNEV) values (%1, '%2', '%3')").arg(id).arg(name, dbName));
    }

    QTemporaryDir home;
    std::unique_ptr<Tdm_MAIN> dm;
};

} // namespace vb::test
