/*
 * Declares the 2024 calculator, which overrides only periods, definitions and calculation; unlike
 * 2022 it keeps the inherited visibility and input checks.
 */
#pragma once
// 2024: every period, at 10 %.

#include "brenvik/kiva_calculator_standard.h"

namespace brenvik {

class TKIVACalculator2024 : public TKIVACalculatorStandard {
public:
    static constexpr int RatePercent = 10;
    TKIVAPeriods GetPeriods() const override;
    void DoCalc(TKivaTable &dataSet) const override;

protected:
    void LoadDefinitions() override;
};

} // namespace brenvik
