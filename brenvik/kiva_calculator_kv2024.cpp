/*
 * Gives the 2024 calculator every period, the shared definitions with a 10 % tax caption, and the
 * shared calculation with no fuel allowance callback.
 */
#include "brenvik/kiva_calculator_kv2024.h"

namespace brenvik {

TKIVAPeriods TKIVACalculator2024::GetPeriods() const { return TKIVAPeriods(TKIVAPeriods::AllMask); }

void TKIVACalculator2024::LoadDefinitions() { LoadStandardDefinitions(QStringLiteral("KIVA ADÓ (10%)")); }

void TKIVACalculator2024::DoCalc(TKivaTable &dataSet) const { CalcStandard(dataSet, RatePercent); }

} // namespace brenvik
