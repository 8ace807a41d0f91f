#pragma once
// Qt's own texts (standard buttons, the wizard's buttons, the clipboard's error) in Hungarian,
// through Qt's translation mechanism: installed once before the first window.

#include <QString>

namespace brenvik {

void ReplacePlatformTexts();
// The replacement of one of Qt's English texts; the text itself when it has none.
QString PlatformText(const QString &english);

} // namespace brenvik
