/*
 * Gives the 2023 calculator every period, the shared 28 lines with a 10 % tax caption, and the
 * shared formulas without a fuel deduction.
 */
#include "brenvik/kiva_calculator_kv2023.h"

namespace brenvik {

// AllMask covers the whole year, the four quarters and the twelve months.
TKIVAPeriods TKIVACalculator2023::GetPeriods() const { return TKIVAPeriods(TKIVAPeriods::AllMask); }

void TKIVACalculator2023::LoadDefinitions() { LoadStandardDefinitions(QStringLiteral("KIVA ADÓ (10%)")); }

void TKIVACalculator2023::DoCalc(TKivaTable &dataSet) const { CalcStandard(dataSet, RatePercent); }

} // namespace brenvik
