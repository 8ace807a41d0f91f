/*
 * Tests for the PDF export. They build prepared pages by hand and export them with a fixed clock,
 * so the output is the same byte for byte on each run. Then they read the raw bytes: object
 * numbering, the cross-reference table, text escaping and the Windows-1250 conversion, time zone
 * text, mixed page sizes, shared pictures, and the file and stream entry points. xrefOf finds the
 * table through the trailing startxref and turns each fixed-width entry back into an object
 * offset.
 */
#include "payroll/pdfwriter/berpdfexport.h"
#include "payroll/pdfwriter/windows1250.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportexport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// One text item at a fixed place on a page that is A4 in points (595.28 × 841.89) unless another
// size is given.
PreparedPage textPage(const QString &text, QSizeF size = QSizeF(595.28, 841.89))
{
    PreparedPage p;
    p.size = size;
    PreparedItem t;
    t.kind = PreparedItem::Text;
    t.rect = QRectF(50, 50, 300, 12);
    t.text = text;
    p.items.push_back(t);
    return p;
}

TBerPDFExport fixedClock()
{
    TBerPDFExport e;
    // Budapest is UTC+1 in March, so the CreationDate comes out as D:20240315102030+01'00'.
    // Without a fixed clock, two exports would differ.
    e.Clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30), QTimeZone("Europe/Budapest")); };
    return e;
}

// Object number -> its offset, from the cross-reference table; checks every entry is 20 bytes.
std::vector<qsizetype> xrefOf(const QByteArray &pdf, int &size)
{
    // lastIndexOf is used because the word occurs once, at the end. The +11 skips "startxref" (9
    // bytes) and its CRLF (2); the rest is trimmed and cut at the CR that ends the offset.
    qsizetype start = pdf.lastIndexOf("startxref");
    qsizetype at = pdf.mid(start + 11).trimmed().split('\r').first().toLongLong();
    EXPECT_TRUE(pdf.mid(at).startsWith("xref\r\n0 "));
    QList<QByteArray> head = pdf.mid(at).split('\n');
    // The subsection line reads "0 N", so N is the number of entries, object 0 included.
    size = head[1].trimmed().split(' ')[1].toInt();
    std::vector<qsizetype> offsets;
    // The entries begin after the two header lines, each counted with its '\n'.
    qsizetype entries = at + head[0].size() + 1 + head[1].size() + 1;
    for (int i = 0; i < size; ++i) {
        // Each entry is a fixed 20 bytes: a 10-digit offset, a space, the generation, a space, the
        // flag and CRLF. The offset is therefore in the first 10 characters.
        QByteArray e = pdf.mid(entries + 20 * i, 20);
        EXPECT_TRUE(e.endsWith("\r\n")) << i;
        offsets.push_back(e.left(10).toLongLong());
    }
    return offsets;
}

TEST(BerPdfExport, NumbersObjectsAsTheLayoutSays)
{
    PreparedPages pages;
    for (int i = 0; i < 3; ++i)
        pages.addPage(textPage(QString("Oldal %1").arg(i + 1)));
    QByteArray pdf = fixedClock().exportToBytes(pages);
    int size = 0;
    std::vector<qsizetype> offsets = xrefOf(pdf, size);
    // 1-5 fixed; 6-8 page 1; 9-12 the font (font, descriptor, file, ToUnicode); 13-15, 16-18.
    EXPECT_EQ(size, 19);
    // Object 0 is the free list head and has no body, so the loop starts at 1.
    for (int n = 1; n < size; ++n)
        EXPECT_TRUE(pdf.mid(offsets[n]).startsWith(QByteArray::number(n) + " 0 obj\r\n")) << n;
    EXPECT_TRUE(pdf.mid(offsets[6]).contains("/Contents 7 0 R"));
    EXPECT_TRUE(pdf.mid(offsets[9]).startsWith("9 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F0"));
    EXPECT_TRUE(pdf.mid(offsets[13]).startsWith("13 0 obj\r\n<<\r\n/Type /Page"));
    EXPECT_TRUE(pdf.contains("/Kids [6 0 R 13 0 R 16 0 R]"));
    EXPECT_TRUE(pdf.contains("/Count 3"));
    EXPECT_TRUE(pdf.contains("/Size 19"));
    EXPECT_TRUE(pdf.startsWith("%PDF-1.3\r\n"));
    EXPECT_TRUE(pdf.endsWith("%%EOF"));
    // The length object holds the content's byte count.
    QByteArray lengthObj = pdf.mid(offsets[8]).split('\n')[1].trimmed();
    // +8 skips "stream\r\n". The length counts the bytes up to, but not including, the CRLF before
    // endstream.
    qsizetype streamAt = pdf.indexOf("stream\r\n", offsets[7]) + 8;
    qsizetype endAt = pdf.indexOf("\r\nendstream", streamAt);
    EXPECT_EQ(lengthObj.toLongLong(), endAt - streamAt);
    // Same clock, same bytes.
    EXPECT_EQ(fixedClock().exportToBytes(pages), pdf);
    EXPECT_TRUE(pdf.contains("/CreationDate (D:20240315102030+01'00')"));
}

TEST(BerPdfExport, EscapesTextAndWritesTheCodePage)
{
    // Parentheses and backslashes each get a backslash before them.
    EXPECT_EQ(TBerPDFExport::escapeText("a(b)c\\d"), QByteArray("a\\(b\\)c\\\\d"));
    // The euro sign is in the code page (0x80) and the check mark is not, so the check mark
    // becomes '?'.
    EXPECT_EQ(toWindows1250(QString::fromUtf8("ŐŰőű Árvíz €✓")), QByteArray("\xD5\xDB\xF5\xFB \xC1rv\xEDz \x80?"));
    // Every defined byte from 0x20 up must convert back to itself. Undefined bytes report 0 and
    // are skipped.
    for (int b = 0x20; b < 0x100; ++b) {
        char32_t u = windows1250ToUnicode(uchar(b));
        if (u) {
            EXPECT_EQ(toWindows1250(QString::fromUcs4(&u, 1)), QByteArray(1, char(b))) << b;
        }
    }
    struct Zone {
        int seconds;
        const char *text;
    } zones[] = {{3600, "+01'00'"}, {-5 * 3600, "-05'00'"}, {0, "+00'00'"}, {19800, "+05'30'"}};
    for (const Zone &z : zones)
        EXPECT_EQ(TBerPDFExport::zoneText(z.seconds), QByteArray(z.text));

    PreparedPages pages;
    pages.addPage(textPage("(zárójel) \\ vége"));
    QByteArray pdf = fixedClock().exportToBytes(pages);
    // The text is escaped and then converted, so á, ó and é appear as the single bytes E1, F3 and
    // E9.
    EXPECT_TRUE(pdf.contains("(\\(z\xE1r\xF3jel\\) \\\\ v\xE9ge) Tj"));
}

TEST(BerPdfExport, MixedPageSizesAndAReportWithoutText)
{
    PreparedPages pages;
    // Pages with no items: the size, then 0, then an empty item list.
    pages.addPage(PreparedPage{QSizeF(595.28, 841.89), 0, {}});
    pages.addPage(PreparedPage{QSizeF(841.89, 595.28), 0, {}});
    QByteArray pdf = fixedClock().exportToBytes(pages);
    // Page sizes are written with four decimals, and each page gets its own MediaBox.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595.2800 841.8900]"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 841.8900 595.2800]"));
    // No text at all: /F0 is still declared.
    EXPECT_TRUE(pdf.contains("/Font <<\r\n/F0 "));
    EXPECT_TRUE(pdf.contains("LiberationSans"));
}

TEST(BerPdfExport, EntryPointsWriteNothingWithoutPagesAndReplaceFilesWhole)
{
    QTemporaryDir dir;
    Report empty;
    QString path = dir.filePath("ures.pdf");
    // A report with no pages returns false and creates no file.
    EXPECT_FALSE(ExportReportToPdfFile(empty, "x", path, true));
    EXPECT_FALSE(QFile::exists(path));
    QByteArray mem;
    QBuffer buf(&mem);
    buf.open(QIODevice::WriteOnly);
    EXPECT_FALSE(ExportReportToPdfStream(empty, "x", buf, true));
    EXPECT_TRUE(mem.isEmpty());

    Report r;
    r.setTemplate(ReportTemplate::fromXml(R"(<report title="Próba"><page><band type="reportTitle" height="10">
        <text x="0" y="0" w="100" h="6">Egy oldal</text></band></page></report>)"));
    // The stream is written from where it stands.
    buf.write("ELEJE");
    EXPECT_TRUE(ExportReportToPdfStream(r, QString::fromUtf8("Bérjegyzék"), buf, true));
    EXPECT_TRUE(mem.startsWith("ELEJE%PDF-1.3"));
    EXPECT_TRUE(mem.contains("/Subject (B\xE9rjegyz\xE9k)"));
    EXPECT_TRUE(mem.contains("/Creator (VelmoraB\xC9R)"));
    EXPECT_TRUE(mem.contains("/Title (Pr\xF3""ba)"));
    // The info dictionary has a Creator and no Producer.
    EXPECT_FALSE(mem.contains("/Producer"));

    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("régi tartalom");
    }
    // The old content is replaced entirely. The directory listing afterwards shows that no second
    // file is left beside the target.
    EXPECT_TRUE(ExportReportToPdfFile(r, "x", path, false));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-1.3"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ures.pdf"});
    // A missing directory raises ReportError instead of returning false.
    EXPECT_THROW(ExportReportToPdfFile(r, "x", dir.filePath("nincs/mappa.pdf"), false), ReportError);
}

} // namespace

namespace {

TEST(BerPdfExport, StoresEachPictureOnceAndSavesThroughThePreviewFilter)
{
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(QColor(200, 10, 10));
    PreparedPages pages;
    for (int i = 0; i < 2; ++i) {
        PreparedPage p = textPage("Kép");
        PreparedItem im;
        im.kind = PreparedItem::Image;
        im.rect = QRectF(10, 10, 80, 40);
        im.image = img;
        // Both pages carry the same picture under the same key, so the export can store it once.
        im.imageKey = imageKeyOf(img);
        p.items.push_back(im);
        pages.addPage(p);
    }
    TBerPDFExport e = fixedClock();
    e.ExportImageFormat = 1;
    QByteArray pdf = e.exportToBytes(pages);
    // One image object is written, and each page draws it.
    EXPECT_EQ(pdf.count("/Subtype/Image"), 1);
    EXPECT_EQ(pdf.count("/Img0 Do"), 2);
    EXPECT_TRUE(pdf.contains("/Filter/DCTDecode"));
    // The raw form: three bytes a pixel, red first.
    e.ExportImageFormat = 2;
    pdf = e.exportToBytes(pages);
    EXPECT_TRUE(pdf.contains("/Length 96\r\n>>\r\nstream\r\n\xC8\x0A\x0A"));

    registerPdfExportFilter();
    QTemporaryDir dir;
    // After registration, saving through ReportExports produces a PDF that carries the title
    // passed in.
    ReportExports::saveAs(pages, dir.filePath("lista.pdf"), "Lista");
    QFile f(dir.filePath("lista.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/Title (Lista)"));
}

} // namespace
