/*
 * Checks the exception handler against a real temporary database. A procedure raises a
 * user-defined database exception, and with the stored-procedure filter installed, its text alone
 * reaches the plain-message callback, without the engine's leading line. An unrelated SQL error
 * still ends in a full report.
 */
#include "app/exceptionhandler.h"

#include "platform/db/testdb.h"

#include <gtest/gtest.h>

using namespace vb;

TEST(StoredProcedureException, IsShownWithoutTheEnginesFirstLine)
{
    db::test::TempDatabase t;
    t.run({"create exception E_NINCS 'alap'",
           "create procedure P_HIBA as begin exception E_NINCS 'A dolgozónak nincs jogviszonya a hónapban'; end"});
    TjcxExceptionHandler h;
    QStringList plain, reports;
    h.PlainExceptionClasses = {"BER_EXCEPTION"};
    h.OnFilterException = OnStoredProcException;
    h.ShowPlainMessage = [&](const QString &m) { plain << m; };
    h.ShowReportDialog = [&](TjcxExceptionHandler &x) { reports << x.Message(); };
    try {
        db::Transaction tr(t.db);
        db::Statement st(tr, "execute procedure P_HIBA");
        st.execute();
    } catch (...) {
        // The statement and transaction are already destroyed when the handler runs, so it works
        // from the exception object alone.
        h.HandleException(nullptr, std::current_exception());
    }
    ASSERT_EQ(plain.size(), 1);
    EXPECT_FALSE(plain[0].contains("exception 1")) << plain[0].toStdString();
    EXPECT_TRUE(plain[0].contains("A dolgozónak nincs jogviszonya a hónapban")) << plain[0].toStdString();
    EXPECT_TRUE(reports.isEmpty());

    // Any other database error is a full report.
    try {
        db::Transaction tr(t.db);
        db::Statement st(tr, "select * from NINCS_ILYEN_TABLA");
        st.execute();
    } catch (...) {
        h.HandleException(nullptr, std::current_exception());
    }
    EXPECT_EQ(reports.size(), 1);
}
