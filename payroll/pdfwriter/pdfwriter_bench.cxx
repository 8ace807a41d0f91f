// Writes a 200-page pay list as PDF and prints how long preparing and writing took.
#include "payroll/pdfwriter/berpdfexport.h"
#include "platform/report/report.h"
#include "platform/report/reportvalue.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    // The platform must be chosen before the application object is created, so that no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vb::MemoryDataSet rows({"NEV", "OSSZEG"});
    // 10150 rows of names with ő and ű and growing amounts.
    for (int i = 0; i < 10150; ++i)
        rows.appendRow({QString::fromUtf8("Árvíztűrő Ödön %1").arg(i), vb::currencyValue(vb::Currency::fromUnits(100000 + i))});
    vb::Report report;
    report.setTemplate(vb::ReportTemplate::fromXml(R"(<report><page>
      <band type="pageHeader" height="10"><text x="0" y="0" w="190" h="8" size="14" bold="true">Bérlista</text></band>
      <table dataset="sor" height="5" headerHeight="6"><column title="Név" width="120" field="NEV"/>
        <column title="Összeg" width="70" field="OSSZEG" align="right" format="#,##0"/></table>
      <band type="pageFooter" height="8"><text x="0" y="0" w="190" h="5" align="center">[PAGE#]. oldal</text></band>
      </page></report>)"));
    report.addDataSet("sor", &rows);
    QElapsedTimer t;
    t.start();
    // prepare returns the page count. The timer keeps running, so preparing and writing are timed
    // separately.
    int pages = report.prepare();
    qint64 prepared = t.elapsed();
    vb::TBerPDFExport pdf;
    // Format 1 is the JPEG form for pictures.
    pdf.ExportImageFormat = 1;
    QByteArray bytes = pdf.exportToBytes(report.preparedPages());
    // The writing time is the total elapsed time minus the preparing time.
    qint64 written = t.elapsed() - prepared;
    std::printf("%d pages: prepared in %lld ms, PDF (%lld bytes) written in %lld ms\n", pages, (long long)prepared,
                (long long)bytes.size(), (long long)written);
    return 0;
}
