/*
 * Drives the preview dialog through its named child widgets, against the three-page sample pay
 * list prepared from a template in the test data folder. All tests share one application object
 * made on first use, and each test prepares fresh pages. The tests cover the navigation buttons,
 * find with wrap-round, zoom, a screenshot checked for ink, loading saved pages against a file
 * that holds none, and printing to PDF with one page turned landscape.
 */
#include "platform/report/preview/reportpreview.h"
#include "platform/report/reporterror.h"
#include "platform/report/testdata/paylist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vb;

namespace {

QApplication &app()
{
    // These are static because QApplication keeps references to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "reportpreview_uitest";
    static char *argv[] = {name, nullptr};
    // Never destroyed: it must outlive every static the tests touch.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

PreparedPages payListPages()
{
    vb::testing::PayList l(VB_SOURCE_DIR "/platform/report/testdata");
    EXPECT_TRUE(l.report.loadTemplate("berlista.frf"));
    // prepare() returns the page count, so this pins the sample at exactly three pages.
    EXPECT_EQ(l.report.prepare(), 3);
    return l.report.preparedPages();
}

void click(QWidget &w, const char *name)
{
    auto *b = w.findChild<QToolButton *>(name);
    // An ASSERT in a helper returns only from the helper, so the test goes on after a missing
    // button is reported.
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Dark pixels in a region: the page shows text, not an empty sheet.
int inkIn(const QImage &img, const QRect &r)
{
    // Counts pixels whose gray level is below 100 of 255. The loops stop at the image edges, so a
    // region larger than the shot is clipped rather than read out of range.
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
        for (int x = r.left(); x <= r.right() && x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

TEST(ReportPreview, NavigatesZoomsFindsAndRendersTheSampleList)
{
    app();
    ReportPreview preview(payListPages(), QString::fromUtf8("Bérlista"));
    preview.resize(820, 1000);
    preview.show();
    EXPECT_EQ(preview.findChild<QLabel *>("lb_PAGECOUNT")->text(), "/ 3");

    click(preview, "btn_NEXT");
    EXPECT_EQ(preview.currentPage(), 1);
    // Next on the last page leaves the page unchanged, and the spin box shows the 1-based number 3
    // for index 2.
    click(preview, "btn_LAST");
    click(preview, "btn_NEXT");
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(preview.findChild<QSpinBox *>("se_PAGE")->value(), 3);
    click(preview, "btn_FIRST");
    EXPECT_EQ(preview.currentPage(), 0);

    // Find walks the items in order and wraps round.
    preview.findChild<QLineEdit *>("ed_FIND")->setText(QString::fromUtf8("ödön"));
    EXPECT_TRUE(preview.findNext());
    EXPECT_EQ(preview.currentPage(), 2);
    preview.findChild<QLineEdit *>("ed_FIND")->setText(QString::fromUtf8("alapbér"));
    // The first hit comes after the earlier hit on page 2. Two more steps land on page 0, so the
    // search ran past the last page and started again from the first.
    EXPECT_TRUE(preview.findNext());
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_TRUE(preview.findNext());
    EXPECT_TRUE(preview.findNext());
    EXPECT_EQ(preview.currentPage(), 0);
    preview.findChild<QLineEdit *>("ed_FIND")->setText("nincs ilyen");
    EXPECT_FALSE(preview.findNext());

    click(preview, "btn_ZOOMIN");
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    preview.setZoom(1.0);
    preview.setPage(0);
    preview.findChild<QLineEdit *>("ed_FIND")->setText(QString::fromUtf8("Nagy Péter"));
    preview.findNext();
    // This size shows the whole first page at zoom 1.0, so the grab covers its top text.
    preview.resize(850, 1215);  // the whole first page at 100 %
    // Lets the pending resize and paint events run before the widget is grabbed.
    app().processEvents();

    QImage shot = preview.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Demands more than 500 dark pixels in a 250-pixel strip starting 60 pixels down, where the
    // page's first text lies.
    EXPECT_GT(inkIn(shot, QRect(0, 60, shot.width(), 250)), 500);
    QTemporaryDir dir;
    // With VB_WRITE_PICTURES set, the picture is kept in the test directory. Otherwise it goes to
    // the temporary directory, which is removed with the test.
    QString out = qEnvironmentVariableIsSet("VB_WRITE_PICTURES") ? QStringLiteral(VB_TEST_DIR "/berlista_preview.png")
                                                                  : dir.filePath("berlista_preview.png");
    EXPECT_TRUE(shot.save(out, "PNG"));
}

TEST(ReportPreview, LoadsSavedPagesAndKeepsItsOwnOnABadFile)
{
    app();
    QTemporaryDir dir;
    PreparedPages pages = payListPages();
    // The saved file then holds two pages, the count expected after loading it.
    pages.removePage(0);
    QFile saved(dir.filePath("ket_oldal.vbp"));
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    pages.save(saved);
    saved.close();
    QFile bad(dir.filePath("rossz.vbp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Bytes that are not a prepared-pages file, so loading them must fail.
    bad.write("nem oldalak");
    bad.close();

    ReportPreview preview(payListPages());
    preview.setPage(2);
    preview.loadPages(saved.fileName());
    EXPECT_EQ(preview.pageCount(), 2);
    // The view was on page index 2 before the load; loading goes back to the first page.
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(preview.findChild<QLabel *>("lb_PAGECOUNT")->text(), "/ 2");
    EXPECT_THROW(preview.loadPages(bad.fileName()), ReportError);
    // The failed load left the two pages loaded before it in place.
    EXPECT_EQ(preview.pageCount(), 2);
}

TEST(ReportPreview, PrintsEveryPageWithItsOwnSize)
{
    app();
    PreparedPages pages = payListPages();
    // Swapping width and height makes page 1 wider than it is tall.
    pages.page(1).size.transpose();  // a landscape page in a portrait report
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("nyomtatas.pdf"));
    ReportPreview::printPages(pages, printer);
    QFile f(dir.filePath("nyomtatas.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Each page object is counted once by its delimiter after "/Type /Page". Matching the trailing
    // character keeps "/Type /Pages" out of the count.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);
    // The transposed page has its own media box, wider than tall, so each page kept its own size.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 842.000000 595.000000]"));
}

} // namespace
