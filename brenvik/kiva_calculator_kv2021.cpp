/*
 * The 2021 year offers only the full-year period and runs the standard definitions and calculation
 * at its 11 percent rate.
 */
#include "brenvik/kiva_calculator_kv2021.h"

namespace brenvik {

TKIVAPeriods TKIVACalculator2021::GetPeriods() const { return TKIVAPeriods(TKIVAPeriods::FullMask); }

void TKIVACalculator2021::LoadDefinitions() { LoadStandardDefinitions(QStringLiteral("KIVA ADÓ (11%)")); }

void TKIVACalculator2021::DoCalc(TKivaTable &dataSet) const { CalcStandard(dataSet, RatePercent); }

} // namespace brenvik
