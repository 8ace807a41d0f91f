#include "brenvik/kiva_anyk2022.h"

namespace brenvik {

// 2022 carries the allowance of every month it was given in, and writes it even when 0.
void TKIVAANYKExport2022::WriteAdvance() { WriteAdvancePage(true, TAllowances::Always); }

void TKIVAANYKExport2022::WriteSettlement() { WriteSettlementPage(true, TAllowances::Always, false); }

} // namespace brenvik
