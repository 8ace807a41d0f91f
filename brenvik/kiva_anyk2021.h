/*
 * Adds the 2021 form, version 3.0 and definitions 2021KIVA.def, to the common exporter. Its header
 * may carry the fuel allowance mark, its advance deducts that allowance, and the settlement writes
 * month allowances when they are not zero.
 */
#pragma once
// The 2021 small-business-tax declaration form "21KIVA".

#include "brenvik/kiva_anyk_custom.h"

namespace brenvik {

class TKIVAANYKExport2021 : public TKIVACustomANYKExport {
public:
    using TKIVACustomANYKExport::TKIVACustomANYKExport;

    QString GetFormName() const override { return QStringLiteral("21KIVA"); }
    QString GetFormVersion() const override { return QStringLiteral("3.0"); }
    QString GetDefinitionsName() const override { return QStringLiteral("2021KIVA.def"); }

protected:
    QString HeaderPageIdent() const override { return QStringLiteral("21KIVA"); }
    void WriteHeader() override;
    void WriteAdvance() override;
    void WriteSettlement() override;
};

} // namespace brenvik
