/*
 * Adds the 2025 form, "25KIVA", version 1.0, to the 2024 exporter. It changes only the names, so
 * its header, advance and settlement pages are the 2024 ones.
 */
#pragma once
// The 2025 small-business-tax declaration form "25KIVA".

#include "brenvik/kiva_anyk2024.h"

namespace brenvik {

class TKIVAANYKExport2025 : public TKIVAANYKExport2024 {
public:
    using TKIVAANYKExport2024::TKIVAANYKExport2024;

    QString GetFormName() const override { return QStringLiteral("25KIVA"); }
    QString GetFormVersion() const override { return QStringLiteral("1.0"); }
    QString GetDefinitionsName() const override { return QStringLiteral("2025KIVA.def"); }

protected:
    QString HeaderPageIdent() const override { return QStringLiteral("22KIVA"); }
};

} // namespace brenvik
