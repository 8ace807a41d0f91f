#pragma once
// Qt's own texts (standard buttons, the wizard's buttons, the clipboard's error) in Hungarian,
// through Qt's translation mechanism: installed once before the first window.

#include <QString>

namespace brenvik {

// One replaced text: what it said before its first replacement and what it says now.
struct TvunResData {
    QString OriginalStr;
    QString ModifierStr;
};

// Every later lookup of Qt's English text returns the replacement; a second replacement of the
// same text keeps the original of the first.
void ReplaceResourceString(const QString &english, const QString &text);
// The texts of Qt's message dialogs, wizard buttons and clipboard error, in Hungarian.
void ReplacePlatformTexts();
// Forgets every replacement: Qt's own texts again.
void ReleaseResourceStrings();
// The replacement of one of Qt's English texts; the text itself when it has none.
QString PlatformText(const QString &english);
// The registry's entry of a replaced text; none when it was not replaced.
const TvunResData *ReplacedResource(const QString &english);

} // namespace brenvik
