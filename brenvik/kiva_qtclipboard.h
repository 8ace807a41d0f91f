#pragma once
// The figures' clipboard on the system clipboard (needs a QGuiApplication).

#include "brenvik/kiva_data.h"

namespace brenvik {

class TKivaQtClipboard : public TKivaClipboard {
public:
    QString Text() const override;
    void SetText(const QString &text) override;
    void Clear() override;
};

} // namespace brenvik
