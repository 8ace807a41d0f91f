/*
 * Reads companies from CEGEK and decides, from their count, the first command-line argument and
 * the last used tax-number prefix, whether the single-company picker appears. The chosen row goes
 * into AppConfig().Company, and its prefix is remembered in UserParameters. The multi-company
 * choosers build one MultiCompanyRow per listed company, let a caller-supplied dialog edit them,
 * and turn the ticked rows into text lines. Windows arrive only as std::function arguments, so
 * every decision here runs without one.
 */
#include "app/companychooser.h"

#include "app/appconfig.h"
#include "app/dm_main.h"
#include "app/userparameters.h"
#include "platform/core/uiservices.h"
#include "platform/db/statement.h"

namespace vb {

namespace {

// Opens the statement and copies each fetched row in result order; DBNEV is trimmed so trailing
// blanks do not stay in the name later used for the company database.
std::vector<CompanyRow> readCompanies(db::Statement &q)
{
    std::vector<CompanyRow> rows;
    q.open();
    while (q.fetch()) {
        CompanyRow r;
        r.CEG_ID = q.value("CEG_ID").toInt();
        r.CEGNEV = q.value("CEGNEV").toString();
        r.DBNEV = q.value("DBNEV").toString().trimmed();
        r.ADOSZAM = q.value("ADOSZAM").toString();
        r.ADOAZONOSITO = q.value("ADOAZONOSITO").toString();
        rows.push_back(r);
    }
    return rows;
}

} // namespace

std::vector<CompanyRow> LoadUserCompanies(db::Transaction &tr, int userId)
{
    // Only companies linked to the user through USER_CEG and with TOROLT=0, sorted by CEGNEV;
    // preselection and the picker's answer are indexes into this order.
    db::Statement q(tr, QStringLiteral("select C.* from CEGEK C,USER_CEG UC where UC.USERID=:USERID and C.CEG_ID=UC.CEG_ID "
                                       "and C.TOROLT=0 order by C.CEGNEV"));
    q.setParam("USERID", userId);
    return readCompanies(q);
}

std::vector<CompanyRow> LoadListedCompanies(db::Transaction &tr, int userId, bool allCompanies)
{
    if (!allCompanies)
        return LoadUserCompanies(tr, userId);
    db::Statement q(tr, QStringLiteral("select * from CEGEK C where C.TOROLT=0 order by C.CEGNEV"));
    return readCompanies(q);
}

bool UserSeesAllCompanies(int userId) { return userId == 1; }

ChooserPlan PlanCompanyChoice(const std::vector<CompanyRow> &rows, const QString &firstArgument, const QString &lastUsedVat)
{
    ChooserPlan plan;
    // One row or none opens without a dialog unless the first argument is /CEGVALASZT in any
    // letter case; with one row, index 0 is taken, and with none, Chosen stays empty.
    if (rows.size() <= 1 && firstArgument.toUpper() != QLatin1String("/CEGVALASZT")) {
        if (rows.size() == 1)
            plan.Chosen = 0;
        return plan;
    }
    plan.ShowDialog = true;
    plan.Preselect = rows.empty() ? -1 : 0;
    // The first row in name order whose ADOSZAM begins with the remembered prefix wins: with
    // 11111111-2-41, 22222222-1-42 and 22222222-2-43, prefix 22222222 gives 1 and 22222222-2 gives
    // 2, while an empty or unmatched prefix keeps row 0.
    if (!lastUsedVat.isEmpty())
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].ADOSZAM.startsWith(lastUsedVat, Qt::CaseSensitive)) {
                plan.Preselect = int(i);
                break;
            }
    return plan;
}

bool SelectCompany(Tdm_MAIN &dm, int userId, const QString &firstArgument, const CompanyPicker &picker)
{
    // Rows other clients added since are seen only after a commit.
    dm.tr_MAIN->commitRetaining();
    const std::vector<CompanyRow> rows = LoadUserCompanies(*dm.tr_MAIN, userId);
    const ChooserPlan plan = PlanCompanyChoice(rows, firstArgument, UserParameters().LastUsedCompanyVAT);
    std::optional<int> chosen = plan.Chosen;
    // The picker only runs on a non-empty list; an empty answer leaves chosen empty, and the
    // function returns false further down.
    if (plan.ShowDialog && !rows.empty())
        chosen = picker(rows, plan.Preselect);
    // With no rows, the picker still gets the empty list when the switch asked for it, and its
    // answer is unused; user 1 then continues with no company, and every other user gets
    // NoCompanyText.
    if (rows.empty()) {
        if (plan.ShowDialog)
            picker(rows, -1);
        if (userId == 1)
            return true;
        uiServices().information(NoCompanyText);
        return false;
    }
    // Also refuses an index outside the list that the picker might return.
    if (!chosen || *chosen < 0 || *chosen >= int(rows.size()))
        return false;
    const CompanyRow &row = rows[size_t(*chosen)];
    TCompanyConfig &company = AppConfig().Company;
    company.CompanyName = row.CEGNEV;
    company.DatabaseName = row.DBNEV;
    company.CompanyId = row.CEG_ID;
    company.TaxNumber = row.ADOSZAM;
    UserParameters().LastUsedCompanyVAT = company.TaxNumberPrefix();
    return true;
}

std::vector<MultiCompanyRow> MultiCompanyRows(const std::vector<CompanyRow> &companies, int openCompanyId, bool mnyp2006)
{
    std::vector<MultiCompanyRow> rows;
    for (const CompanyRow &c : companies) {
        MultiCompanyRow r;
        r.Company = c;
        // Only the row whose CEG_ID equals the open company's id starts ticked.
        r.SEL = c.CEG_ID == openCompanyId;
        // In the 2006 variant, TIPUS defaults to the first of TipusValues; JELLEG and FAJTA start
        // empty.
        if (mnyp2006)
            r.TIPUS = TipusValues.first();
        rows.push_back(r);
    }
    return rows;
}

QString MultiCompanyLabel(const QString &dataServiceText)
{
    return QStringLiteral("Válassza ki azokat a cégeket, emlyeknek el szeretné készíteni %1 adatszolgáltatását. "
                          "A választást a \"V\" betű alatt elhelyezett pipával tudaja megtenni.")
        .arg(dataServiceText.isEmpty() ? QStringLiteral("a magánnyugdíj-pénztári") : dataServiceText);
}

QString ValidateMultiCompanyChoice(const std::vector<MultiCompanyRow> &rows)
{
    for (const MultiCompanyRow &r : rows)
        if (r.SEL)
            return QString();
    return QStringLiteral("Nem jelölt ki céget! Legalább egy céget meg kell adni az exportáláshoz.");
}

QStringList MultiCompanyResult(const std::vector<MultiCompanyRow> &rows, bool mnyp2006)
{
    QStringList lines;
    for (const MultiCompanyRow &r : rows) {
        if (!r.SEL)
            continue;
        // Line format id=DBNEV^^CEGNEV, e.g. 3=db_00003^^Alfa Kft.; the 2006 variant appends
        // ^^TIPUS^^JELLEG^^FAJTA, with empty fields included.
        QString line = QString::number(r.Company.CEG_ID) + u'=' + r.Company.DBNEV + QStringLiteral("^^") + r.Company.CEGNEV;
        if (mnyp2006)
            line += QStringLiteral("^^") + r.TIPUS + QStringLiteral("^^") + r.JELLEG + QStringLiteral("^^") + r.FAJTA;
        lines << line;
    }
    return lines;
}

namespace {

bool selectMulti(Tdm_MAIN &dm, QStringList &list, const QString &label, bool mnyp2006, const MultiCompanyDialog &dialog)
{
    // The list follows the logged-in user held in AppConfig; only user 1 gets every company.
    const int userId = AppConfig().User.UserId;
    std::vector<MultiCompanyRow> rows =
        MultiCompanyRows(LoadListedCompanies(*dm.tr_MAIN, userId, UserSeesAllCompanies(userId)), AppConfig().Company.CompanyId, mnyp2006);
    // A cancelled dialog leaves list untouched; on OK, the ticked lines are appended after
    // whatever list already holds.
    if (!dialog(rows, label))
        return false;
    list << MultiCompanyResult(rows, mnyp2006);
    return true;
}

} // namespace

bool SelectCompanies(Tdm_MAIN &dm, QStringList &list, const QString &dataServiceText, const MultiCompanyDialog &dialog)
{
    return selectMulti(dm, list, MultiCompanyLabel(dataServiceText), false, dialog);
}

bool SelectCompaniesMnyp2006(Tdm_MAIN &dm, QStringList &list, const MultiCompanyDialog &dialog)
{
    return selectMulti(dm, list, Mnyp2006Label, true, dialog);
}

} // namespace vb
