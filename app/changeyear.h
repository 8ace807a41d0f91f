#pragma once
// The working year: its range, the year change and the carry-over of the previous year's data,
// and the texts of the first-start greeting. The dialogs only show these and report the answer.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vb {

class Tdm_MAIN;

// The first year the program handles, and the last: the year after today's, so a clerk can open
// the next year in December.
inline constexpr int MinimumWorkingYear = 2003;
int MaximumWorkingYear(const QDate &today = QDate::currentDate());

// `chosen` from the year dialog (nothing when cancelled). True when the working year changed.
bool ChangeYear(const std::optional<int> &chosen);

// Which questions the carry-over dialog shows for the (new) working year.
struct YearChangeQuestions {
    bool TaxCredit = false;
    bool HealthContribution = false;
};
YearChangeQuestions YearChangeQuestionsFor(int year);

struct YearCarryOver {
    bool TaxCredit = false;
    bool HealthContribution = true;
};
// The carry-over dialog: the two ticks when confirmed, nothing when cancelled.
using AskYearChangeOptions = std::function<std::optional<YearCarryOver>(const YearChangeQuestions &)>;

// Relationships and employees of the company without a yearly row for `year`.
int CountMissingYearRows(Tdm_MAIN &dm, int year);

// What follows the choice of a new year on the open company: offers to carry the previous
// year's yearly rows over when some are missing, and stores the year in the company row.
void ApplyYearChange(Tdm_MAIN &dm, int oldYear, const AskYearChangeOptions &askOptions);

inline const QString FirstStartCaption = QStringLiteral("Első indítás");
inline const QString FirstStartHeading = QStringLiteral("Üdvözlöm !");
inline const QStringList FirstStartLines{
    QStringLiteral("Ön először próbálta meg elindítani a VelmoraBÉR programot. Ahhoz, hogy munkáját "),
    QStringLiteral("megkezdje legalább egy bérszámfejtendő cég adatait meg kell adnia! Amennyiben használni "),
    QStringLiteral("szeretné a programot, válassza a folytatás, egyébként a kilépés gombot!")};
inline const QString YearChangeNote = QStringLiteral(
    "Az évváltás során ellenőrzésre kerül, hogy minden dolgozó, illetve minden jogviszonyhoz tartozó éves adat ki van-e "
    "töltve. Amennyiben nincs, a program felkínálja az előző évről való adatátvételt. Ha nem él ezzel a lehetőséggel, "
    "akkor nem emeli át a program az éves adatokat és Önnek kell manuálisan létrehoznia.");
inline const QString TaxCreditQuestion = QStringLiteral(
    "Az adójóváírás igénybevételéhez nyilatkoznia kell a munkavállalóknak, ennek ellenére áthozzam az előző évi beállításokat?");
inline const QString HealthContributionQuestion = QStringLiteral(
    "Az egészségügyi hozzájárulás esetén nyilatkoznia kell a nem fő foglalkozású személyeknek, ennek ellenére áthozzam az "
    "előző évi beállításokat?");
inline const QString CarryOverTick = QStringLiteral("Igen emelje át az előző évről");

} // namespace vb
