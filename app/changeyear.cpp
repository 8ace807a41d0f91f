/*
 * Working-year logic for the open company. ChangeYear stores the chosen year in the configuration,
 * and ApplyYearChange reads it back and compares it with the old year. When the year moves
 * forward, yearly rows are missing and the user agrees, ApplyYearChange runs the carry-over
 * procedure. After that it writes the year into the company row.
 */
#include "app/changeyear.h"

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "platform/core/uiservices.h"
#include "platform/db/statement.h"

namespace vb {

int MaximumWorkingYear(const QDate &today) { return today.year() + 1; }

bool ChangeYear(const std::optional<int> &chosen)
{
    TCompanyConfig &company = AppConfig().Company;
    // A cancelled dialog, or the current year, leaves the configuration alone.
    if (!chosen || *chosen == int(company.Year))
        return false;
    company.Year = uint16_t(*chosen);
    return true;
}

YearChangeQuestions YearChangeQuestionsFor(int year)
{
    YearChangeQuestions q;
    // Both questions appear only for 2011. Up to 2010 only the tax credit question applies, and
    // from 2012 on only the health contribution question applies.
    q.TaxCredit = year < 2012;
    q.HealthContribution = year > 2010;
    return q;
}

int CountMissingYearRows(Tdm_MAIN &dm, int year)
{
    // Adds two counts in one row read from the one-row RDB$DATABASE table. The first counts
    // relationships without a DOLGOZOJOGVEV row for the year; the second counts employees without
    // a DOLGOZOEV row.
    db::Statement q(*dm.tr_FIRM, QStringLiteral(
        "select (select count(*) from DOLGOZOJOGV J where not exists "
        "(select 1 from DOLGOZOJOGVEV E where E.DOLGOZOJOGV_ID = J.DOLGOZOJOGV_ID and E.EV = :EV)) + "
        "(select count(*) from DOLGOZO D where not exists "
        "(select 1 from DOLGOZOEV E where E.DOLGOZO_ID = D.DOLGOZO_ID and E.EV = :EV)) as HIBAK from RDB$DATABASE"));
    q.setParam("EV", year);
    q.open();
    return q.fetch() ? q.value(0).toInt() : 0;
}

void ApplyYearChange(Tdm_MAIN &dm, int oldYear, const AskYearChangeOptions &askOptions)
{
    const int year = AppConfig().Company.Year;
    // Missing rows are counted only when moving to a later year, and the question is asked only
    // when some are missing.
    if (year > oldYear && CountMissingYearRows(dm, year) > 0
        && uiServices().question(QStringLiteral("Van olyan dolgozó, illetve jogviszony, amelynek nincsenek kitöltve\r\n"
                                                "az éves adatai!\r\n"
                                                "Akarja, hogy átemeljem az előző évi éves adatokat minden személynek?"),
                                 QStringLiteral("Évváltás"))) {
        // From 2012 on these defaults apply without a dialog. Before 2012 the dialog's answer
        // replaces them, and a cancel skips the procedure. askOptions is called only here, so an
        // empty one is acceptable when the year goes back.
        std::optional<YearCarryOver> carry = YearCarryOver{false, true};
        if (year < 2012)
            carry = askOptions(YearChangeQuestionsFor(year));
        if (carry) {
            db::Statement sp(*dm.tr_FIRM, QStringLiteral(
                "select OUT_ERRORCODE, OUT_ERRORMSG from SP_FILLYEARFROMPREVYEAR(:IN_YEAR, :IN_ADOJOVAIRAS, :IN_EHOITT, :IN_FELSZABI)"));
            sp.setParam("IN_YEAR", year);
            sp.setParam("IN_ADOJOVAIRAS", carry->TaxCredit ? 1 : 0);
            sp.setParam("IN_EHOITT", carry->HealthContribution ? 1 : 0);
            sp.setParam("IN_FELSZABI", 1);
            sp.open();
            sp.fetch();
            sp.close();
            // commitRetaining keeps tr_FIRM usable for the update below.
            dm.tr_FIRM->commitRetaining();
        }
    }
    // The company row receives the year on every call, even when it did not change.
    db::Statement upd(*dm.tr_FIRM, QStringLiteral("update CEG set AKTUALISEV=:AKTUALISEV"));
    upd.setParam("AKTUALISEV", year);
    upd.execute();
    dm.tr_FIRM->commitRetaining();
    // The flat-rate tax days are reloaded only when the year differs from the old one.
    if (year != oldYear)
        dm.LoadFlatRateTaxDays();
}

} // namespace vb
