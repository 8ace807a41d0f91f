/*
 * Extends the standard calculator for 2022 with a fuel allowance. Every period is offered and the
 * rate is 10 percent. Nine month fields, February to October, are added, each shown in the full
 * year and its own quarter. Negative month entries are refused. Each calculation sets the usable
 * allowance from the months of the current period and hands it to the standard formulas.
 */
#include "brenvik/kiva_calculator_kv2022.h"

#include <algorithm>

namespace brenvik {

namespace {

const char *const FuelGroup = "UA";

struct TFuelMonth {
    const char *Key;
    const char *Caption;
    TKIVAPeriod Quarter;
};

// Both the definitions and DoCalc read this one table, so a month's quarter decides where it is
// shown and where it counts.
const TFuelMonth FuelMonths[] = {
    {"UAK_2", "Február", TKIVAPeriod::kpFirst},       {"UAK_3", "Március", TKIVAPeriod::kpFirst},
    {"UAK_4", "Április", TKIVAPeriod::kpSecond},      {"UAK_5", "Május", TKIVAPeriod::kpSecond},
    {"UAK_6", "Június", TKIVAPeriod::kpSecond},       {"UAK_7", "Július", TKIVAPeriod::kpThird},
    {"UAK_8", "Augusztus", TKIVAPeriod::kpThird},     {"UAK_9", "Szeptember", TKIVAPeriod::kpThird},
    {"UAK_10", "Október", TKIVAPeriod::kpFourth},
};

uint32_t Bit(TKIVAPeriod p) { return 1u << static_cast<int>(p); }

} // namespace

TKIVAPeriods TKIVACalculator2022::GetPeriods() const { return TKIVAPeriods(TKIVAPeriods::AllMask); }

void TKIVACalculator2022::LoadDefinitions()
{
    LoadStandardDefinitions(QStringLiteral("KIVA ADÓ (10%)"), [this] {
        for (const TFuelMonth &m : FuelMonths) {
            AddDefinition(QLatin1String(m.Key),
                          TKIVAFieldDefinition(QLatin1String(FuelGroup), QStringLiteral("Üzemanyag kedvezmény"), QString::fromUtf8(m.Caption),
                                               TKIVAPeriods(Bit(TKIVAPeriod::kpFull) | Bit(m.Quarter)), TKIVAFieldType::kftNormal, false));
        }
        // 0x1F is bits 0 to 4: the full year and the four quarters, but no month.
        AddDefinition(QStringLiteral("UAK_KEDV"),
                      TKIVAFieldDefinition(QString(), QString(), QStringLiteral("Felhasználható üzemenyag kedvezmény"), TKIVAPeriods(0x1F),
                                           TKIVAFieldType::kftSemiCalculate, false));
    });
}

bool TKIVACalculator2022::IsColumnVisible(const QString &name) const
{
    // The group name counts as a visible column in every period.
    return name == QLatin1String(FuelGroup) || TKIVACalculatorStandard::IsColumnVisible(name);
}

void TKIVACalculator2022::ValidateInput(const QString &name, TqorCurrency value) const
{
    for (const TFuelMonth &m : FuelMonths) {
        // Names are matched regardless of case. Zero passes, and other names are not checked.
        if (name.compare(QLatin1String(m.Key), Qt::CaseInsensitive) == 0 && value < TqorCurrency())
            throw EArgumentOutOfRangeException(
                QStringLiteral("Az üzemanyag kedvezmény (%1) nem lehet negatív.").arg(QString::fromUtf8(m.Caption)));
    }
}

void TKIVACalculator2022::DoCalc(TKivaTable &dataSet) const
{
    CalcStandard(dataSet, RatePercent, [this](TKivaTable &t) {
        // Example: for quarter 2 with months of 100000, 200000 and 50000 and a personnel cost of
        // 3000000, the allowance is 350000; with a cost of 200000 it is 200000.
        TqorCurrency months;
        for (const TFuelMonth &m : FuelMonths) {
            // A month period matches no quarter, so there the sum stays 0 and so does the
            // allowance.
            if (Period() == TKIVAPeriod::kpFull || Period() == m.Quarter)
                months += t.AsCurrency(QLatin1String(m.Key));
        }
        // Never negative, so negative personnel payments cannot raise the bases.
        t.SetAsCurrency(QStringLiteral("UAK_KEDV"), NotNegative(std::min(t.AsCurrency(QStringLiteral("BERKOLTSEGKEDV")), months)));
        return t.AsCurrency(QStringLiteral("UAK_KEDV"));
    });
}

} // namespace brenvik
