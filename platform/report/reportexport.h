#pragma once
// Saving prepared pages: the engine's own stream, CSV (";"), a plain XML spreadsheet, and
// whatever formats the program adds (the PDF writer registers itself here). Every file is
// written under a temporary name and renamed when complete, so a failure leaves no half file
// and an existing file is kept.

#include "platform/report/preparedpages.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

namespace vb {

struct ReportExportFilter {
    QString name;       // "CSV fájl (*.csv)"
    QString extension;  // "csv"
    std::function<void(const PreparedPages &, QIODevice &, const QString &title)> write;
};

class ReportExports {
public:
    // The text items of each page in reading order, one row per line of text.
    static void writeCsv(const PreparedPages &pages, QIODevice &out);
    static void writeXmlSpreadsheet(const PreparedPages &pages, QIODevice &out, const QString &title);

    // Throws ReportError naming the file when it cannot be written; the target is then
    // untouched.
    static void saveToFile(const QString &path,
                           const std::function<void(QIODevice &)> &write);
    // Chooses the filter by the file's extension.
    static void saveAs(const PreparedPages &pages, const QString &path, const QString &title);

    static void addFilter(const ReportExportFilter &f);
    static std::vector<ReportExportFilter> filters();
};

} // namespace vb
