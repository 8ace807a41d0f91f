#pragma once
// Choosing the company to work in, and the multi-company choosers of the data services that run
// over several companies. The windows only show the rows and report the user's choice.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vb {

class Tdm_MAIN;
namespace db { class Transaction; }

struct CompanyRow {
    int CEG_ID = 0;
    QString CEGNEV;
    QString DBNEV;
    QString ADOSZAM;
    QString ADOAZONOSITO;
};

// The live companies assigned to the user, by name.
std::vector<CompanyRow> LoadUserCompanies(db::Transaction &tr, int userId);
// The live companies the user may see in lists over several companies: every company for a user
// allowed to see all, else only his own.
std::vector<CompanyRow> LoadListedCompanies(db::Transaction &tr, int userId, bool allCompanies);
// User 1, the administrator, sees every company in the lists over several companies.
bool UserSeesAllCompanies(int userId);

// What the chooser does with the rows it found.
struct ChooserPlan {
    bool ShowDialog = false;
    int Preselect = -1;          // row the dialog opens on
    std::optional<int> Chosen;   // row taken without a dialog
};
// `firstArgument`: the program's first command-line argument; `lastUsedVat`: the tax-number
// prefix of the company used last.
ChooserPlan PlanCompanyChoice(const std::vector<CompanyRow> &rows, const QString &firstArgument, const QString &lastUsedVat);

// The dialog: shows the rows on `preselect` and gives the row chosen with OK, nothing otherwise.
using CompanyPicker = std::function<std::optional<int>(const std::vector<CompanyRow> &rows, int preselect)>;

// Lets the user choose his company; fills the company settings and remembers the choice. False
// when no company was chosen (user 1 may go on without one).
bool SelectCompany(Tdm_MAIN &dm, int userId, const QString &firstArgument, const CompanyPicker &picker);

inline const QString NoCompanyText = QStringLiteral("A felhasználóhoz nincs cég hozzárendelve");

// The multi-company choosers.
struct MultiCompanyRow {
    CompanyRow Company;
    bool SEL = false;
    QString TIPUS;    // 2006 variant: "Tárgyhavi" or "Pót"
    QString JELLEG;   // "", "Felszámolás", "Végelszámolás", "Átalakulás"
    QString FAJTA;    // "", "Felszámolás kezdete", "Felszámolás alatt", "Felszámolás vége"
};
std::vector<MultiCompanyRow> MultiCompanyRows(const std::vector<CompanyRow> &companies, int openCompanyId, bool mnyp2006);
QString MultiCompanyLabel(const QString &dataServiceText);
inline const QString Mnyp2006Label = QStringLiteral(
    "Válassza ki azokat a cégeket, emlyeknek el szeretné készíteni a magánnyugdíj-pénztári adatszolgáltatását. "
    "A választást a \"V\" betű alatt elhelyezett pipával tudaja megtenni.");
inline const QStringList TipusValues{QStringLiteral("Tárgyhavi"), QStringLiteral("Pót")};
inline const QStringList JellegValues{QStringLiteral("Felszámolás"), QStringLiteral("Végelszámolás"), QStringLiteral("Átalakulás")};
inline const QStringList FajtaValues{QStringLiteral("Felszámolás kezdete"), QStringLiteral("Felszámolás alatt"),
                                     QStringLiteral("Felszámolás vége")};
// The OK check: an error text when nothing is ticked.
QString ValidateMultiCompanyChoice(const std::vector<MultiCompanyRow> &rows);
// One line per ticked row, in list order.
QStringList MultiCompanyResult(const std::vector<MultiCompanyRow> &rows, bool mnyp2006);

// The dialog edits the rows and gives true for OK.
using MultiCompanyDialog = std::function<bool(std::vector<MultiCompanyRow> &rows, const QString &label)>;
bool SelectCompanies(Tdm_MAIN &dm, QStringList &list, const QString &dataServiceText, const MultiCompanyDialog &dialog);
bool SelectCompaniesMnyp2006(Tdm_MAIN &dm, QStringList &list, const MultiCompanyDialog &dialog);

} // namespace vb
