/*
 * Database test of the year change on a fresh company, where one employee and one relationship
 * have 2024 yearly rows. It moves the year forward with the carry-over, then with the options
 * dialog cancelled, then back. Each time it checks the rows, the stored year and the questions
 * asked.
 */
#include "app/changeyear.h"
#include "app/companytestfixture.h"

using namespace vb;

namespace {

class YearChange : public test::CompanyFixture {
protected:
    // Reads the first column of the first row, and returns -1 when the query yields no row.
    int count(const char *text)
    {
        db::Statement st(*dm->tr_FIRM, text);
        st.open();
        return st.fetch() ? st.value(0).toInt() : -1;
    }
};

} // namespace

TEST_F(YearChange, ANewerYearCarriesTheMissingYearlyRowsOverWhenTheUserAgrees)
{
    createCompany("Minta Kft.", "12345678-2-42");
    firmSql("insert into DOLGOZO (DOLGOZO_ID, NEV) values (1, 'Kiss Anna')");
    firmSql("insert into DOLGOZOEV (DOLGOZOEV_ID, DOLGOZO_ID, EV) values (100, 1, 2024)");
    firmSql("insert into DOLGOZOJOGV (DOLGOZOJOGV_ID, DOLGOZO_ID, KEZDETE) values (1, 1, '2020-01-01')");
    firmSql("insert into DOLGOZOJOGVEV (DOLGOZOJOGVEV_ID, DOLGOZOJOGV_ID, EV) values (100, 1, 2024)");
    AppConfig().Company.Year = 2024;

    EXPECT_FALSE(ChangeYear(2024));   // the same year changes nothing
    EXPECT_FALSE(ChangeYear(std::nullopt));
    ASSERT_TRUE(ChangeYear(2025));
    EXPECT_EQ(AppConfig().Company.Year, 2025);
    // 2025 lacks both yearly rows, one in each table.
    EXPECT_EQ(CountMissingYearRows(*dm, 2025), 2);

    ui.answerYes();
    // 2025 is after 2011, so this dialog must never be called.
    ApplyYearChange(*dm, 2024, [](const YearChangeQuestions &) -> std::optional<YearCarryOver> {
        ADD_FAILURE() << "the options are asked only before 2012";
        return std::nullopt;
    });
    ASSERT_EQ(ui.asked().size(), 1);
    EXPECT_EQ(ui.asked()[0].caption, "Évváltás");
    EXPECT_EQ(count("select count(*) from DOLGOZOEV where EV = 2025"), 1);
    EXPECT_EQ(count("select count(*) from DOLGOZOJOGVEV where EV = 2025"), 1);
    EXPECT_EQ(count("select AKTUALISEV from CEG"), 2025);

    // Before 2012 the options dialog decides; cancelling it skips the carry-over.
    AppConfig().Company.Year = 2011;
    ui.answerYes();
    bool asked = false;
    // 2011 shows both questions; the cancel leaves no 2011 rows, but the year is still stored.
    ApplyYearChange(*dm, 2010, [&](const YearChangeQuestions &q) -> std::optional<YearCarryOver> {
        asked = true;
        EXPECT_TRUE(q.TaxCredit && q.HealthContribution);
        return std::nullopt;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(count("select count(*) from DOLGOZOEV where EV = 2011"), 0);
    EXPECT_EQ(count("select AKTUALISEV from CEG"), 2011);

    // Going back a year asks nothing.
    AppConfig().Company.Year = 2009;
    // An empty dialog function is enough because going back never reaches it, and the question
    // count stays at two.
    ApplyYearChange(*dm, 2011, {});
    EXPECT_EQ(ui.asked().size(), 2);
}
