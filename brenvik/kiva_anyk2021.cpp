#include "brenvik/kiva_anyk2021.h"

namespace brenvik {

void TKIVAANYKExport2021::WriteHeader() { WriteHeaderPage(true); }

// The fuel allowance of 2021 ran from February to June: only the first two quarters carry it.
void TKIVAANYKExport2021::WriteAdvance() { WriteAdvancePage(true, Period() <= 2 ? TAllowances::WhenNotZero : TAllowances::None); }

void TKIVAANYKExport2021::WriteSettlement() { WriteSettlementPage(true, TAllowances::WhenNotZero, false); }

} // namespace brenvik
