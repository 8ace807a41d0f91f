#pragma once
// The program's own PDF writer of prepared report pages (PDF 1.3). Payslips are written into
// memory and then encrypted; lists and certificates are written to files.
//
// Text is Windows-1250 bytes in fonts that are embedded as subsets, with an encoding that maps
// every byte of the code page onto its glyph and a ToUnicode map, so "ő", "ű", "Ő" and "Ű"
// print and copy as themselves. Positions and sizes are the prepared pages' points
// throughout. Objects: 1 catalog, 2 page tree, 3 document information, 4 procedure set,
// 5 resources; then per page its page, content and length objects, with each font's four
// objects (font, descriptor, font file, ToUnicode) and each image's object numbered where they
// are first used.

#include "platform/report/preparedpages.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <functional>

namespace vb {

class Report;

class TBerPDFExport {
public:
    QString Creator;
    QString Subject;
    QString Title;
    QString Author;
    bool ShowAuthor = true;
    QString Keywords;
    bool ShowProducer = true;
    int ExportImageFormat = 2;  // 1 JPEG (/DCTDecode), 2 raw RGB
    int JPEGQuality = 90;
    bool ExportImages = true;
    bool ExportFrames = true;
    // The creation date's clock; tests set a fixed one so files compare byte for byte.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // Writes the whole document; throws ReportError (engine, fonts, JPEG) or when the device
    // takes fewer bytes than written.
    void exportPages(const PreparedPages &pages, QIODevice &out);
    QByteArray exportToBytes(const PreparedPages &pages);

    // "%PDF" number and string forms, exposed for tests.
    static QByteArray escapeText(const QByteArray &bytes);
    static QByteArray zoneText(int offsetSeconds);
};

// `ExportReportToPdfStream`: prepares the report first when asked, then writes its pages as
// PDF from the stream's current position. A report without pages writes nothing and returns
// false.
bool ExportReportToPdfStream(Report &report, const QString &subject, QIODevice &stream, bool prepare);
// `ExportReportToPdfFile`: the same into a file, written under a temporary name and renamed
// when complete; no file is made for a report without pages. Throws ReportError naming the
// file when it cannot be written (an existing file is then kept).
bool ExportReportToPdfFile(Report &report, const QString &subject, const QString &fileName, bool prepare);
bool ExportPagesToPdfFile(const PreparedPages &pages, const QString &title, const QString &subject,
                          const QString &fileName);

// Offers PDF in the preview's save dialog ("Adobe Acrobat Document (*.pdf)").
void registerPdfExportFilter();

} // namespace vb
