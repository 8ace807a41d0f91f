/*
 * Saves prepared pages to files in one of several formats, chosen by the file's extension from a
 * shared filter list. Both CSV and XML export first turn each page's text items into rows with
 * rowsOf, then print the rows one after another with no mark between pages. The filter list starts
 * with three built-in formats, is guarded by one mutex, and is handed out as a copy, so saveAs
 * runs a filter without holding the lock. Every save goes through saveToFile, which writes under a
 * temporary name and only replaces the target once the whole write has succeeded.
 */
#include "platform/report/reportexport.h"

#include "platform/report/reporterror.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>

namespace vb {

namespace {

using Row = std::vector<QString>;

// Text items that share a line (their tops within half a point) form one row, left to right.
std::vector<Row> rowsOf(const PreparedPage &page)
{
    // Only text items take part. Lines, rects and images never reach the exported rows.
    std::vector<const PreparedItem *> texts;
    for (const PreparedItem &it : page.items)
        if (it.kind == PreparedItem::Text)
            texts.push_back(&it);
    // Items whose tops are more than half a point apart are ordered by top. Closer ones are
    // ordered by left edge, so a line of text reads left to right. The sort is stable, so items at
    // equal positions keep their page order.
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem *a, const PreparedItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    // A row is keyed to the top of its first item, not the previous one. With tops 10.0, 10.3 and
    // 10.6, the first two share a row, but 10.6 is 0.6 away from 10.0 and starts a new row.
    std::vector<Row> rows;
    double top = -1e9;
    for (const PreparedItem *t : texts) {
        // The rows.empty() check opens the first row whatever the sentinel top is.
        if (rows.empty() || std::abs(t->rect.top() - top) > 0.5) {
            rows.emplace_back();
            top = t->rect.top();
        }
        rows.back().push_back(t->text);
    }
    return rows;
}

// A field is quoted only when it contains the separator ';', a quote or a line break, and inner
// quotes are doubled. For example, Próba; "Kft." becomes "Próba; ""Kft.""", while 450 000 is
// written as it stands.
QString csvField(const QString &s)
{
    if (!s.contains(';') && !s.contains('"') && !s.contains('\n') && !s.contains('\r'))
        return s;
    return '"' + QString(s).replace('"', QStringLiteral("\"\"")) + '"';
}

// Guards the shared filter list in both addFilter and filters.
QMutex filterMutex;
std::vector<ReportExportFilter> &filterList()
{
    // The function-local static is built on first use with the .vbp, .csv and .xml filters, in
    // that order. Filters added later are appended after them.
    static std::vector<ReportExportFilter> list = {
        {QStringLiteral("Előkészített oldalak (*.vbp)"), QStringLiteral("vbp"),
         [](const PreparedPages &p, QIODevice &out, const QString &) { p.save(out); }},
        {QStringLiteral("CSV fájl (*.csv)"), QStringLiteral("csv"),
         [](const PreparedPages &p, QIODevice &out, const QString &) { ReportExports::writeCsv(p, out); }},
        {QStringLiteral("XML táblázat (*.xml)"), QStringLiteral("xml"),
         [](const PreparedPages &p, QIODevice &out, const QString &title) {
             ReportExports::writeXmlSpreadsheet(p, out, title);
         }},
    };
    return list;
}

} // namespace

// Every row of every page is built up in memory and written with a single call. A short write is
// reported as an error rather than being left partly on the device.
void ReportExports::writeCsv(const PreparedPages &pages, QIODevice &out)
{
    // These are the three bytes of the UTF-8 byte order mark. Readers that split lines must skip
    // them, as the test does with mid(3).
    QByteArray bytes = "\xEF\xBB\xBF";  // spreadsheet programs read UTF-8 by its mark
    for (const PreparedPage &page : pages.pages())
        for (const Row &row : rowsOf(page)) {
            QStringList cells;
            for (const QString &c : row)
                cells << csvField(c);
            bytes += cells.join(';').toUtf8() + "\r\n";
        }
    if (out.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("A CSV nem írható: %1").arg(out.errorString()));
}

// Writes one worksheet with one Table. Each text row becomes a Row, and each item becomes a Cell
// whose Data is typed Number or String.
void ReportExports::writeXmlSpreadsheet(const PreparedPages &pages, QIODevice &out, const QString &title)
{
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeProcessingInstruction("mso-application", "progid=\"Excel.Sheet\"");
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    x.writeNamespace(ss, "ss");
    x.writeStartElement(ss, "Workbook");
    // The spreadsheet namespace is declared both with the ss prefix and as the default namespace.
    x.writeDefaultNamespace(ss);
    x.writeStartElement(ss, "Worksheet");
    // An empty title gives the worksheet a fixed name. A longer title is cut to its first 31
    // characters.
    x.writeAttribute(ss, "Name", title.isEmpty() ? QStringLiteral("Jelentés") : title.left(31));
    x.writeStartElement(ss, "Table");
    for (const PreparedPage &page : pages.pages())
        for (const Row &row : rowsOf(page)) {
            x.writeStartElement(ss, "Row");
            for (const QString &c : row) {
                x.writeStartElement(ss, "Cell");
                x.writeStartElement(ss, "Data");
                // Amounts as printed ("1 234 567,50") become numbers the spreadsheet can add.
                QString plain = QString(c).remove(' ').remove(QChar(0xA0)).replace(',', '.');
                // Accepts an optional minus sign, digits with no leading zero other than a lone 0,
                // and an optional fraction after a dot. So "1 234 567,50" becomes 1234567.50 and
                // counts as a Number. "2019.03.01" has two dots and stays a String, and "007" also
                // stays a String.
                static const QRegularExpression numeric(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
                bool number = numeric.match(plain).hasMatch();
                x.writeAttribute(ss, "Type", number ? "Number" : "String");
                // Numbers are written in their normalised form. Strings keep the original text,
                // spaces and commas included.
                x.writeCharacters(number ? plain : c);
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement();
        }
    // These close Table, Worksheet and Workbook, in that order.
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    // The writer's error flag covers failed writes to the device, so the device's own error text
    // is the one reported.
    if (x.hasError())
        throw ReportError(QStringLiteral("Az XML táblázat nem írható: %1").arg(out.errorString()));
}

// QSaveFile writes to a temporary file beside the target. Only commit() renames it over the
// target, so until then the existing file is unchanged.
void ReportExports::saveToFile(const QString &path, const std::function<void(QIODevice &)> &write)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("A fájl nem hozható létre: %1 (%2)").arg(path, f.errorString()));
    try {
        // If the writer throws, cancelWriting makes the later discard drop the temporary file. The
        // writer's own exception is then passed on unchanged.
        write(f);
    } catch (...) {
        f.cancelWriting();
        throw;
    }
    if (!f.commit())
        throw ReportError(QStringLiteral("A fájl nem írható: %1 (%2)").arg(path, f.errorString()));
}

void ReportExports::saveAs(const PreparedPages &pages, const QString &path, const QString &title)
{
    // The suffix is lower-cased and compared exactly with each filter's extension. So "LISTA.CSV"
    // picks the csv filter, and a file with no suffix matches none and throws.
    QString ext = QFileInfo(path).suffix().toLower();
    // This iterates a copy of the list, so the filter may run while another thread adds filters.
    for (const ReportExportFilter &f : filters())
        if (f.extension == ext) {
            saveToFile(path, [&](QIODevice &out) { f.write(pages, out, title); });
            return;
        }
    throw ReportError(QStringLiteral("Ismeretlen formátum: %1").arg(path));
}

void ReportExports::addFilter(const ReportExportFilter &f)
{
    // A filter whose extension is already registered replaces the old one. A new extension is
    // appended at the end.
    QMutexLocker lock(&filterMutex);
    auto &list = filterList();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ReportExportFilter &e) { return e.extension == f.extension; }),
               list.end());
    list.push_back(f);
}

std::vector<ReportExportFilter> ReportExports::filters()
{
    QMutexLocker lock(&filterMutex);
    return filterList();
}

} // namespace vb
