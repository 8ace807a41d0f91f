/*
 * Checks the chooser's plan, the multi-company rows, lines, refusal and labels, and the
 * working-year range and year-change questions, all without windows or a database.
 */
#include "app/changeyear.h"
#include "app/companychooser.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// The first n of three fixed rows in CEGNEV order; their CEG_IDs 3, 1, 2 differ from their
// indexes, so a test can tell a row index from an id.
std::vector<CompanyRow> companies(int n)
{
    const std::vector<CompanyRow> all{{3, "Alfa Kft.", "db_00003", "11111111-2-41", ""},
                                      {1, "Béta Bt.", "db_00001", "22222222-1-42", "8123456789"},
                                      {2, "Gamma Zrt.", "db_00002", "22222222-2-43", ""}};
    return {all.begin(), all.begin() + n};
}

} // namespace

TEST(CompanyChooser, PlanFollowsTheCountTheSwitchAndTheLastUsedPrefix)
{
    struct Case { int rows; QString arg; QString last; bool dialog; int preselect; std::optional<int> chosen; };
    // Each case gives the row count, first argument and last used prefix, then the expected dialog
    // flag, the preselected row (checked only when a dialog is planned) and the row taken without
    // a dialog.
    const Case cases[] = {
        {1, "", "", false, -1, 0},                          // one company opens without a dialog
        {0, "", "", false, -1, std::nullopt},               // none: no dialog, nothing chosen
        {1, "/cegvalaszt", "", true, 0, std::nullopt},      // the switch in any case shows the dialog
        {0, "/CEGVALASZT", "", true, -1, std::nullopt},
        {1, "/MASIK", "", false, -1, 0},
        {3, "", "22222222", true, 1, std::nullopt},         // first prefix match, by name order
        {3, "", "99999999", true, 0, std::nullopt},         // no match: the first by name
        {3, "", "2222222", true, 1, std::nullopt},
        {3, "", "22222222-2", true, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        const ChooserPlan p = PlanCompanyChoice(companies(c.rows), c.arg, c.last);
        SCOPED_TRACE(QString("%1 rows, '%2', '%3'").arg(c.rows).arg(c.arg, c.last).toStdString());
        EXPECT_EQ(p.ShowDialog, c.dialog);
        if (c.dialog) {
            EXPECT_EQ(p.Preselect, c.preselect);
        }
        EXPECT_EQ(p.Chosen, c.chosen);
    }
}

TEST(CompanyChooser, MultiChooserLinesAndRefusal)
{
    // Open company id 1 is Béta Bt. at index 1, so only that row starts ticked.
    std::vector<MultiCompanyRow> rows = MultiCompanyRows(companies(3), 1, false);
    EXPECT_FALSE(rows[0].SEL);
    EXPECT_TRUE(rows[1].SEL); // the open company is preticked
    rows[1].SEL = false;
    EXPECT_EQ(ValidateMultiCompanyChoice(rows), "Nem jelölt ki céget! Legalább egy céget meg kell adni az exportáláshoz.");
    // Rows 0 and 2 give their lines in list order, not id order.
    rows[0].SEL = rows[2].SEL = true;
    EXPECT_EQ(ValidateMultiCompanyChoice(rows), "");
    EXPECT_EQ(MultiCompanyResult(rows, false), (QStringList{"3=db_00003^^Alfa Kft.", "2=db_00002^^Gamma Zrt."}));

    // Open id 3 ticks row 0; its TIPUS comes in as the first of TipusValues, while JELLEG and
    // FAJTA are set by hand, so the line carries all three.
    std::vector<MultiCompanyRow> mnyp = MultiCompanyRows(companies(2), 3, true);
    mnyp[0].JELLEG = "Felszámolás";
    mnyp[0].FAJTA = "Felszámolás vége";
    EXPECT_EQ(MultiCompanyResult(mnyp, true), QStringList{"3=db_00003^^Alfa Kft.^^Tárgyhavi^^Felszámolás^^Felszámolás vége"});

    // An empty data-service text falls back to the built-in wording, the same text as
    // Mnyp2006Label.
    EXPECT_EQ(MultiCompanyLabel(""), "Válassza ki azokat a cégeket, emlyeknek el szeretné készíteni a magánnyugdíj-pénztári "
                                     "adatszolgáltatását. A választást a \"V\" betű alatt elhelyezett pipával tudaja megtenni.");
    EXPECT_TRUE(MultiCompanyLabel("az EGYSZA").contains("el szeretné készíteni az EGYSZA adatszolgáltatását"));
}

TEST(WorkingYear, RangeFollowsTodayAndTheQuestionsFollowTheYear)
{
    // In both cases the upper bound is the year after the given date's year.
    EXPECT_EQ(MaximumWorkingYear(QDate(2026, 12, 15)), 2027);
    EXPECT_EQ(MaximumWorkingYear(QDate(2030, 1, 1)), 2031);
    struct Case { int year; bool taxCredit; bool health; };
    // Expected flags: TaxCredit through 2011, HealthContribution from 2011, so both are set in
    // 2011.
    for (const Case c : {Case{2009, true, false}, Case{2010, true, false}, Case{2011, true, true}, Case{2012, false, true},
                         Case{2013, false, true}}) {
        const YearChangeQuestions q = YearChangeQuestionsFor(c.year);
        EXPECT_EQ(q.TaxCredit, c.taxCredit) << c.year;
        EXPECT_EQ(q.HealthContribution, c.health) << c.year;
    }
}
