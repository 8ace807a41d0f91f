/*
 * Exercises the export code on the pay-list test template. It checks the CSV row layout and
 * quoting, the number detection of the XML spreadsheet, and that a failed save leaves the existing
 * file and no temporary file behind.
 */
#include "platform/report/reporterror.h"
#include "platform/report/reportexport.h"
#include "platform/report/testdata/paylist.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Prepares the pay-list report from the test data folder and returns its pages. A failed template
// load is recorded with EXPECT_TRUE, but preparation still goes on.
PreparedPages payListPages()
{
    vb::testing::PayList l(VB_TEST_DIR "/testdata");
    EXPECT_TRUE(l.report.loadTemplate("berlista.frf"));
    // The company name holds both the CSV separator and quotes, so the CSV test can check quoting.
    l.report.setVariable("CEGNEV", QString::fromUtf8("Próba; \"Kft.\""));
    l.report.prepare();
    return l.report.preparedPages();
}

TEST(ReportExports, CsvHasOneRowPerLineOfText)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    ReportExports::writeCsv(payListPages(), b);
    // mid(3) skips the three-byte UTF-8 mark before the text is split into lines.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(lines[0], QString::fromUtf8("Dolgozók bérlistája"));
    // The company name is quoted with its inner quotes doubled. The date printed on the same line
    // follows it after the separator.
    EXPECT_EQ(lines[1], QString::fromUtf8("\"Próba; \"\"Kft.\"\"\";2024. március 15."));
    EXPECT_EQ(lines[2], QString::fromUtf8("Bérszámfejtés osztály"));
    EXPECT_EQ(lines[3], QString::fromUtf8("Kovács Anna;2019.03.01;450 000"));
    EXPECT_EQ(lines[4], QString::fromUtf8("Alapbér;400 000,00"));
}

TEST(ReportExports, XmlSpreadsheetTurnsPrintedAmountsIntoNumbers)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    ReportExports::writeXmlSpreadsheet(payListPages(), b, QString::fromUtf8("Bérlista"));
    QString xml = QString::fromUtf8(bytes);
    // Either spelling of the element is accepted, because the writer may emit it with the ss
    // prefix or through the default namespace.
    EXPECT_TRUE(xml.contains("<ss:Worksheet ss:Name=\"Bérlista\">") || xml.contains("<Worksheet ss:Name=\"Bérlista\">")) << xml.left(600).toStdString();
    // The printed "450 000" loses its space and becomes the number 450000.
    EXPECT_TRUE(xml.contains("ss:Type=\"Number\">450000</")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("ss:Type=\"Number\">398500.50</"));
    // A date with several dots does not match the number pattern and stays text.
    EXPECT_TRUE(xml.contains("ss:Type=\"String\">2019.03.01</"));
}

TEST(ReportExports, AFailedSaveKeepsTheExistingFile)
{
    QTemporaryDir dir;
    QString path = dir.filePath("lista.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("régi");
    }
    // The writer puts a partial payload on the device and then throws. The same ReportError must
    // come back out of saveToFile.
    EXPECT_THROW(ReportExports::saveToFile(path, [](QIODevice &out) {
                     out.write("félig");
                     throw ReportError("megszakadt");
                 }),
                 ReportError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("régi"));
    // Only the original file is in the folder, so the temporary file of the cancelled save was
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lista.csv"});

    PreparedPages pages = payListPages();
    // The .vbp filter saves the prepared stream, which must read back as the three prepared pages.
    ReportExports::saveAs(pages, dir.filePath("lista.vbp"), "x");
    QFile saved(dir.filePath("lista.vbp"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(PreparedPages::fromBytes(saved.readAll()).count(), 3);
    // .doc matches no registered filter, so saveAs throws instead of writing.
    EXPECT_THROW(ReportExports::saveAs(pages, dir.filePath("lista.doc"), "x"), ReportError);
}

} // namespace
