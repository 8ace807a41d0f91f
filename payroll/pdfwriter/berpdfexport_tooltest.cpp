/*
 * Builds a report shaped like a payslip and checks the exported PDF with outside tools. The report
 * has Hungarian text in regular, bold and italic, a table of currency amounts with a total, a
 * filled box, lines and a PNG logo. qpdf checks the structure, pdffonts the embedded subset fonts,
 * pdftotext the extracted text, and pdfimages the single stored picture. pdftoppm renders the page
 * so one pixel can be compared. An offscreen QGuiApplication must exist before the report is
 * exported, because the report draws with QPainter.
 */
#include "payroll/pdfwriter/berpdfexport.h"
#include "platform/report/report.h"
#include "platform/report/reportvalue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

struct ToolRun {
    int code = -1;
    QString out;
};

// The code stays -1 when the program does not finish within 30 s, which includes when it cannot
// start. Standard output and standard error are joined so that a failure message shows up in the
// assertion.
ToolRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

// The text includes ő, ű, Ő and Ű, which Latin-1 lacks but Windows-1250 has.
const char *kHungarian = "Árvíztűrő tükörfúrógép ŐŰőű";

// A page the way a payslip looks: a heading in regular and bold, a framed table of amounts,
// lines, a filled box and a logo.
QByteArray samplePdf()
{
    QImage logo(120, 60, QImage::Format_RGB32);
    {
        QPainter p(&logo);
        QLinearGradient g(0, 0, 120, 0);
        g.setColorAt(0, QColor(20, 60, 160));
        g.setColorAt(1, QColor(230, 120, 20));
        p.fillRect(logo.rect(), g);
        p.fillRect(QRect(40, 15, 40, 30), Qt::white);
    }
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // The logo goes into the template as base64 PNG in the image's data attribute.
    logo.save(&b, "PNG");

    MemoryDataSet items({"MEGNEVEZES", "OSSZEG"});
    // These amounts add up as 1 234 567 + 45 678.5 − 192 000 = 1 088 245.5, which is the total
    // that pdftotext must find.
    items.appendRow({QString::fromUtf8("Alapbér"), currencyValue(Currency::fromUnits(1234567))});
    items.appendRow({QString::fromUtf8("Műszakpótlék (éjszakai)"), currencyValue(Currency::parse("45678,5"))});
    items.appendRow({QString::fromUtf8("Személyi jövedelemadó"), currencyValue(Currency::fromUnits(-192000))});
    Report r;
    QString xml = QString::fromUtf8(R"X(<report title="Bérjegyzék"><page>
      <band type="reportTitle" height="60">
        <image x="150" y="0" w="40" h="20" data="%1"/>
        <text x="0" y="0" w="140" h="8" size="14">%2</text>
        <text x="0" y="9" w="140" h="8" size="14" bold="true">%2</text>
        <rect x="0" y="20" w="190" h="12" frame="all" frameWidth="1" fill="#dde8ff"/>
        <text x="2" y="22" w="186" h="8" size="11" italic="true" underline="true">Kifizetés: 2024. március 15.</text>
        <line x1="0" y1="40" x2="190" y2="40" width="2" color="#c00000"/>
        <line x1="0" y1="42" x2="190" y2="58" width="0.5"/>
      </band>
      <table dataset="tetel" headerHeight="7" height="6" size="10">
        <column title="Megnevezés" width="120" field="MEGNEVEZES" headerFill="#eeeeee"/>
        <column title="Összeg (Ft)" width="70" field="OSSZEG" align="right" format="#,##0.00" headerFill="#eeeeee"/>
      </table>
      <band type="reportSummary" height="8">
        <text x="0" y="1" w="190" h="6" size="10" bold="true" align="right" format="#,##0.00">Összesen: [SUM(tetel."OSSZEG")]</text>
      </band></page></report>)X")
                      .arg(QString::fromLatin1(png.toBase64()), QString::fromUtf8(kHungarian));
    r.setTemplate(ReportTemplate::fromXml(xml.toUtf8()));
    r.addDataSet("tetel", &items);
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(ExportReportToPdfStream(r, QString::fromUtf8("Bérjegyzék"), out, true));
    return pdf;
}

TEST(BerPdfExportTools, HungarianTextFontsImagesAndPictureCheckOut)
{
    int argc = 1;
    char name[] = "tooltest";
    char *argv[] = {name, nullptr};
    // The platform must be chosen before the QGuiApplication is created, so that no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    QString file = dir.filePath("berjegyzek.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(samplePdf());
    }

    ToolRun check = run("qpdf", {"--check", file});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors found")) << check.out.toStdString();

    ToolRun fonts = run("pdffonts", {file});
    ASSERT_EQ(fonts.code, 0) << fonts.out.toStdString();
    // mid(2) drops the two header lines of the tool's table.
    QStringList fontLines = fonts.out.split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(fontLines.size(), 3) << fonts.out.toStdString();  // regular, bold, italic
    for (const QString &l : fontLines) {
        // Six capital letters followed by a plus sign is the name prefix that marks a subset font.
        EXPECT_TRUE(l.contains(QRegularExpression("^[A-Z]{6}\\+LiberationSans"))) << l.toStdString();
        // The columns show TrueType, custom encoding, embedded, subset and a ToUnicode map.
        EXPECT_TRUE(l.contains(QRegularExpression("TrueType\\s+Custom\\s+yes\\s+yes\\s+yes"))) << l.toStdString();
    }
    EXPECT_TRUE(fonts.out.contains("+LiberationSans-Bold "));

    ToolRun text = run("pdftotext", {"-layout", file, "-"});
    ASSERT_EQ(text.code, 0);
    QString hu = QString::fromUtf8(kHungarian);
    // The heading is printed twice, once regular and once bold.
    EXPECT_EQ(text.out.count(hu), 2) << text.out.toStdString();
    for (const char *s : {"Kifizetés: 2024. március 15.", "Műszakpótlék (éjszakai)", "1 234 567,00", "45 678,50",
                          "-192 000,00", "Összesen: 1 088 245,50", "Összeg (Ft)"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(s))) << s << "\n" << text.out.toStdString();

    ToolRun images = run("pdfimages", {"-list", file});
    ASSERT_EQ(images.code, 0);
    QStringList imageLines = images.out.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(imageLines.size(), 1) << images.out.toStdString();
    // The logo is stored once, as a 120×60 JPEG with 3 components of 8 bits.
    EXPECT_TRUE(imageLines[0].contains(QRegularExpression("image\\s+120\\s+60\\s+rgb\\s+3\\s+8\\s+jpeg"))) << imageLines[0].toStdString();

    ToolRun render = run("pdftoppm", {"-r", "72", "-png", "-singlefile", file, dir.filePath("oldal")});
    ASSERT_EQ(render.code, 0) << render.out.toStdString();
    QImage page(dir.filePath("oldal.png"));
    ASSERT_FALSE(page.isNull());
    // At 72 dpi one point is one pixel, so an A4 page of 595.28 × 841.89 pt renders as 596 × 842.
    EXPECT_EQ(page.size(), QSize(596, 842));
    // The filled box is drawn where the page says: 10 mm margin + 1 mm, 20 mm + 10 mm down.
    EXPECT_EQ(QColor(page.pixel(40, 92)), QColor(0xdd, 0xe8, 0xff));
    // Setting VB_WRITE_PICTURES keeps the rendered page so it can be looked at.
    if (qEnvironmentVariableIsSet("VB_WRITE_PICTURES")) {
        EXPECT_TRUE(page.save(VB_TEST_DIR "/berjegyzek_72dpi.png"));
    }
}

} // namespace
