/*
 * Adds the 2024 form to the 2023 exporter. It reuses the 2023 header and advance and changes only
 * the settlement, which now writes the favoured employee head counts by kind.
 */
#pragma once
// The 2024 small-business-tax declaration form "24KIVA".

#include "brenvik/kiva_anyk2023.h"

namespace brenvik {

class TKIVAANYKExport2024 : public TKIVAANYKExport2023 {
public:
    using TKIVAANYKExport2023::TKIVAANYKExport2023;

    QString GetFormName() const override { return QStringLiteral("24KIVA"); }
    QString GetFormVersion() const override { return QStringLiteral("1.0"); }
    QString GetDefinitionsName() const override { return QStringLiteral("2024KIVA.def"); }

protected:
    QString HeaderPageIdent() const override { return QStringLiteral("22KIVA"); }
    void WriteSettlement() override;
};

} // namespace brenvik
