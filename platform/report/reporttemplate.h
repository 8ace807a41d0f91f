#pragma once
// Report templates: our own XML format (".vbr"). A print module asks for the file name it has
// always used ("M30_2024.frf"); the same stem with ".vbr" is looked up in the report folder.
//
//   <report title="..." paper="A4" orientation="portrait" margins="10 10 10 10">
//     <page name="..." visible="true" printOnPreviousPage="false" [paper/orientation/margins]>
//       <band type="pageHeader" name="..." height="12" stretch="false" newPageAfter="false"
//             visible="true" dataset="..." printOnce="false" condition="[...]" child="...">
//         <text x="0" y="0" w="60" h="5" font="Arial" size="9" bold="true" italic="false"
//               underline="false" strikeout="false" color="#000000" align="left|center|right"
//               valign="top|center|bottom" wrap="true" stretch="false" frame="all|ltrb letters"
//               frameWidth="0.5" frameColor="#000000" fill="#eeeeee" format="#,##0">Text [expr]</text>
//         <line x1="0" y1="0" x2="190" y2="0" width="0.5" color="#000000"/>
//         <rect x="0" y="0" w="10" h="10" frame="all" frameWidth="0.5" fill="#ffffff"/>
//         <image x="0" y="0" w="20" h="10" file="logo.png"/> (or data="base64…")
//       </band>
//       <table name="..." dataset="..." headerHeight="6" height="5" font="Arial" size="9">
//         <column title="Név" width="60" field="NEV" align="left" format=""/>
//         <column title="Bér" width="25" text="[ds.&quot;BER&quot;]" align="right" format="#,##0"/>
//       </table>
//     </page>
//   </report>
//
// Sizes are millimetres, font sizes and line widths points. Band types: reportTitle,
// reportSummary, pageHeader, pageFooter, masterHeader, masterData, masterFooter, detailHeader,
// detailData, detailFooter, groupHeader, groupFooter, child. Bands belong together by their
// order, as in a designer: the headers and group headers before a masterData band, its footers
// after it, and the detail bands after it belong to it.

#include "platform/report/expression.h"
#include "platform/report/preparedpages.h"

#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace vb {

struct TemplateObject {
    enum Kind { Text, Line, Rect, Image };
    Kind kind = Text;
    QString name;
    QRectF rect;        // mm, relative to the band; a Line runs from topLeft to bottomRight
    QString text;
    TextTemplate parsed;
    ReportFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = true;
    bool stretch = false;
    int frameSides = 0;
    double frameWidth = 0.5;  // points
    QRgb frameColor = 0xff000000;
    QRgb fill = 0;
    QString format;
    QImage image;
    quint64 imageKey = 0;
};

enum class BandType {
    ReportTitle, ReportSummary, PageHeader, PageFooter, MasterHeader, MasterData, MasterFooter,
    DetailHeader, DetailData, DetailFooter, GroupHeader, GroupFooter, Child
};

struct TemplateBand {
    QString name;
    BandType type = BandType::MasterData;
    double height = 0;  // mm
    bool stretch = false;
    bool newPageAfter = false;
    bool visible = true;
    QString dataset;
    bool printOnce = false;
    QString condition;
    ExprPtr conditionExpr;
    QString child;
    std::vector<TemplateObject> objects;
};

struct TemplatePage {
    QString name;
    QSizeF size{210, 297};  // mm
    QMarginsF margins{10, 10, 10, 10};
    bool visible = true;
    bool printOnPreviousPage = false;
    std::vector<TemplateBand> bands;
};

struct ReportTemplate {
    QString title;
    QString sourceFile;
    std::vector<TemplatePage> pages;

    bool isEmpty() const { return pages.empty(); }
    // Null when no band has that name.
    TemplateBand *band(const QString &name);

    // Throws ReportError naming the line for a template that does not read; images named by
    // file are looked up in `folder`.
    static ReportTemplate fromXml(const QByteArray &xml, const QString &folder = QString());
    static ReportTemplate loadFile(const QString &path);
    // The template file for a module's file name: "REPORT\M30_2024.frf" gives
    // <folder>/M30_2024.vbr.
    static QString resolve(const QString &fileName, const QString &folder);
};

} // namespace vb
