#pragma once
// Small routines the whole program shares: the two rounding rules of the payroll arithmetic,
// filling text to a width, command-line switches, and file and text odds and ends. The rounding
// and filling rules are part of the outputs (declaration figures, fixed-record files).

#include "platform/core/berexception.h"
#include "platform/core/currency.h"
#include "platform/core/random.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vb {

// Whole units: the first decimal digit decides (5 or more rounds up, else the fraction is cut);
// negative values are always cut toward zero (-2.5 -> -2, -2.7 -> -2). Earlier years are
// recomputed with exactly this rule.
int64_t RoundHalfUp(Currency x);

// Rounds to `digits` decimals (negative digits: to tens, hundreds, ...). A fraction above one half
// rounds up, below it down; negative values are cut toward zero. An exact half follows `mode`:
// 1 up, 2 up only when the kept part is odd (half to even), 3 up only when it is even, anything
// else down.
Currency RoundDecimals(int digits, uint8_t mode, Currency x);

// Fill repeated `width` times, then the text; the rightmost `width` characters remain.
QString LeftPad(const QString &text, QChar fill, int width);
// The text, then fill repeated `width` times; the leftmost `width` characters remain.
QString RightPad(const QString &text, QChar fill, int width);

// Position (from 1) of the first program argument whose upper-case form equals `upperSwitch`;
// 0 when there is none. `arguments` are the program's arguments without the program itself;
// by default those of the running application.
int CmdLineSwitchIndex(const QString &upperSwitch, const QStringList &arguments);
int CmdLineSwitchIndex(const QString &upperSwitch);
bool CmdLineSwitchPresent(const QString &upperSwitch);

// True only for a folder that can be listed and holds nothing.
bool IsDirectoryEmpty(const QString &folder);

// Creates the file's folder when missing and writes the bytes; the file appears complete or
// not at all. Returns false (and writes nothing) when the file cannot be written.
bool WriteStringToFile(const QString &fileName, const QByteArray &bytes);

// Prefix + a number from 1 to 99998 in 5 digits + "." + extension, e.g. "db_00417.gdb".
QString RandomFileName(const QString &prefix, const QString &extension,
                       const RandomSource &random = systemRandom());

// The text in the OEM (DOS) code page of the fixed-record files; a character that page lacks is
// an error.
QByteArray StrToOem(const QString &text);

// The shortest general text of a floating-point value: fixed notation while the exponent is from
// -5 to 14, else d.dddE±x; at most 15 significant digits, no thousands separator, the given
// decimal separator whatever the machine's locale.
QString FormatGeneralFloat(double value, QChar decimalSeparator);

int CountChar(const QString &text, QChar c);

// Removes blanks, CR, LF and backspace characters from both ends.
QString TrimControlChars(const QString &text);

} // namespace vb
