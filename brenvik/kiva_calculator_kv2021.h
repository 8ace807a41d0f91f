/*
 * Declares the 2021 calculator: the whole-year settlement only, with the standard definitions and
 * formulas at 11 percent.
 */
#pragma once
// 2021: the settlement only, at 11 %.

#include "brenvik/kiva_calculator_standard.h"

namespace brenvik {

class TKIVACalculator2021 : public TKIVACalculatorStandard {
public:
    static constexpr int RatePercent = 11;
    TKIVAPeriods GetPeriods() const override;
    void DoCalc(TKivaTable &dataSet) const override;

protected:
    void LoadDefinitions() override;
};

} // namespace brenvik
