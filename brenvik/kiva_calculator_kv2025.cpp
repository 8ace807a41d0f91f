/*
 * The 2025 calculator follows the 2023 and 2024 pattern: all periods, shared definitions with a 10
 * % caption, shared formulas and no fuel deduction.
 */
#include "brenvik/kiva_calculator_kv2025.h"

namespace brenvik {

TKIVAPeriods TKIVACalculator2025::GetPeriods() const { return TKIVAPeriods(TKIVAPeriods::AllMask); }

void TKIVACalculator2025::LoadDefinitions() { LoadStandardDefinitions(QStringLiteral("KIVA ADÓ (10%)")); }

void TKIVACalculator2025::DoCalc(TKivaTable &dataSet) const { CalcStandard(dataSet, RatePercent); }

} // namespace brenvik
