#pragma once
// The figures and formulas that the years share: the 28 lines of the declaration, the advance
// of a quarter or month, and the settlement of the whole year. A year names its rate, the
// caption of its tax line and what it adds.

#include "brenvik/kiva_calculator_custom.h"

#include <functional>

namespace brenvik {

class TKIVACalculatorStandard : public TCustomKIVACalculator {
protected:
    // The declaration's lines in order; extraAfterPersonnel adds the year's own lines after
    // BERKOLTSEGKEDV.
    void LoadStandardDefinitions(const QString &taxCaption, const std::function<void()> &extraAfterPersonnel = {});
    // fuelAllowance: the personnel payments the year deducts from both bases (0 for most years).
    void CalcStandard(TKivaTable &t, int ratePercent, const std::function<TqorCurrency(TKivaTable &)> &fuelAllowance = {}) const;
};

} // namespace brenvik
