/*
 * Turns prepared report pages into a complete PDF document held in memory, then hands the bytes to
 * a stream, a file or the preview's save dialog. Writer appends objects to one byte array and
 * records each object's offset by number, handing out new numbers as pages, fonts and images are
 * first met. Pages are written in order; endDocument then writes the page tree, resources,
 * procedure set, fonts and information, and a cross-reference table that needs an offset for every
 * number handed out. The public functions set metadata through configured and pass the bytes on.
 */
#include "payroll/pdfwriter/berpdfexport.h"

#include "payroll/pdfwriter/fontsubset.h"
#include "payroll/pdfwriter/jpegencoder.h"
#include "payroll/pdfwriter/windows1250.h"
#include "platform/report/fontmetrics.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportexport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>
#include <map>
#include <zlib.h>

namespace vb {

namespace {

const QByteArray CRLF = "\r\n";

QByteArray num(double v)
{
    // Values nearer zero than the fourth decimal print as 0.0000 instead of -0.0000; others keep
    // four decimals, so 1.5 gives 1.5000.
    if (std::abs(v) < 0.00005)
        v = 0;
    return QByteArray::number(v, 'f', 4);
}

QByteArray colour(QRgb c)
{
    // Each channel becomes a 0 to 1 fraction for rg and RG, e.g. 255 gives 1.0000 and 128 gives
    // 0.5020.
    return num(qRed(c) / 255.0) + ' ' + num(qGreen(c) / 255.0) + ' ' + num(qBlue(c) / 255.0);
}

QByteArray ref(int n) { return QByteArray::number(n) + " 0 R"; }

QByteArray deflate(const QByteArray &data)
{
    // compressBound gives the largest size the output can take; compress2 writes the real size
    // back into size, which then trims the buffer.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw ReportError(QStringLiteral("A PDF tömörítése nem sikerült"));
    out.resize(qsizetype(size));
    return out;
}

// A text string of the document information: PDFDocEncoding where Latin-1 covers it,
// else UTF-16 with its byte-order mark.
QByteArray infoString(const QString &s)
{
    // Code points 0x80 to 0x9F or above 0xFF send the whole string to the UTF-16 form; e.g. "Bér"
    // stays a literal string while "Bőr" becomes <FEFF004201510072>.
    bool latin = true;
    for (QChar c : s)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            latin = false;
    if (latin)
        return '(' + TBerPDFExport::escapeText(s.toLatin1()) + ')';
    QByteArray hex = "<FEFF";
    for (QChar c : s)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// One embedded font: index gives its /F name, the four object numbers are reserved at first use
// and filled by writeFont, and glyphs gathers each glyph the text needs for the subset.
struct PdfFont {
    const TrueTypeFont *ttf = nullptr;
    int index = 0;
    int fontObj = 0, descriptorObj = 0, fileObj = 0, toUnicodeObj = 0;
    QSet<quint16> glyphs;
};

// An image written once: obj is its object number and index its /Img name.
struct PdfImage {
    int obj = 0;
    int index = 0;
};

class Writer {
public:
    explicit Writer(const TBerPDFExport &s) : s_(s) {}

    QByteArray run(const PreparedPages &pages)
    {
        beginDocument();
        for (const PreparedPage &p : pages.pages())
            writePage(p);
        endDocument(pages);
        return out_;
    }

private:
    int newObject() { return ++counter_; }

    void writeObject(int n, const QByteArray &body, bool close)
    {
        offsets_[n] = out_.size();
        out_ += QByteArray::number(n) + " 0 obj" + CRLF;
        // Multi-line bodies are dictionaries and get their << >> here; one-line bodies such as an
        // array, a number or an already bracketed dictionary go out as they are.
        if (body.contains(CRLF))
            out_ += "<<" + CRLF + body + CRLF + ">>";
        else
            out_ += body;
        out_ += CRLF;
        // close is false only for a page's content object, whose stream must follow before endobj.
        if (close)
            out_ += "endobj" + CRLF;
    }

    void writeStreamObject(int n, const QByteArray &dict, const QByteArray &data)
    {
        offsets_[n] = out_.size();
        out_ += QByteArray::number(n) + " 0 obj" + CRLF + "<< " + dict + " /Length " + QByteArray::number(data.size()) +
                " >>" + CRLF + "stream" + CRLF + data + CRLF + "endstream" + CRLF + "endobj" + CRLF;
    }

    void beginDocument()
    {
        // Numbers up to 5 belong to the fixed objects, so the first newObject returns 6; only
        // object 1 is written now, the others in endDocument.
        counter_ = 5;
        out_ = "%PDF-1.3" + CRLF;
        writeObject(1, "/Type /Catalog" + CRLF + "/Pages " + ref(2), true);
    }

    PdfFont &fontFor(const ReportFont &f)
    {
        const TrueTypeFont &ttf = ReportFonts::font(f.family, f.bold, f.italic);
        // Keyed by the font file's path, so a bold or italic face is its own font; index is the
        // order of first use, giving /F0, /F1 and so on.
        auto it = fonts_.find(ttf.path());
        if (it == fonts_.end()) {
            PdfFont pf;
            pf.ttf = &ttf;
            pf.index = int(fonts_.size());
            pf.fontObj = newObject();
            pf.descriptorObj = newObject();
            pf.fileObj = newObject();
            pf.toUnicodeObj = newObject();
            it = fonts_.emplace(ttf.path(), pf).first;
            fontOrder_.push_back(ttf.path());
        }
        return it->second;
    }

    void writeText(QByteArray &content, const PreparedItem &it, double pageHeight)
    {
        PdfFont &font = fontFor(it.font);
        // Each byte of the Windows-1250 text records its glyph, so the subset includes every glyph
        // the text prints.
        QByteArray bytes = toWindows1250(it.text);
        for (char b : bytes)
            font.glyphs.insert(font.ttf->glyph(windows1250ToUnicode(uchar(b))));
        QPointF origin = textOrigin(it);
        // PDF's y axis grows upward, so the distance from the page top becomes one from the
        // bottom.
        double x = origin.x(), y = pageHeight - origin.y();
        QByteArray size = num(it.font.size);
        // Drops trailing zeros and a bare point, so 10.0000 becomes 10 and 10.5000 becomes 10.5.
        while (size.contains('.') && (size.endsWith('0') || size.endsWith('.')))
            size.chop(1);
        content += "BT\r" + colour(it.font.color) + " rg\r/F" + QByteArray::number(font.index) + ' ' + size + " Tf\r" +
                   num(x) + ' ' + num(y) + " Td (" + TBerPDFExport::escapeText(bytes) + ") Tj\rET";
        double width = textWidth(it);
        const TrueTypeFont &t = *font.ttf;
        auto rule = [&](int position, int thickness) {
            // Font-unit values scale by size over units per em; e.g. thickness 100 at 10 points
            // with 2048 units gives 0.4883, and the width never falls under 0.1.
            double lw = std::max(0.1, thickness * it.font.size / t.unitsPerEm());
            double yl = y + position * it.font.size / t.unitsPerEm();
            content += "\r" + colour(it.font.color) + " RG\r" + num(lw) + " w " + num(x) + ' ' + num(yl) + " m\r" +
                       num(x + width) + ' ' + num(yl) + " l\rS";
        };
        if (it.font.underline)
            rule(t.underlinePosition(), t.underlineThickness());
        if (it.font.strikeout)
            rule(t.strikeoutPosition(), t.strikeoutSize());
        content += CRLF;
    }

    QByteArray frameLines(const PreparedItem &it, double x, double y, double w, double h)
    {
        QByteArray s = "\r" + num(it.lineWidth) + " w " + colour(it.lineColor) + " RG";
        // A full frame is one rectangle; otherwise each chosen side is stroked on its own, going
        // clockwise from the top.
        if ((it.frameSides & FrameAll) == FrameAll)
            return s + "\r" + num(x) + ' ' + num(y) + ' ' + num(w) + ' ' + num(h) + " re\rS\r";
        auto side = [&](double x1, double y1, double x2, double y2) {
            s += "\r" + num(x1) + ' ' + num(y1) + " m " + num(x2) + ' ' + num(y2) + " l S\r";
        };
        double top = y + h, right = x + w;
        if (it.frameSides & FrameTop)
            side(x, top, right, top);
        if (it.frameSides & FrameRight)
            side(right, top, right, y);
        if (it.frameSides & FrameBottom)
            side(right, y, x, y);
        if (it.frameSides & FrameLeft)
            side(x, y, x, top);
        return s;
    }

    void writeImage(QByteArray &content, QByteArray &images, const PreparedItem &it, double pageHeight)
    {
        // An image is written once per imageKey; later uses only draw it again by name.
        auto found = images_.find(it.imageKey);
        if (found == images_.end()) {
            PdfImage img;
            img.obj = newObject();
            img.index = int(images_.size());
            QByteArray data;
            QByteArray filter;
            // Format 1 stores JPEG data with /DCTDecode; any other value stores unfiltered RGB
            // rows, width times 3 bytes each, so scanline padding is left out.
            if (s_.ExportImageFormat == 1) {
                data = encodeJpeg(it.image, s_.JPEGQuality);
                filter = "/Filter/DCTDecode";
            } else {
                QImage rgb = it.image.convertToFormat(QImage::Format_RGB888);
                for (int row = 0; row < rgb.height(); ++row)
                    data += QByteArray(reinterpret_cast<const char *>(rgb.constScanLine(row)), rgb.width() * 3);
            }
            // The image object goes into the page's separate images buffer, appended after the
            // page's own objects, so only its place in that buffer is known now; writePage adds
            // the base later.
            pendingImageOffsets_.push_back({img.obj, images.size()});
            images += QByteArray::number(img.obj) + " 0 obj" + CRLF + "<< /Type/XObject/Subtype/Image/Name/Img" +
                      QByteArray::number(img.index) + "/Width " + QByteArray::number(it.image.width()) + "/Height " +
                      QByteArray::number(it.image.height()) + "/BitsPerComponent 8/ColorSpace/DeviceRGB" + filter +
                      "/Length " + QByteArray::number(data.size()) + CRLF + ">>" + CRLF + "stream" + CRLF + data + CRLF +
                      "endstream" + CRLF + "endobj" + CRLF;
            found = images_.emplace(it.imageKey, img).first;
            imageOrder_.push_back(it.imageKey);
        }
        const QRectF &r = it.rect;
        // The cm matrix scales the unit square to the rectangle and moves it to its bottom-left
        // corner in PDF coordinates; q and Q keep the change local.
        content += "q\r" + num(r.width()) + " 0 0 " + num(r.height()) + ' ' + num(r.left()) + ' ' +
                   num(pageHeight - r.bottom()) + " cm\r/Img" + QByteArray::number(found->second.index) + " Do\rQ" + CRLF;
    }

    void writePage(const PreparedPage &page)
    {
        // Page and content numbers come first, then the length object; fonts and images first met
        // on this page take the numbers after these.
        int pageObj = newObject(), contentObj = newObject();
        kids_ += ' ' + ref(pageObj);
        int lengthObj = newObject();
        // The last page's size becomes the page tree's MediaBox in endDocument.
        lastSize_ = page.size;
        double W = page.size.width(), H = page.size.height();
        QByteArray content, images;
        pendingImageOffsets_.clear();
        for (const PreparedItem &it : page.items) {
            const QRectF &r = it.rect;
            // Frames, lines and images are drawn first and text in a second pass, so text lies
            // over them.
            if (it.kind == PreparedItem::Rect && s_.ExportFrames) {
                double x = r.left(), y = H - r.bottom(), w = r.width(), h = r.height();
                QByteArray s = "q\r0 w\r";
                // Filled only when alpha is non-zero; a fully transparent rectangle still draws
                // its frame sides.
                if (qAlpha(it.fill))
                    s += colour(it.fill) + " rg\r" + num(x) + ' ' + num(y) + ' ' + num(w) + ' ' + num(h) + " re f";
                if (it.frameSides)
                    s += frameLines(it, x, y, w, h);
                content += s + "\rQ" + CRLF;
            } else if (it.kind == PreparedItem::Line && s_.ExportFrames) {
                content += "q\r" + num(it.lineWidth) + " w " + colour(it.lineColor) + " RG\r" + num(r.left()) + ' ' +
                           num(H - r.top()) + " m " + num(r.right()) + ' ' + num(H - r.bottom()) + " l S\rQ" + CRLF;
            } else if (it.kind == PreparedItem::Image && s_.ExportImages && !it.image.isNull()) {
                writeImage(content, images, it, H);
            }
        }
        for (const PreparedItem &it : page.items)
            if (it.kind == PreparedItem::Text && !it.text.isEmpty())
                writeText(content, it, H);

        writeObject(pageObj, "/Type /Page" + CRLF + "/MediaBox [0 0 " + num(W) + ' ' + num(H) + "]" + CRLF + "/Parent " +
                                 ref(2) + CRLF + "/Contents " + ref(contentObj),
                    true);
        // The content's /Length points to a separate object, written right after the stream with
        // the byte count of content.
        writeObject(contentObj, "<< /Length " + ref(lengthObj) + " >>", false);
        out_ += "stream" + CRLF + content + CRLF + "endstream" + CRLF + "endobj" + CRLF;
        writeObject(lengthObj, QByteArray::number(content.size()), true);
        // The images buffer follows the length object directly, so each pending image offset
        // becomes this base plus its place in the buffer.
        qsizetype base = out_.size();
        for (auto [obj, at] : pendingImageOffsets_)
            offsets_[obj] = base + at;
        out_ += images;
    }

    QByteArray subsetTag(const PdfFont &f) const
    {
        // Sorting makes the tag depend only on which glyphs are used, not on their order in the
        // set.
        QList<quint16> g(f.glyphs.begin(), f.glyphs.end());
        std::sort(g.begin(), g.end());
        QByteArray key = f.ttf->postScriptName().toLatin1();
        for (quint16 x : g)
            key += QByteArray::number(x) + ',';
        QByteArray h = QCryptographicHash::hash(key, QCryptographicHash::Md5);
        QByteArray tag;
        // Six letters from the first six MD5 bytes, each byte mod 26 added to A; the same font and
        // glyph set always give the same tag.
        for (int i = 0; i < 6; ++i)
            tag += char('A' + quint8(h[i]) % 26);
        return tag;
    }

    void writeFont(const PdfFont &f)
    {
        const TrueTypeFont &t = *f.ttf;
        // Font units scale to the thousand-unit text space; e.g. an advance of 1024 with 2048
        // units per em gives 500.
        auto scaled = [&](int v) { return QByteArray::number(qRound(v * 1000.0 / t.unitsPerEm())); };
        QByteArray name = subsetTag(f) + '+' + t.postScriptName().toLatin1();
        QByteArray widths, differences = "128";
        // Widths cover codes 32 to 255, with 0 where Windows-1250 maps nothing; from 128 the
        // Differences name each code's glyph as uniXXXX, or .notdef when unmapped, over the
        // WinAnsi base.
        for (int code = 32; code <= 255; ++code) {
            char32_t u = windows1250ToUnicode(uchar(code));
            widths += (code > 32 ? " " : "") + (u ? scaled(t.advance(u)) : QByteArray("0"));
            if (code >= 128)
                differences += u ? " /uni" + QByteArray::number(uint(u), 16).rightJustified(4, '0').toUpper() : QByteArray(" /.notdef");
        }
        writeObject(f.fontObj,
                    "/Type /Font" + CRLF + "/Subtype /TrueType" + CRLF + "/Name /F" + QByteArray::number(f.index) + CRLF +
                        "/BaseFont /" + name + CRLF + "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [" +
                        differences + "] >>" + CRLF + "/FirstChar 32" + CRLF + "/LastChar 255" + CRLF + "/Widths [" + widths +
                        "]" + CRLF + "/FontDescriptor " + ref(f.descriptorObj) + CRLF + "/ToUnicode " + ref(f.toUnicodeObj),
                    true);
        // Starts at 32 and adds 1 for fixed pitch, 2 when the PostScript name contains Serif, and
        // 64 for a non-zero italic angle.
        int flags = 32;
        if (t.fixedPitch())
            flags |= 1;
        if (t.postScriptName().contains("Serif"))
            flags |= 2;
        if (t.italicAngle() != 0)
            flags |= 64;
        int stemV = t.weightClass() >= 600 ? 140 : 80;
        writeObject(f.descriptorObj,
                    "/Type /FontDescriptor" + CRLF + "/FontName /" + name + CRLF + "/Flags " + QByteArray::number(flags) + CRLF +
                        "/FontBBox [" + scaled(t.bboxXMin()) + ' ' + scaled(t.bboxYMin()) + ' ' + scaled(t.bboxXMax()) + ' ' +
                        scaled(t.bboxYMax()) + "]" + CRLF + "/Ascent " + scaled(t.ascender()) + CRLF + "/Descent " +
                        scaled(t.descender()) + CRLF + "/CapHeight " + scaled(t.capHeight()) + CRLF + "/AvgWidth " +
                        scaled(t.averageWidth()) + CRLF + "/MaxWidth " + scaled(t.bboxXMax() - t.bboxXMin()) + CRLF +
                        "/StemV " + QByteArray::number(stemV) + CRLF + "/ItalicAngle " +
                        QByteArray::number(qRound(t.italicAngle())) + CRLF + "/FontFile2 " + ref(f.fileObj),
                    true);
        QByteArray file = subsetTrueType(t, f.glyphs);
        // /Length1 carries the subset's size before deflate, while writeStreamObject's /Length is
        // the compressed size.
        writeStreamObject(f.fileObj, "/Length1 " + QByteArray::number(file.size()) + " /Filter /FlateDecode", deflate(file));

        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
        QList<QByteArray> entries;
        for (int code = 32; code <= 255; ++code)
            if (char32_t u = windows1250ToUnicode(uchar(code)))
                entries << "<" + QByteArray::number(code, 16).rightJustified(2, '0').toUpper() + "> <" +
                               QByteArray::number(uint(u), 16).rightJustified(4, '0').toUpper() + ">";
        // bfchar entries go in blocks of at most 100; the 224 codes from 32 to 255, less the
        // unmapped ones, fill at most three blocks.
        for (qsizetype i = 0; i < entries.size(); i += 100) {
            QList<QByteArray> chunk = entries.mid(i, 100);
            cmap += QByteArray::number(chunk.size()) + " beginbfchar\n";
            for (const QByteArray &e : chunk)
                cmap += e + '\n';
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        writeStreamObject(f.toUnicodeObj, "/Filter /FlateDecode", deflate(cmap));
    }

    void endDocument(const PreparedPages &pages)
    {
        writeObject(2, "/Type /Pages" + CRLF + "/Count " + QByteArray::number(pages.count()) + CRLF + "/MediaBox [0 0 " +
                           num(lastSize_.width()) + ' ' + num(lastSize_.height()) + "]" + CRLF + "/Kids [" + kids_.trimmed() +
                           "]" + CRLF + "/Resources " + ref(5),
                    true);
        // With no text at all, an Arial font holding only glyph 0 is added so /Font has an entry;
        // its four numbers are taken here, before the xref counts them.
        if (fonts_.empty()) {
            ReportFont arial;
            arial.family = QStringLiteral("Arial");
            fontFor(arial).glyphs.insert(0);
        }
        QByteArray resources = "/Font <<" + CRLF;
        for (const QString &path : fontOrder_) {
            const PdfFont &f = fonts_.at(path);
            resources += "/F" + QByteArray::number(f.index) + ' ' + ref(f.fontObj) + CRLF;
        }
        resources += ">>" + CRLF + "/ProcSet " + ref(4);
        if (!images_.empty()) {
            resources += CRLF + "/XObject <<";
            for (quint64 key : imageOrder_) {
                const PdfImage &img = images_.at(key);
                resources += CRLF + "/Img" + QByteArray::number(img.index) + ' ' + ref(img.obj);
            }
            resources += " >>";
        }
        writeObject(5, resources, true);
        writeObject(4, s_.ExportImages ? "[/PDF /Text /ImageC]" : "[/PDF /Text]", true);
        for (const QString &path : fontOrder_)
            writeFont(fonts_.at(path));

        QDateTime now = s_.Clock();
        // The standard offset, without a daylight-saving shift, goes into the date; e.g. 3600
        // seconds gives +01'00'.
        int bias = now.timeZone().standardTimeOffset(now);
        QByteArray info = "/Author " + infoString(s_.ShowAuthor ? s_.Author : QString()) + CRLF + "/CreationDate (D:" +
                          now.toString("yyyyMMddhhmmss").toLatin1() + TBerPDFExport::zoneText(bias) + ")" + CRLF +
                          "/Keywords " + infoString(s_.Keywords) + CRLF + "/Creator " + infoString(s_.Creator) + CRLF +
                          "/Title " + infoString(s_.Title);
        if (!s_.Subject.isEmpty())
            info += CRLF + "/Subject " + infoString(s_.Subject);
        if (s_.ShowProducer)
            info += CRLF + "/Producer " + infoString(QStringLiteral("VelmoraBÉR PDF"));
        writeObject(3, info, true);

        qsizetype xref = out_.size();
        // The table spans 0 to counter_, e.g. counter_ 12 gives "0 13"; entry 0 is the free head
        // with generation 65535.
        out_ += "xref" + CRLF + "0 " + QByteArray::number(counter_ + 1) + CRLF;
        out_ += "0000000000 65535 f" + CRLF;
        for (int n = 1; n <= counter_; ++n) {
            auto it = offsets_.find(n);
            // Every number handed out must have been written; a gap throws ReportError naming it.
            if (it == offsets_.end())
                throw ReportError(QStringLiteral("A PDF %1. objektuma nem készült el").arg(n));
            // Ten-digit offsets with a five-digit generation and CRLF keep each entry at twenty
            // bytes.
            out_ += QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n" + CRLF;
        }
        out_ += "trailer" + CRLF + "<<" + CRLF + "/Root " + ref(1) + CRLF + "/Info " + ref(3) + CRLF + "/Size " +
                QByteArray::number(counter_ + 1) + CRLF + ">>" + CRLF + "startxref" + CRLF + QByteArray::number(xref) +
                CRLF + "%%EOF";
    }

    const TBerPDFExport &s_;
    QByteArray out_;
    int counter_ = 5;
    std::map<int, qsizetype> offsets_;
    std::map<QString, PdfFont> fonts_;
    std::vector<QString> fontOrder_;
    std::map<quint64, PdfImage> images_;
    std::vector<quint64> imageOrder_;
    std::vector<std::pair<int, qsizetype>> pendingImageOffsets_;
    QByteArray kids_;
    QSizeF lastSize_;
};

} // namespace

// Backslash and parentheses get a backslash before them, CR and LF become \r and \n, and every
// other byte, high bytes included, passes unchanged; e.g. a(b) gives a\(b\).
QByteArray TBerPDFExport::escapeText(const QByteArray &bytes)
{
    QByteArray s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\\' || c == '(' || c == ')')
            s += '\\';
        if (c == '\r') {
            s += "\\r";
            continue;
        }
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        s += c;
    }
    return s;
}

QByteArray TBerPDFExport::zoneText(int offsetSeconds)
{
    // The sign comes from the offset and the digits from its size in minutes; e.g. -5400 gives 90
    // minutes and -01'30'.
    int minutes = std::abs(offsetSeconds) / 60;
    return (offsetSeconds < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0') + "'" +
           QByteArray::number(minutes % 60).rightJustified(2, '0') + "'";
}

QByteArray TBerPDFExport::exportToBytes(const PreparedPages &pages)
{
    return Writer(*this).run(pages);
}

void TBerPDFExport::exportPages(const PreparedPages &pages, QIODevice &out)
{
    // The whole document is built before the one write, so an error while building writes nothing
    // to the device.
    QByteArray pdf = exportToBytes(pages);
    if (out.write(pdf) != pdf.size())
        throw ReportError(QStringLiteral("A PDF nem írható ki: %1").arg(out.errorString()));
}

namespace {

TBerPDFExport configured(const QString &title, const QString &subject)
{
    // Shared settings for the program's exports: JPEG images, with no author and no producer
    // entry.
    TBerPDFExport e;
    e.Creator = QStringLiteral("VelmoraBÉR");
    e.ExportImageFormat = 1;
    e.ShowAuthor = false;
    e.ShowProducer = false;
    e.Subject = subject;
    e.Title = title;
    return e;
}

} // namespace

bool ExportReportToPdfStream(Report &report, const QString &subject, QIODevice &stream, bool prepare)
{
    if (prepare)
        report.prepare();
    if (report.preparedPages().isEmpty())
        return false;
    configured(report.design().title, subject).exportPages(report.preparedPages(), stream);
    return true;
}

bool ExportPagesToPdfFile(const PreparedPages &pages, const QString &title, const QString &subject, const QString &fileName)
{
    if (pages.isEmpty())
        return false;
    // The bytes are complete before saveToFile runs, so an error while building throws before the
    // file is handled at all.
    QByteArray pdf = configured(title, subject).exportToBytes(pages);
    ReportExports::saveToFile(fileName, [&](QIODevice &out) {
        if (out.write(pdf) != pdf.size())
            throw ReportError(QStringLiteral("A PDF nem írható ki: %1").arg(fileName));
    });
    return true;
}

bool ExportReportToPdfFile(Report &report, const QString &subject, const QString &fileName, bool prepare)
{
    if (prepare)
        report.prepare();
    return ExportPagesToPdfFile(report.preparedPages(), report.design().title, subject, fileName);
}

void registerPdfExportFilter()
{
    ReportExports::addFilter({QStringLiteral("Adobe Acrobat Document (*.pdf)"), QStringLiteral("pdf"),
                              [](const PreparedPages &pages, QIODevice &out, const QString &title) {
                                  // The dialog supplies the title; the subject stays empty.
                                  configured(title, QString()).exportPages(pages, out);
                              }});
}

} // namespace vb
