/*
 * Adds the 2022 form to the 2021 exporter and keeps its header with the fuel mark. It overrides
 * the advance and settlement pages so that month allowances are always written.
 */
#pragma once
// The 2022 small-business-tax declaration form "22KIVA".

#include "brenvik/kiva_anyk2021.h"

namespace brenvik {

class TKIVAANYKExport2022 : public TKIVAANYKExport2021 {
public:
    using TKIVAANYKExport2021::TKIVAANYKExport2021;

    QString GetFormName() const override { return QStringLiteral("22KIVA"); }
    QString GetFormVersion() const override { return QStringLiteral("3.0"); }
    QString GetDefinitionsName() const override { return QStringLiteral("2022KIVA.def"); }

protected:
    QString HeaderPageIdent() const override { return QStringLiteral("22KIVA"); }
    void WriteAdvance() override;
    void WriteSettlement() override;
};

} // namespace brenvik
