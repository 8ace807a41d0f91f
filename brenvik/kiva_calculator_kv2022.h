#pragma once
// 2022: every period, at 10 %, with the fuel allowance of February to October deducted from
// the personnel payments.

#include "brenvik/kiva_calculator_standard.h"

namespace brenvik {

class TKIVACalculator2022 : public TKIVACalculatorStandard {
public:
    static constexpr int RatePercent = 10;
    TKIVAPeriods GetPeriods() const override;
    bool IsColumnVisible(const QString &name) const override;
    void DoCalc(TKivaTable &dataSet) const override;
    // A month's fuel allowance is never negative.
    void ValidateInput(const QString &name, TqorCurrency value) const override;

protected:
    void LoadDefinitions() override;
};

} // namespace brenvik
