/*
 * Checks the year calculators through the register. The tests cover which years exist, their
 * period lists, the order and attributes of their definitions, which columns each period shows,
 * the two rounding rules of TqorCurrency, and the formulas on traced cases. Every calculator is
 * made through Make, so each test also goes through the registered factory. Calculation cases are
 * table-driven: a calculator is made for a year and given a period, builds its table and receives
 * inputs. Named results are then compared, with a sentinel marking results that must stay empty.
 */
#include "brenvik/kiva_calculator_custom.h"
#include "brenvik/kiva_calculator_kv2022.h"
#include "brenvik/kiva_calculator_kv2024.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace brenvik;

namespace {

// Resolves the year through the register rather than naming a class. A year with no factory throws
// here instead of yielding a null calculator.
std::unique_ptr<TCustomKIVACalculator> Make(quint32 year)
{
    const TKIVACalculatorClass c = TCustomKIVACalculator::GetKIVAClass(year);
    if (!c)
        throw std::runtime_error("year not registered");
    return c();
}

using Figures = std::map<std::string, int64_t>;

} // namespace

// The stale entry checks that LoadKIVAClasses replaces the list's contents rather than appending
// to them. The years are expected in ascending order even though 2022 is registered first. A year
// outside the register resolves to nullptr.
TEST(KivaCalculatorRegister, KnowsExactlyTheFiveYears)
{
    QStringList years;
    years << QStringLiteral("stale");
    TCustomKIVACalculator::LoadKIVAClasses(years);
    EXPECT_EQ(years, (QStringList{"2021", "2022", "2023", "2024", "2025"}));
    EXPECT_EQ(TCustomKIVACalculator::GetKIVAClass(2020), nullptr);
    EXPECT_NE(dynamic_cast<TKIVACalculator2024 *>(Make(2024).get()), nullptr);
}

// 2021 offers only the whole-year settlement, with id 0. The later years list 17 items whose ids
// equal their index: 0 for the year, 1 to 4 for the quarters, and 5 to 16 for January to December.
// The same list is reused after 2021, so a size of 17 rather than 18 shows that LoadPeriods clears
// it first. GetPeriodByID maps 16 to kp12 and throws for 17 and -1.
TEST(KivaCalculatorFramework, PeriodsOfTheYearsAndIdentifiers)
{
    QList<TKIVAPeriodItem> items;
    Make(2021)->LoadPeriods(items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0], TKIVAPeriodItem(QStringLiteral("Elszámoló bevallás (teljes üzleti évre)"), 0));
    for (quint32 year : {2022u, 2023u, 2024u, 2025u}) {
        Make(year)->LoadPeriods(items);
        ASSERT_EQ(items.size(), 17) << year;
        EXPECT_EQ(items[4], TKIVAPeriodItem(QStringLiteral("IV. negyedév"), 4));
        EXPECT_EQ(items[5], TKIVAPeriodItem(QStringLiteral("Január"), 5));
        EXPECT_EQ(items[7].first, QStringLiteral("Máricus"));
        EXPECT_EQ(items[16], TKIVAPeriodItem(QStringLiteral("December"), 16));
    }
    EXPECT_EQ(TCustomKIVACalculator::GetPeriodByID(16), TKIVAPeriod::kp12);
    EXPECT_THROW(TCustomKIVACalculator::GetPeriodByID(17), EArgumentOutOfRangeException);
    EXPECT_THROW(TCustomKIVACalculator::GetPeriodByID(-1), EArgumentOutOfRangeException);
}

// The indices follow LoadStandardDefinitions. BERKOLTSEGKEDV at 5 is semi-calculated. KIVAE_ALAP
// at 8 has mask 0x1FFFE, bits 1 to 16, so mask bits match period ids. The caption at 25 carries
// the year's rate, and KIVAELOLEG at 26 is an input yet a summary. 2022 inserts ten lines at index
// 6, starting with UAK_2 in group UA. UAK_10 at 14 has mask 0x11 (the year plus the fourth
// quarter), and the ungrouped UAK_KEDV at 15 has 0x1F (the year plus the quarters). KAPOTTOSZT
// moves to 16.
TEST(KivaCalculatorFramework, DefinitionsInDeclarationOrder)
{
    for (quint32 year : {2021u, 2023u, 2024u, 2025u}) {
        const auto c = Make(year);
        const auto &d = c->Definitions();
        ASSERT_EQ(d.Count(), 28);
        EXPECT_EQ(d.GetOrderKey(0), QStringLiteral("BERKOLTSEG"));
        EXPECT_EQ(d.GetOrderKey(6), QStringLiteral("KAPOTTOSZT"));
        EXPECT_EQ(d.GetOrderKey(27), QStringLiteral("FIZETENDOKIVA"));
        EXPECT_EQ(d.GetOrderItem(25).Caption, year == 2021 ? QStringLiteral("KIVA ADÓ (11%)") : QStringLiteral("KIVA ADÓ (10%)"));
        EXPECT_EQ(d.GetOrderItem(5).FieldType, TKIVAFieldType::kftSemiCalculate);
        EXPECT_EQ(d.GetOrderItem(8).Periods, TKIVAPeriods(0x1FFFE));
        EXPECT_TRUE(d.GetOrderItem(26).Summary);
        EXPECT_EQ(d.GetOrderItem(26).FieldType, TKIVAFieldType::kftNormal);
    }
    const auto c = Make(2022);
    const auto &d = c->Definitions();
    ASSERT_EQ(d.Count(), 38);
    EXPECT_EQ(d.GetOrderKey(6), QStringLiteral("UAK_2"));
    EXPECT_EQ(d.GetOrderItem(6).GroupName, QStringLiteral("UA"));
    EXPECT_EQ(d.GetOrderItem(6).GroupCaption, QStringLiteral("Üzemanyag kedvezmény"));
    EXPECT_EQ(d.GetOrderItem(7).Caption, QStringLiteral("Március"));
    EXPECT_EQ(d.GetOrderItem(14).Periods, TKIVAPeriods(0x11)); // UAK_10
    EXPECT_EQ(d.GetOrderKey(15), QStringLiteral("UAK_KEDV"));
    EXPECT_EQ(d.GetOrderItem(15).GroupName, QString());
    EXPECT_EQ(d.GetOrderItem(15).Periods, TKIVAPeriods(0x1F));
    EXPECT_EQ(d.GetOrderKey(16), QStringLiteral("KAPOTTOSZT"));
}

// One row of the visibility table: whether the calculator shows the named column or group for that
// year and period.
struct VisibilityCase {
    quint32 year;
    TKIVAPeriod period;
    const char *name;
    bool visible;
};

// Names match exactly, as the lowercase berkoltseg shows. Advance figures appear only outside the
// year, and settlement inputs and results only in it; 2021 hides KIVAE_ALAP in its only period.
// For 2022, group UA shows in January while UAK_2 does not. A quarter shows only its own fuel
// months, UAK_KEDV shows in quarters and the year but not in a month, and the year shows UAK_10.
TEST(KivaCalculatorFramework, ColumnVisibilityByPeriod)
{
    using enum TKIVAPeriod;
    const VisibilityCase cases[] = {
        {2024, kpFull, "BERKOLTSEG", true},      {2024, kpFull, "KIVAE", false},          {2024, kpFull, "KIVA", true},
        {2024, kpFull, "FIZETENDOKIVA", true},   {2024, kpFull, "NOPE", false},           {2024, kpFull, "UA", false},
        {2024, kpFirst, "KIVAE", true},          {2024, kpFirst, "KIVA", false},          {2024, kpFirst, "TOKEKIVONAS", false},
        {2024, kp12, "KIVAE_ALAP", true},        {2024, kp12, "KIVAELOLEG", false},       {2024, kpFull, "berkoltseg", false},
        {2021, kpFull, "KIVAE_ALAP", false},     {2021, kpFull, "KIVA_ALAP", true},
        {2022, kp1, "UA", true},                 {2022, kp1, "UAK_2", false},             {2022, kp1, "UAK_KEDV", false},
        {2022, kp1, "BERKOLTSEG", true},         {2022, kpSecond, "UAK_4", true},         {2022, kpSecond, "UAK_2", false},
        {2022, kpSecond, "UAK_KEDV", true},      {2022, kpFourth, "UAK_10", true},        {2022, kpFourth, "UAK_9", false},
        {2022, kpFull, "UAK_10", true},          {2022, kpFull, "UAK_KEDV", true},        {2022, kpFull, "KIVAE", false},
    };
    for (const VisibilityCase &c : cases) {
        const auto calc = Make(c.year);
        calc->SetPeriod(c.period);
        EXPECT_EQ(calc->IsColumnVisible(QLatin1String(c.name)), c.visible) << c.year << " " << int(c.period) << " " << c.name;
    }
}

TEST(KivaCalculatorRounding, TaxRoundsTheExactHalfToEven)
{
    struct Case {
        int64_t base;
        int rate;
        int64_t tax;
    } cases[] = {
        {25, 10, 2}, {35, 10, 4}, {15, 10, 2}, {24, 10, 2}, {26, 10, 3}, {50, 11, 6}, {150, 11, 16}, {333'335, 10, 33'334},
        {-25, 10, -2}, {-35, 10, -4}, {0, 11, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TqorCurrency::FromUnits(c.base).PercentHalfEven(c.rate), TqorCurrency::FromUnits(c.tax)) << c.base << "@" << c.rate;
    // A base with a fraction is multiplied at full precision: 25.0001 * 10 % = 2.50001 -> 3.
    EXPECT_EQ(TqorCurrency::FromRaw(250'001).PercentHalfEven(10), TqorCurrency::FromUnits(3));
}

// Unlike the tax, whole thousands round halves away from zero. 1,500 and 2,500 give 2 and 3, where
// half-to-even would give 2 and 2; the negatives mirror them, and 499 gives 0.
TEST(KivaCalculatorRounding, DeclarationThousandsRoundHalfAwayFromZero)
{
    const std::pair<int64_t, int64_t> cases[] = {{1'500, 2}, {2'500, 3}, {2'499, 2}, {-1'500, -2}, {-2'500, -3}, {499, 0}, {0, 0}};
    for (const auto &[amount, thousands] : cases)
        EXPECT_EQ(TqorCurrency::FromUnits(amount).ThousandsHalfAwayFromZero(), thousands) << amount;
}

// One calculation scenario; its what string names the case in test output through PrintTo.
struct CalcCase {
    const char *what;
    quint32 year;
    TKIVAPeriod period;
    Figures inputs;
    // Expected results; a name mapped to EMPTY must stay empty.
    Figures expected;
};
// Marks a result that must have no value; no case here uses INT64_MIN as a real figure.
constexpr int64_t EMPTY = INT64_MIN;

void PrintTo(const CalcCase &c, std::ostream *os) { *os << c.what; }

class KivaCalculation : public ::testing::TestWithParam<CalcCase> {};

// Inputs are written after BuildTable, once the fields exist, and then posted. Each expected name
// is read as an optional, so an empty field can be told apart from 0. A missing value is replaced
// by one raw unit, 0.0001, which no whole-unit expectation equals, so an unexpectedly empty result
// fails instead of passing as 0.
TEST_P(KivaCalculation, ComputesTheYearsFormulas)
{
    const CalcCase &c = GetParam();
    const auto calc = Make(c.year);
    calc->SetPeriod(c.period);
    TKivaTable t;
    calc->BuildTable(t);
    for (const auto &[name, value] : c.inputs)
        t.SetAsCurrency(QString::fromStdString(name), TqorCurrency::FromUnits(value));
    t.Post();
    for (const auto &[name, value] : c.expected) {
        const std::optional<TqorCurrency> got = t.Value(QString::fromStdString(name));
        if (value == EMPTY)
            EXPECT_FALSE(got.has_value()) << name;
        else
            EXPECT_EQ(got.value_or(TqorCurrency::FromRaw(1)), TqorCurrency::FromUnits(value)) << name;
    }
}

// Each case sets only the inputs it names and checks only the results it lists. The 2022 cases
// trace the fuel allowance. A quarter counts only its own months from February to October, so the
// fourth quarter takes October but not September, and a month period counts none. The settlement
// counts all nine months. The allowance never exceeds the personnel payments and never drops below
// zero.
INSTANTIATE_TEST_SUITE_P(
    Years, KivaCalculation,
    ::testing::Values(
        // The worked example. KEDV = 1,000,000 + 50,000 - 100,000 = 950,000; advance base
        // 950,000 - 20,000 = 930,000 at 10 % = 93,000; MOD = 30,000 - 20,000 = 10,000;
        // ELHAT = 950,000 - 500,000 = 450,000; MODELHAT = 10,000 + 950,000 - 200,000 = 760,000;
        // base = the larger, 760,000; tax 76,000; payable 76,000 - 60,000 = 16,000.
        CalcCase{"2024 worked example", 2024, TKIVAPeriod::kpFull,
                 {{"BERKOLTSEG", 1'000'000}, {"BERENKIVULI", 50'000}, {"SZOCHOK100", 100'000}, {"KAPOTTOSZT", 20'000},
                  {"JOVAHAGYOTTOSZT", 0}, {"TOKEKIVONAS", 30'000}, {"ELOZOELHATVESZT", 200'000}, {"TARGYEVIUJBERUH", 500'000},
                  {"KIVAELOLEG", 60'000}},
                 {{"BERKOLTSEGKEDV", 950'000}, {"KIVAE_ALAP", 930'000}, {"KIVAE", 93'000}, {"SZEMJELLEGKIF", 950'000},
                  {"SZEMJELLEGKIFMOD", 10'000}, {"ELHATAROLTVESZTMOD", 450'000}, {"SZEMJELLEGKIFMODELHATVESZT", 760'000},
                  {"KIVA_ALAP", 760'000}, {"KIVA", 76'000}, {"FIZETENDOKIVA", 16'000}}},
        // 333,335 at 10 % = 33,333.5, the half going to the even 33,334; an advance has no
        // settlement: those results are 0 and the payable stays empty.
        CalcCase{"2024 first quarter, half to even", 2024, TKIVAPeriod::kpFirst, {{"BERKOLTSEG", 333'335}},
                 {{"KIVAE_ALAP", 333'335}, {"KIVAE", 33'334}, {"SZEMJELLEGKIF", 0}, {"SZEMJELLEGKIFMOD", 0}, {"ELHATAROLTVESZTMOD", 0},
                  {"SZEMJELLEGKIFMODELHATVESZT", 0}, {"KIVA_ALAP", 0}, {"KIVA", 0}, {"FIZETENDOKIVA", EMPTY}}},
        // Advance base max(0, 100,000 - 300,000) = 0; MOD = -300,000; ELHAT = 100,000 - 20,000
        // = 80,000; MODELHAT = max(0, -300,000 + 100,000) = 0; base 80,000; tax 8,000; the
        // paid 10,000 gives a refund of 2,000.
        CalcCase{"2023 dividends exceed the rest, refund", 2023, TKIVAPeriod::kpFull,
                 {{"BERKOLTSEG", 100'000}, {"KAPOTTOSZT", 300'000}, {"TARGYEVIUJBERUH", 20'000}, {"KIVAELOLEG", 10'000}},
                 {{"KIVAE_ALAP", 0}, {"KIVAE", 0}, {"SZEMJELLEGKIFMOD", -300'000}, {"ELHATAROLTVESZTMOD", 80'000},
                  {"SZEMJELLEGKIFMODELHATVESZT", 0}, {"KIVA_ALAP", 80'000}, {"KIVA", 8'000}, {"FIZETENDOKIVA", -2'000}}},
        // ELHAT = 500,000 - 100,000 = 400,000 = MODELHAT = 0 + 500,000 - 100,000.
        CalcCase{"2025 equal limits", 2025, TKIVAPeriod::kpFull,
                 {{"BERKOLTSEG", 500'000}, {"TARGYEVIUJBERUH", 100'000}, {"ELOZOELHATVESZT", 100'000}},
                 {{"KIVAE", 50'000}, {"ELHATAROLTVESZTMOD", 400'000}, {"SZEMJELLEGKIFMODELHATVESZT", 400'000}, {"KIVA_ALAP", 400'000},
                  {"KIVA", 40'000}, {"FIZETENDOKIVA", 40'000}}},
        // Every adjustment once: MOD = 1 - 2 + 4 - 8 + 16 - 32 + 64 - 128 + 256 = 171 (thousands).
        CalcCase{"2025 every adjustment", 2025, TKIVAPeriod::kpFull,
                 {{"BERKOLTSEG", 1'000'000}, {"BERENKIVULI_EGYES", 10'000}, {"SZOCHOK50", 60'000}, {"TOKEKIVONAS", 1'000},
                  {"TOKEBEVONAS", 2'000}, {"JOVAHAGYOTTOSZT", 4'000}, {"KAPOTTOSZT", 8'000}, {"PENZTARNOV", 16'000},
                  {"PENZTARCSOKK", 32'000}, {"NEMVALLKOLTSEG", 64'000}, {"KULFOLDIJOV", 128'000}, {"KAPCSOLTVALL", 256'000},
                  {"ELOZOUJBERUGAZELHATVESZT", 50'000}},
                 // KEDV = 1,010,000 - 60,000 = 950,000; advance 950,000 + 4,000 - 8,000 = 946,000;
                 // ELHAT = 950,000 - 50,000 = 900,000; MODELHAT = 171,000 + 950,000 = 1,121,000.
                 {{"BERKOLTSEGKEDV", 950'000}, {"KIVAE_ALAP", 946'000}, {"KIVAE", 94'600}, {"SZEMJELLEGKIFMOD", 171'000},
                  {"ELHATAROLTVESZTMOD", 900'000}, {"SZEMJELLEGKIFMODELHATVESZT", 1'121'000}, {"KIVA_ALAP", 1'121'000},
                  {"KIVA", 112'100}, {"FIZETENDOKIVA", 112'100}}},
        CalcCase{"2023 January, 25 -> 2", 2023, TKIVAPeriod::kp1, {{"BERKOLTSEG", 25}}, {{"KIVAE", 2}, {"FIZETENDOKIVA", EMPTY}}},
        CalcCase{"2024 July, 35 -> 4", 2024, TKIVAPeriod::kp7, {{"BERKOLTSEG", 35}}, {{"KIVAE", 4}, {"KIVA", 0}}},
        CalcCase{"2025 third quarter, 15 -> 2", 2025, TKIVAPeriod::kpThird, {{"BERKOLTSEG", 15}}, {{"KIVAE", 2}}},
        // 11 %: 150 -> 16.5 -> 16 (even), in both taxes.
        CalcCase{"2021 settlement at 11 %, half down to even", 2021, TKIVAPeriod::kpFull, {{"BERKOLTSEG", 150}},
                 {{"KIVAE_ALAP", 150}, {"KIVAE", 16}, {"KIVA_ALAP", 150}, {"KIVA", 16}, {"FIZETENDOKIVA", 16}}},
        // 11 %: 50 -> 5.5 -> 6 (even); 6 - 1 paid = 5.
        CalcCase{"2021 settlement at 11 %, half up to even", 2021, TKIVAPeriod::kpFull, {{"BERKOLTSEG", 50}, {"KIVAELOLEG", 1}},
                 {{"KIVAE", 6}, {"KIVA", 6}, {"FIZETENDOKIVA", 5}}},
        // Counted: February and March (first quarter); April not. min(1,000, 300) = 300;
        // advance 1,000 - 300 = 700 at 10 % = 70.
        CalcCase{"2022 first quarter, fuel of the quarter only", 2022, TKIVAPeriod::kpFirst,
                 {{"BERKOLTSEG", 1'000}, {"UAK_2", 100}, {"UAK_3", 200}, {"UAK_4", 400}},
                 {{"UAK_KEDV", 300}, {"KIVAE_ALAP", 700}, {"KIVAE", 70}, {"KIVA_ALAP", 0}, {"FIZETENDOKIVA", EMPTY}}},
        CalcCase{"2022 first quarter, allowance capped by the payments", 2022, TKIVAPeriod::kpFirst,
                 {{"BERKOLTSEG", 250}, {"UAK_2", 100}, {"UAK_3", 200}, {"UAK_4", 400}},
                 {{"UAK_KEDV", 250}, {"KIVAE_ALAP", 0}, {"KIVAE", 0}}},
        CalcCase{"2022 fourth quarter counts October only", 2022, TKIVAPeriod::kpFourth,
                 {{"BERKOLTSEG", 1'000}, {"UAK_9", 100}, {"UAK_10", 50}}, {{"UAK_KEDV", 50}, {"KIVAE_ALAP", 950}, {"KIVAE", 95}}},
        CalcCase{"2022 a month counts no fuel", 2022, TKIVAPeriod::kp3, {{"BERKOLTSEG", 1'000}, {"UAK_2", 100}, {"UAK_3", 200}},
                 {{"UAK_KEDV", 0}, {"KIVAE_ALAP", 1'000}, {"KIVAE", 100}}},
        // Nine months of 10,000 = 90,000 < 1,000,000; both bases 910,000; tax 91,000; 86,000 due.
        CalcCase{"2022 settlement counts every month", 2022, TKIVAPeriod::kpFull,
                 {{"BERKOLTSEG", 1'000'000}, {"UAK_2", 10'000}, {"UAK_3", 10'000}, {"UAK_4", 10'000}, {"UAK_5", 10'000}, {"UAK_6", 10'000},
                  {"UAK_7", 10'000}, {"UAK_8", 10'000}, {"UAK_9", 10'000}, {"UAK_10", 10'000}, {"KIVAELOLEG", 5'000}},
                 {{"UAK_KEDV", 90'000}, {"KIVAE_ALAP", 910'000}, {"KIVAE", 91'000}, {"SZEMJELLEGKIF", 910'000},
                  {"ELHATAROLTVESZTMOD", 910'000}, {"SZEMJELLEGKIFMODELHATVESZT", 910'000}, {"KIVA_ALAP", 910'000}, {"KIVA", 91'000},
                  {"FIZETENDOKIVA", 86'000}}},
        // Negative personnel payments (-50,000) must not become a negative allowance that
        // raises the bases: UAK_KEDV = max(0, min(-50,000, 10,000)) = 0; advance
        // -50,000 + 100,000 = 50,000 -> 5,000; MODELHAT = 100,000 - 50,000 = 50,000.
        CalcCase{"2022 negative payments give no allowance", 2022, TKIVAPeriod::kpFull,
                 {{"SZOCHOK100", 50'000}, {"UAK_2", 10'000}, {"JOVAHAGYOTTOSZT", 100'000}},
                 {{"BERKOLTSEGKEDV", -50'000}, {"UAK_KEDV", 0}, {"KIVAE_ALAP", 50'000}, {"KIVAE", 5'000}, {"SZEMJELLEGKIF", -50'000},
                  {"ELHATAROLTVESZTMOD", 0}, {"SZEMJELLEGKIFMODELHATVESZT", 50'000}, {"KIVA_ALAP", 50'000}, {"KIVA", 5'000}}}));

// The 2022 ValidateInput rejects a negative fuel month: the throw leaves the earlier 10 in place.
// A negative value in a standard input such as BERKOLTSEG is accepted.
TEST(KivaCalculation, NegativeFuelMonthIsRefusedAndNotStored)
{
    const auto calc = Make(2022);
    TKivaTable t;
    calc->BuildTable(t);
    t.SetAsCurrency(QStringLiteral("UAK_4"), TqorCurrency::FromUnits(10));
    EXPECT_THROW(t.SetAsCurrency(QStringLiteral("UAK_4"), TqorCurrency::FromUnits(-1)), EArgumentOutOfRangeException);
    EXPECT_EQ(t.AsCurrency(QStringLiteral("UAK_4")), TqorCurrency::FromUnits(10));
    t.SetAsCurrency(QStringLiteral("BERKOLTSEG"), TqorCurrency::FromUnits(-5)); // other inputs may be negative
}

// In the second quarter KIVA is 0, because an advance zeroes the settlement figures. Before
// reading again, the test calls Recalculate after SetPeriod; in the full year, 1,000 at 10 % gives
// 100. Calculated fields refuse direct writes, and an unknown name makes Value throw rather than
// return an empty optional.
TEST(KivaCalculation, PeriodChangeDuringAnEditRecomputes)
{
    const auto calc = Make(2024);
    TKivaTable t;
    calc->BuildTable(t);
    calc->SetPeriod(TKIVAPeriod::kpSecond);
    t.SetAsCurrency(QStringLiteral("BERKOLTSEG"), TqorCurrency::FromUnits(1'000));
    EXPECT_EQ(t.AsCurrency(QStringLiteral("KIVA")), TqorCurrency());
    calc->SetPeriod(TKIVAPeriod::kpFull);
    t.Recalculate();
    EXPECT_EQ(t.AsCurrency(QStringLiteral("KIVA")), TqorCurrency::FromUnits(100));
    EXPECT_THROW(t.SetAsCurrency(QStringLiteral("KIVA"), TqorCurrency()), EInvalidOpException);
    EXPECT_THROW(t.Value(QStringLiteral("NINCS")), EKivaFieldNotFound);
}
