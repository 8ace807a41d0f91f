/*
 * Adds the 2023 form, version 1.0, to the common exporter. It keeps the default header without the
 * fuel mark, and its advance and settlement pages carry no fuel allowance at all.
 */
#pragma once
// The 2023 small-business-tax declaration form "23KIVA".

#include "brenvik/kiva_anyk_custom.h"

namespace brenvik {

class TKIVAANYKExport2023 : public TKIVACustomANYKExport {
public:
    using TKIVACustomANYKExport::TKIVACustomANYKExport;

    QString GetFormName() const override { return QStringLiteral("23KIVA"); }
    QString GetFormVersion() const override { return QStringLiteral("1.0"); }
    QString GetDefinitionsName() const override { return QStringLiteral("2023KIVA.def"); }

protected:
    QString HeaderPageIdent() const override { return QStringLiteral("22KIVA"); }
    void WriteAdvance() override;
    void WriteSettlement() override;
};

} // namespace brenvik
