/*
 * Writes 2023 pages with no fuel allowance deduction and no month allowances.
 */
#include "brenvik/kiva_anyk2023.h"

namespace brenvik {

void TKIVAANYKExport2023::WriteAdvance() { WriteAdvancePage(false, TAllowances::None); }

void TKIVAANYKExport2023::WriteSettlement() { WriteSettlementPage(false, TAllowances::None, false); }

} // namespace brenvik
