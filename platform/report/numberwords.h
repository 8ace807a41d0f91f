#pragma once
// Amounts in Hungarian words as payment documents print them, and the program's
// "yyyy.mm.dd." date texts.

#include "platform/core/currency.h"

#include <QDate>
#include <QString>

namespace vb {

// Words of a whole number: "Nulla", "Tizenegy", "Egymillió-kettőszázharmincnégyezer-ötszázhatvanhét",
// "Minusz öt". Numbers of a thousand million and more continue with "milliárd" groups
// (the milliárd count itself in words, so 10^12 reads Egyezermilliárd).
QString numberToWords(qint64 n);

// `CURRENCYTOSTR`: the whole part in words and the main unit, then, when the amount has a
// fraction, the fraction scaled to `decimals` places in lower-case words and the sub unit.
// `units` is "main;sub" (the sub unit is cut to 255 characters).
QString currencyToStr(Currency amount, int decimals, const QString &units);

// `StrToDateYMD`: "2024.03.15." and "2024. 03. 15." both give 15 March 2024. Throws
// ReportError for a text that is no year-month-day date.
QDate strToDateYMD(const QString &text);

} // namespace vb
