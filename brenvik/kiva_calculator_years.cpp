/*
 * Binds each year string in the given register to the Create factory for that year's class. A
 * calculator is later made by looking up that key.
 */
#include "brenvik/kiva_calculator_custom.h"
#include "brenvik/kiva_calculator_kv2021.h"
#include "brenvik/kiva_calculator_kv2022.h"
#include "brenvik/kiva_calculator_kv2023.h"
#include "brenvik/kiva_calculator_kv2024.h"
#include "brenvik/kiva_calculator_kv2025.h"

namespace brenvik {

// The years are registered out of order, with 2022 first; the tests still expect LoadKIVAClasses
// to list them from 2021 to 2025.
void RegisterBuiltInKIVACalculators(TKIVACalculatorRegister &reg)
{
    reg.Register(QStringLiteral("2022"), &TCustomKIVACalculator::Create<TKIVACalculator2022>);
    reg.Register(QStringLiteral("2021"), &TCustomKIVACalculator::Create<TKIVACalculator2021>);
    reg.Register(QStringLiteral("2023"), &TCustomKIVACalculator::Create<TKIVACalculator2023>);
    reg.Register(QStringLiteral("2024"), &TCustomKIVACalculator::Create<TKIVACalculator2024>);
    reg.Register(QStringLiteral("2025"), &TCustomKIVACalculator::Create<TKIVACalculator2025>);
}

} // namespace brenvik
