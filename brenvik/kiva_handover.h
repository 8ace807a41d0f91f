#pragma once
// The figures handed over on the command line: "DATA:CLIPBOARD" reads the clipboard's text,
// "DATA:" followed by a file name reads that INI file. The whole hand-over is checked against
// the year's calculator before anything is consumed: only figures that the calculator can take
// delete the file or clear the clipboard.

#include "brenvik/kiva_data.h"

#include <QString>

namespace brenvik {

class TKivaHandOver {
public:
    static constexpr const char *Prefix = "DATA:";
    static constexpr const char *ClipboardSource = "CLIPBOARD";

    // False, touching nothing, when param is not a hand-over, the file does not exist or the
    // clipboard holds no figures. Faulty figures, a year brenvik does not compute, a file that
    // is a symbolic link or cannot be deleted raise EKivaDataError; then data is unchanged.
    static bool LoadCommandLineData(const QString &param, TKivaData &data, TKivaClipboard *clipboard);

    // One pair of surrounding double quotes removed, doubled quotes inside made single.
    static QString DequotedFileName(const QString &text);

    // Every data line must be a figure of the year's table that accepts its value.
    static void CheckAgainstCalculator(const TKivaData &data);
};

} // namespace brenvik
