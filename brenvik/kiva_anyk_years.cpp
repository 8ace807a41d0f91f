/*
 * Maps each built-in year's decimal text to the factory of its exporter class, for the five years
 * from 2021 to 2025. A new year needs its header included here and one more registration.
 */
#include "brenvik/kiva_anyk_custom.h"
#include "brenvik/kiva_anyk2021.h"
#include "brenvik/kiva_anyk2022.h"
#include "brenvik/kiva_anyk2023.h"
#include "brenvik/kiva_anyk2024.h"
#include "brenvik/kiva_anyk2025.h"

namespace brenvik {

void RegisterBuiltInKIVAExporters(TKIVAExportANYKRegister &reg)
{
    reg.Register(QStringLiteral("2021"), &TKIVACustomANYKExport::Create<TKIVAANYKExport2021>);
    reg.Register(QStringLiteral("2022"), &TKIVACustomANYKExport::Create<TKIVAANYKExport2022>);
    reg.Register(QStringLiteral("2023"), &TKIVACustomANYKExport::Create<TKIVAANYKExport2023>);
    reg.Register(QStringLiteral("2024"), &TKIVACustomANYKExport::Create<TKIVAANYKExport2024>);
    reg.Register(QStringLiteral("2025"), &TKIVACustomANYKExport::Create<TKIVAANYKExport2025>);
}

} // namespace brenvik
