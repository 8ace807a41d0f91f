/*
 * Exercises the report engine from template to prepared pages, mostly by comparing the texts on
 * each page in their output order, and also checks page geometry, the prepared-pages byte stream,
 * template parse errors and the font metrics the layout relies on. Most tests build a small
 * template with ReportTemplate::fromXml over a MemoryDataSet; the pay-list tests use the PayList
 * fixture, which already carries the datasets and the variables the page header prints. Because
 * textsOf keeps item order, these assertions also pin down the order in which bands are laid out.
 */
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportvalue.h"
#include "platform/report/testdata/paylist.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include "platform/report/fontmetrics.h"
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Keeps only text items, in the order they were placed on the page; images and other item kinds
// are skipped.
QStringList textsOf(const PreparedPage &p)
{
    QStringList t;
    for (const PreparedItem &it : p.items)
        if (it.kind == PreparedItem::Text)
            t << it.text;
    return t;
}

// Decodes each literal explicitly as UTF-8 so the accented expected texts compare equal to what
// the engine prints.
QStringList utf8(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *s : list)
        out << QString::fromUtf8(s);
    return out;
}

TEST(Report, PreparesTheSampleListWithGroupsDetailsSumsAndPageNumbers)
{
    vb::testing::PayList l(VB_TEST_DIR "/testdata");
    int moves = 0;
    std::vector<int> rows;
    // Runs once per master row; besides counting, it checks that every call names the same band
    // and dataset.
    l.report.setMasterMovedHook([&](const MasterMove &m) {
        ++moves;
        rows.push_back(m.row);
        EXPECT_EQ(m.band, "Dolgozo");
        EXPECT_EQ(m.dataset, "dolgozo");
    });
    ASSERT_TRUE(l.report.loadTemplate("REPORT\\berlista.frf"));
    // One page per department, because the department footer in this template starts a new page
    // after each group but the last.
    ASSERT_EQ(l.report.prepare(), 3);
    const PreparedPages &pages = l.report.preparedPages();

    QStringList header = utf8({"Dolgozók bérlistája", "Próba Kft.", "2024. március 15."});
    // Pay prints rounded to whole units ("398 501" from 398500.5) while items keep two decimals;
    // the department sum 450000 + 398500.5 = 848500.5 likewise shows as "848 501".
    EXPECT_EQ(textsOf(pages.page(0)),
              header + utf8({"Bérszámfejtés osztály", "Kovács Anna", "2019.03.01", "450 000", "Alapbér", "400 000,00",
                             "Pótlék", "50 000,00", "Tételek összesen: 450 000,00", "Nagy Péter", "2020.07.15",
                             "398 501", "Alapbér", "398 500,50", "Tételek összesen: 398 500,50",
                             "Osztály összesen: 848 501 Ft (2 fő)", "1. oldal / 3"}));
    EXPECT_EQ(textsOf(pages.page(1)),
              header + utf8({"Gyártás osztály", "O'Brien Máté", "2021.01.04", "512 000", "Alapbér", "480 000,00",
                             "Túlóra", "32 000,00", "Tételek összesen: 512 000,00",
                             "Osztály összesen: 512 000 Ft (1 fő)", "2. oldal / 3"}));
    // The summary follows the last group footer on the last page: 848500.5 + 512000 + 766250 =
    // 2126750.5, printed "2 126 751", over all 5 rows.
    EXPECT_EQ(textsOf(pages.page(2)),
              header + utf8({"Raktár osztály", "Szabó Éva", "2018.11.20", "365 000", "Alapbér", "365 000,00",
                             "Tételek összesen: 365 000,00", "Tóth Ödön", "2022.05.02", "401 250", "Alapbér",
                             "380 000,00", "Műszakpótlék", "21 250,00", "Tételek összesen: 401 250,00",
                             "Osztály összesen: 766 250 Ft (2 fő)", "Mindösszesen: 2 126 751 Ft, 5 dolgozó",
                             "3. oldal / 3"}));

    // The hook runs once per master row, in row order, and each row re-opens the detail.
    EXPECT_EQ(moves, 5);
    // Row numbers run on across groups (1 to 5), since they count within the whole run of the
    // master band, not within a department.
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l.tetel.openCount(), 5);

    // Geometry: A4 in points, the page footer on the bottom margin, right-aligned amounts
    // ending at the box's inner edge.
    const PreparedPage &first = pages.page(0);
    // A4 is 210 x 297 mm; at 72/25.4 points per mm that is 595.28 x 841.89.
    EXPECT_NEAR(first.size.width(), 595.28, 0.01);
    EXPECT_NEAR(first.size.height(), 841.89, 0.01);
    QString dump = pages.textDump();
    EXPECT_TRUE(dump.startsWith("page 1/3 size 595.28 x 841.89 template 0\n")) << dump.left(200).toStdString();
    // Footer band top = 297 - 10 - 8 mm = 279 mm, its text 2 mm lower plus 0.5 pt padding;
    // left margin 15 mm plus 1 pt; 8 pt Liberation Sans lines are 9.20 pt high.
    EXPECT_TRUE(dump.contains(QString::fromUtf8("  text 43.52 797.04 508.24 9.20 Arial 8.00 center #ff000000 \"1. oldal / 3\"\n")))
        << dump.toStdString();
    for (const PreparedItem &it : first.items)
        if (it.text == "450 000") {
            // The amount's right end must sit at 195 mm from the page's left edge (552.76 pt) less
            // 1 pt of inner padding.
            EXPECT_NEAR(textOrigin(it).x() + textWidth(it), (15 + 180) * 72 / 25.4 - 1.0, 0.01);
        }
}

TEST(Report, BreaksPagesWhenBandsDoNotFitAndRepeatsThePageHeader)
{
    // 120 rows numbered 1 to 120, so each number appears once and can be counted back.
    MemoryDataSet rows({"N"});
    for (int i = 1; i <= 120; ++i)
        rows.appendRow({i});
    Report r;
    r.setTemplate(ReportTemplate::fromXml(R"(<report margins="10 10 10 10">
      <page>
        <band type="pageHeader" height="10"><text x="0" y="0" w="100" h="10">Fej [PAGE#]</text></band>
        <table name="Sor" dataset="sor" headerHeight="6" height="5">
          <column title="Szám" width="30" field="N"/>
        </table>
        <band type="pageFooter" height="10"><text x="0" y="0" w="100" h="5">[PAGE#]/[TOTALPAGES]</text></band>
      </page></report>)"));
    r.addDataSet("sor", &rows);
    // 297 - 20 mm margins - 10 header - 10 footer leaves 257 mm: the column header and 50 rows
    // on the first page.
    ASSERT_EQ(r.prepare(), 3);
    const PreparedPages &p = r.preparedPages();
    // The page footer's top: 297 mm less the 10 mm bottom margin and the 10 mm footer, 277 mm or
    // 785.20 pt; no body text may end below it.
    double limit = (297 - 10 - 10) * 72 / 25.4;
    int counted = 0;
    for (int i = 0; i < p.count(); ++i) {
        QStringList t = textsOf(p.page(i));
        // The first text of every page is the repeated page header carrying that page's own
        // number, and the last is the footer with the page total.
        EXPECT_EQ(t.first(), QString("Fej %1").arg(i + 1));
        EXPECT_EQ(t.last(), QString("%1/3").arg(i + 1));
        for (const PreparedItem &it : p.page(i).items)
            if (it.kind == PreparedItem::Text && it.text != t.last()) {
                EXPECT_LE(it.rect.bottom(), limit + 0.01) << it.text.toStdString();
                bool number = false;
                it.text.toInt(&number);
                counted += number ? 1 : 0;
            }
    }
    EXPECT_EQ(counted, 120);
    EXPECT_EQ(textsOf(p.page(0)).at(1), QString::fromUtf8("Szám"));
    EXPECT_EQ(textsOf(p.page(0)).at(2), "1");
    EXPECT_EQ(textsOf(p.page(0)).at(51), "50");
    // Index 1 on the second page is already row 51, so the column header is printed only on the
    // first page, unlike the page header.
    EXPECT_EQ(textsOf(p.page(1)).at(1), "51");
}

TEST(Report, MissingTemplateGivesAnEmptyReportAndALogLine)
{
    // Static, because the handler must be a captureless lambda to convert to the function pointer
    // qInstallMessageHandler takes.
    static QString logged;
    logged.clear();
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) { logged += msg; });
    Report r;
    r.setReportFolder(VB_TEST_DIR "/testdata");
    EXPECT_FALSE(r.loadTemplate("nincsilyen_2024.frf"));
    // The previous handler is restored before further assertions so later logging goes back to
    // normal.
    qInstallMessageHandler(previous);
    EXPECT_EQ(r.prepare(), 0);
    // Even with no pages the serialised stream is not empty.
    EXPECT_TRUE(r.preparedPages().toBytes().size() > 0);
    // The log names the resolved .vbr file, not the .frf name that was passed in.
    EXPECT_TRUE(logged.contains("nincsilyen_2024.vbr")) << logged.toStdString();
}

TEST(Report, TypedTextsPrintVerbatimAndTheValueHandlerCanAnswerEmpty)
{
    Report r;
    r.setTemplate(ReportTemplate::fromXml(R"(<report><page>
        <band type="reportTitle" height="40">
          <text x="0" y="0" w="190" h="5">[FOOTERSTR]</text>
          <text x="0" y="5" w="190" h="5">&lt;[URES]&gt;</text>
          <text x="0" y="10" w="190" h="5">[SZAMITOTT]</text>
          <text x="0" y="15" w="190" h="5">[IF(SZAM > 1, 'több', 'egy')]</text>
        </band></page></report>)"));
    // Quotes, brackets and [PAGE#] or [SZAM] inside a typed text must print exactly as given,
    // never be evaluated.
    const QString tricky = QString::fromUtf8("O'Brien & Társa Kft. '+[PAGE#]+' ] [SZAM]");
    r.setVariable("FOOTERSTR", tricky);
    r.setVariable("SZAM", qint64(2));
    QStringList asked;
    // Records every name it is asked about, so the test can tell which names fell through to it.
    r.setValueHandler([&](const QString &name) -> std::optional<QVariant> {
        asked << name;
        // An empty string is a real answer: "<[URES]>" prints "<>".
        if (name == "URES")
            return QVariant(QString());
        if (name == "SZAMITOTT")
            return QVariant(qint64(42));
        return std::nullopt;
    });
    ASSERT_EQ(r.prepare(), 1);
    // SZAM is 2, so the IF expression picks its first branch.
    EXPECT_EQ(textsOf(r.preparedPages().page(0)), (QStringList{tricky, "<>", "42", QString::fromUtf8("több")}));
    // Dictionary names never reach the handler.
    EXPECT_FALSE(asked.contains("FOOTERSTR"));

    // Unanswered is not empty: a name nobody knows is an error naming it.
    r.setValueHandler([](const QString &) { return std::nullopt; });
    try {
        r.prepare();
        FAIL() << "unknown name accepted";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains("URES")) << e.message().toStdString();
    }
}

TEST(Report, TemplatePagesCanBeHiddenOrContinueThePreviousPage)
{
    Report r;
    r.setTemplate(ReportTemplate::fromXml(R"(<report>
      <page name="A"><band type="reportTitle" height="10"><text x="0" y="0" w="50" h="5">A</text></band></page>
      <page name="B" orientation="landscape"><band type="reportTitle" height="10"><text x="0" y="0" w="50" h="5">B</text></band></page>
      <page name="C" printOnPreviousPage="true"><band type="reportTitle" height="10"><text x="0" y="0" w="50" h="5">C</text></band></page>
      </report>)"));
    // Page C continues on B's prepared page, so three template pages give two prepared pages; that
    // page keeps B's landscape size and B's template index, 1.
    ASSERT_EQ(r.prepare(), 2);
    EXPECT_EQ(textsOf(r.preparedPages().page(1)), (QStringList{"B", "C"}));
    EXPECT_GT(r.preparedPages().page(1).size.width(), r.preparedPages().page(1).size.height());
    EXPECT_EQ(r.preparedPages().page(1).templatePage, 1);
    // With B hidden, C continues A's page instead.
    r.design().pages[1].visible = false;
    ASSERT_EQ(r.prepare(), 1);
    EXPECT_EQ(textsOf(r.preparedPages().page(0)), (QStringList{"A", "C"}));
}

TEST(Report, NewPageAfterAMasterRowPutsEachRowOnItsOwnPage)
{
    vb::testing::PayList l(VB_TEST_DIR "/testdata");
    ASSERT_TRUE(l.report.loadTemplate("berlista.frf"));
    // With the department footer no longer breaking, the whole list fits on a single page.
    l.report.design().band("OsztalyOsszesen")->newPageAfter = false;
    EXPECT_EQ(l.report.prepare(), 1);
    l.report.design().band("Dolgozo")->newPageAfter = true;
    // One employee a page; the summary follows the last one on its page.
    EXPECT_EQ(l.report.prepare(), 5);
    EXPECT_TRUE(textsOf(l.report.preparedPages().page(4)).join('|').contains(QString::fromUtf8("Mindösszesen")));
}

TEST(PreparedPages, StreamRoundTripAppendAndRemove)
{
    vb::testing::PayList l(VB_TEST_DIR "/testdata");
    ASSERT_TRUE(l.report.loadTemplate("berlista.frf"));
    ASSERT_EQ(l.report.prepare(), 3);
    PreparedPage &p = l.report.preparedPages().page(0);
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    PreparedItem im;
    im.kind = PreparedItem::Image;
    im.rect = QRectF(10, 20, 40, 30);
    im.image = img;
    // An image item with its key, to check that image pixels survive the stream round trip.
    im.imageKey = imageKeyOf(img);
    p.items.push_back(im);

    QByteArray bytes = l.report.preparedPages().toBytes();
    PreparedPages back = PreparedPages::fromBytes(bytes);
    EXPECT_EQ(back.textDump(), l.report.preparedPages().textDump());
    EXPECT_EQ(back.page(0).items.back().image.pixel(1, 1), img.pixel(1, 1));

    PreparedPages joined = PreparedPages::fromBytes(bytes);
    // appendFrom moves the pages: joined ends with 6 and back is left empty.
    joined.appendFrom(back);
    EXPECT_EQ(joined.count(), 6);
    EXPECT_EQ(back.count(), 0);
    joined.removePage(0);
    EXPECT_EQ(joined.count(), 5);
    // After removing page 0, joined holds the original pages 1 and 2 followed by back's copies, so
    // index 2 is the original page 0.
    EXPECT_EQ(textsOf(joined.page(2)), textsOf(l.report.preparedPages().page(0)));
    // Only indices 0 to 4 exist once five pages remain.
    EXPECT_THROW(joined.removePage(5), ReportError);

    // Another format, another version, a cut stream: refused, nothing replaced.
    QByteArray otherVersion = bytes;
    otherVersion[5] = 9;
    for (const QByteArray &bad : {QByteArray("nem oldalak"), otherVersion, bytes.left(bytes.size() / 2)}) {
        QByteArray copy = bad;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        // Each bad stream throws and leaves the five loaded pages in place, so load checks the
        // input before replacing anything.
        EXPECT_THROW(joined.load(b), ReportError);
        EXPECT_EQ(joined.count(), 5);
    }
}

TEST(ReportTemplate, RefusesBrokenTemplatesWithTheLine)
{
    struct Case {
        const char *xml;
        const char *says;
    } cases[] = {
        {"<report><page><band type=\"nosuch\"/></page></report>", "sávtípus"},
        {"<report><page><band type=\"masterData\" height=\"x\"/></page></report>", "height"},
        {"<report><page><band type=\"groupHeader\" name=\"G\"/></page></report>", "feltétele"},
        {"<report><page><band type=\"masterData\"><text>[1 +]</text></band></page></report>", "Hibás kifejezés"},
        {"<report><page>\n<band type=\"masterData\"><text color=\"nocolour\">x</text></band></page></report>", "2. sor"},
        {"<report><page><band", "sor"},
    };
    for (const Case &c : cases) {
        try {
            ReportTemplate::fromXml(c.xml);
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const ReportError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(ReportTemplate::resolve("REPORT\\M30_2024.frf", "/x/REPORT"), "/x/REPORT/M30_2024.vbr");
}

} // namespace

namespace {

TEST(Report, PrintOnceBandsChildBandsAndPageSums)
{
    MemoryDataSet rows({"N"});
    for (int i = 1; i <= 60; ++i)
        rows.appendRow({i});
    Report r;
    r.setTemplate(ReportTemplate::fromXml(R"(<report margins="10 10 10 10"><page>
        <band type="masterData" name="Egyszer" printOnce="true" height="10" child="Gyerek">
          <text x="0" y="0" w="100" h="5">Fejléc egyszer</text></band>
        <band type="child" name="Gyerek" height="10"><text x="0" y="0" w="100" h="5">Gyerek sáv</text></band>
        <band type="masterData" name="Sorok" dataset="sor" height="5"><text x="0" y="0" w="100" h="5">[N]</text></band>
        <band type="pageFooter" height="10"><text x="0" y="0" w="100" h="5">Lapösszeg: [SUM(N)] ([COUNT()] sor)</text></band>
        </page></report>)"));
    r.addDataSet("sor", &rows);
    // 277 mm - 10 footer - 20 for the two once-bands leaves 247 mm: 49 rows, then 11.
    ASSERT_EQ(r.prepare(), 2);
    QStringList first = textsOf(r.preparedPages().page(0)), second = textsOf(r.preparedPages().page(1));
    EXPECT_EQ(first.mid(0, 3), (QStringList{QString::fromUtf8("Fejléc egyszer"), "Gyerek sáv", "1"}));
    // Page footer sums cover only that page's rows: 1 to 49 adds up to 49 x 50 / 2 = 1225.
    EXPECT_EQ(first.last(), QString::fromUtf8("Lapösszeg: 1225 (49 sor)"));
    EXPECT_EQ(second.first(), "50");
    // The second page holds rows 50 to 60: 11 rows averaging 55, a sum of 605.
    EXPECT_EQ(second.last(), QString::fromUtf8("Lapösszeg: 605 (11 sor)"));
}

TEST(Report, PreparesOnWorkerThreadsAlike)
{
    vb::testing::PayList reference(VB_TEST_DIR "/testdata");
    ASSERT_TRUE(reference.report.loadTemplate("berlista.frf"));
    reference.report.prepare();
    const QString expected = reference.report.preparedPages().textDump();
    std::vector<QString> dumps(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            vb::testing::PayList l(VB_TEST_DIR "/testdata");
            if (l.report.loadTemplate("berlista.frf") && l.report.prepare() == 3)
                dumps[t] = l.report.preparedPages().textDump();
        });
    for (std::thread &th : threads)
        th.join();
    for (const QString &d : dumps)
        EXPECT_EQ(d, expected);
}

TEST(ReportFonts, WindowsFontsMapOntoMetricCompatibleFiles)
{
    struct Case {
        const char *family;
        bool bold, italic;
        const char *postScript;
    } cases[] = {
        {"Arial", false, false, "LiberationSans"},
        {"Arial", true, false, "LiberationSans-Bold"},
        {"Times New Roman", true, true, "LiberationSerif-BoldItalic"},
        {"Courier New", false, false, "LiberationMono"},
        {"Tahoma", false, true, "LiberationSans-Italic"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportFonts::font(c.family, c.bold, c.italic).postScriptName(), c.postScript) << c.family;
    // Advances are in font units of 2048 per em, so a 10 pt "AAAA" is 4 x 1366 x 10 / 2048 = 26.68
    // pt wide.
    const TrueTypeFont &arial = ReportFonts::font("Arial", false, false);
    // Arial's own advances, in its 2048 units: the layout measures what Windows measured.
    EXPECT_EQ(arial.unitsPerEm(), 2048);
    EXPECT_EQ(arial.advance(U' '), 569);
    EXPECT_EQ(arial.advance(U'A'), 1366);
    EXPECT_NE(arial.glyph(U'ő'), 0);
    EXPECT_NE(arial.glyph(U'Ű'), 0);
    EXPECT_NEAR(arial.textWidth("AAAA", 10), 4 * 1366 * 10 / 2048.0, 1e-9);
    // A file that is not a font is refused with ReportError.
    EXPECT_THROW(TrueTypeFont::load(VB_TEST_DIR "/testdata/berlista.vbr"), ReportError);
}

} // namespace
