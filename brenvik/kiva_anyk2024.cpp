#include "brenvik/kiva_anyk2024.h"

namespace brenvik {

// From 2024 the settlement also counts the favoured employees by kind.
void TKIVAANYKExport2024::WriteSettlement() { WriteSettlementPage(false, TAllowances::None, true); }

} // namespace brenvik
