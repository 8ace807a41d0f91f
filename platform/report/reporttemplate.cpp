/*
 * Parses a report template from XML into a ReportTemplate. A single reader walks the document
 * forward: the root <report> gives the title and default page layout, each <page> gives its own
 * layout and its bands, and each band holds text, line, rect and image objects. A <table> element
 * is expanded into a header band and a data band with one object per column. Every error is thrown
 * as a ReportError with the current line number, and loadFile adds the template's file name in
 * front. The folder passed in is where image files named by a template are looked up.
 */
#include "platform/report/reporttemplate.h"

#include "platform/report/reporterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace vb {

namespace {

// Each read method is entered with the reader on its element's start tag. It leaves once the
// element's end tag is consumed, so the calling loop's readNextStartElement finds the next
// sibling.
class TemplateReader {
public:
    TemplateReader(const QByteArray &xml, const QString &folder) : xml_(xml), folder_(folder) {}

    ReportTemplate read()
    {
        ReportTemplate t;
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("report"))
            fail(QStringLiteral("a gyökérelem nem <report>"));
        t.title = attr("title");
        // The root element's paper, size, orientation and margins attributes become the defaults
        // that every page starts from before reading its own.
        TemplatePage defaults;
        readPageLayout(defaults, defaults);
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("page"))
                t.pages.push_back(readPage(defaults));
            else
                fail(QStringLiteral("ismeretlen elem <%1>").arg(xml_.name()));
        }
        if (xml_.hasError())
            fail(xml_.errorString());
        return t;
    }

private:
    // Never returns, which is what lets callers such as flag and bandType end without a return
    // after it.
    [[noreturn]] void fail(const QString &what)
    {
        throw ReportError(QStringLiteral("Hibás jelentéssablon (%1. sor): %2").arg(xml_.lineNumber()).arg(what));
    }
    QString attr(const char *name) const { return xml_.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return xml_.attributes().hasAttribute(QLatin1String(name)); }
    // A missing attribute gives the default. A present one that is not a number, the empty string
    // included, is an error.
    double number(const char *name, double def)
    {
        if (!has(name))
            return def;
        bool ok = false;
        double v = attr(name).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("a(z) %1 értéke nem szám: \"%2\"").arg(name, attr(name)));
        return v;
    }
    // Accepts true/1/yes and false/0/no in any letter case. Any other value fails.
    bool flag(const char *name, bool def)
    {
        if (!has(name))
            return def;
        QString v = attr(name).toLower();
        if (v == "true" || v == "1" || v == "yes")
            return true;
        if (v == "false" || v == "0" || v == "no")
            return false;
        fail(QStringLiteral("a(z) %1 értéke nem logikai: \"%2\"").arg(name, attr(name)));
    }
    QRgb color(const char *name, QRgb def)
    {
        if (!has(name))
            return def;
        QString v = attr(name);
        // "none" gives 0, an RGBA value with zero alpha. Any other text must be a colour name or
        // code that QColor accepts.
        if (v.compare("none", Qt::CaseInsensitive) == 0)
            return 0;
        QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("érvénytelen szín: \"%1\"").arg(v));
        return c.rgba();
    }

    // Page sizes are in millimetres: A4 is 210 × 297. The steps run in a fixed order: paper size,
    // then explicit width and height, then orientation, then margins. So landscape A4 becomes 297
    // × 210 even when the width and height were given portrait.
    void readPageLayout(TemplatePage &page, const TemplatePage &defaults)
    {
        page.size = defaults.size;
        page.margins = defaults.margins;
        QString paper = attr("paper").toUpper();
        // An empty paper value keeps the inherited size. A paper attribute that is present but
        // empty still sets A4.
        if (paper == "A4" || paper.isEmpty())
            page.size = has("paper") ? QSizeF(210, 297) : page.size;
        else if (paper == "A5")
            page.size = QSizeF(148, 210);
        else if (paper == "A3")
            page.size = QSizeF(297, 420);
        else if (paper == "LETTER")
            page.size = QSizeF(215.9, 279.4);
        else
            fail(QStringLiteral("ismeretlen papírméret: \"%1\"").arg(attr("paper")));
        page.size = QSizeF(number("width", page.size.width()), number("height", page.size.height()));
        QString orientation = attr("orientation").toLower();
        bool landscape = orientation == "landscape";
        if (!orientation.isEmpty() && !landscape && orientation != "portrait")
            fail(QStringLiteral("ismeretlen tájolás: \"%1\"").arg(attr("orientation")));
        // The size is swapped only when it does not already match the requested orientation. A
        // page with no orientation attribute keeps its size as given.
        if (!orientation.isEmpty() && (landscape != (page.size.width() > page.size.height())))
            page.size.transpose();
        // The four space-separated numbers are left, top, right and bottom, in the order the error
        // message names.
        if (has("margins")) {
            QStringList m = attr("margins").split(' ', Qt::SkipEmptyParts);
            if (m.size() != 4)
                fail(QStringLiteral("a margins négy számot vár (bal felső jobb alsó)"));
            page.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        }
    }

    TemplatePage readPage(const TemplatePage &defaults)
    {
        TemplatePage page;
        page.name = attr("name");
        readPageLayout(page, defaults);
        page.visible = flag("visible", true);
        page.printOnPreviousPage = flag("printOnPreviousPage", false);
        // A page may contain <band> and <table> children. A table adds two bands at that point in
        // the order.
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("band"))
                page.bands.push_back(readBand());
            else if (xml_.name() == QLatin1String("table"))
                readTable(page.bands);
            else
                fail(QStringLiteral("ismeretlen elem <%1>").arg(xml_.name()));
        }
        return page;
    }

    static BandType bandType(const QString &s, bool &ok)
    {
        static const QHash<QString, BandType> types = {
            {"reporttitle", BandType::ReportTitle},   {"reportsummary", BandType::ReportSummary},
            {"pageheader", BandType::PageHeader},     {"pagefooter", BandType::PageFooter},
            {"masterheader", BandType::MasterHeader}, {"masterdata", BandType::MasterData},
            {"masterfooter", BandType::MasterFooter}, {"detailheader", BandType::DetailHeader},
            {"detaildata", BandType::DetailData},     {"detailfooter", BandType::DetailFooter},
            {"groupheader", BandType::GroupHeader},   {"groupfooter", BandType::GroupFooter},
            {"child", BandType::Child}};
        // Band types match case-insensitively. An unknown type returns a default-constructed value
        // with ok set to false, and the caller turns that into an error.
        ok = types.contains(s.toLower());
        return types.value(s.toLower());
    }

    TemplateBand readBand()
    {
        TemplateBand b;
        bool ok = false;
        b.type = bandType(attr("type"), ok);
        if (!ok)
            fail(QStringLiteral("ismeretlen sávtípus: \"%1\"").arg(attr("type")));
        b.name = attr("name");
        b.height = number("height", 0);
        b.stretch = flag("stretch", false);
        b.newPageAfter = flag("newPageAfter", false);
        b.visible = flag("visible", true);
        b.dataset = attr("dataset");
        b.printOnce = flag("printOnce", false);
        b.child = attr("child");
        b.condition = attr("condition").trimmed();
        // A group header without a condition is rejected while the template loads, not while the
        // report runs.
        if (b.type == BandType::GroupHeader && b.condition.isEmpty())
            fail(QStringLiteral("a(z) %1 csoportfejnek nincs feltétele").arg(b.name));
        if (!b.condition.isEmpty()) {
            QString c = b.condition;
            // Outer brackets are stripped, so "[Dolgozo."Nev"]" and Dolgozo."Nev" parse to the
            // same expression. The original text stays in condition.
            if (c.startsWith('[') && c.endsWith(']'))
                c = c.mid(1, c.size() - 2);
            try {
                b.conditionExpr = Expression::parse(c);
            } catch (const ReportError &e) {
                fail(e.message());
            }
        }
        while (xml_.readNextStartElement())
            b.objects.push_back(readObject());
        return b;
    }

    // Returns 0 for an empty value or "none", FrameAll for "all", and otherwise ORs one bit per
    // letter among l, t, r and b. For example, "lb" gives left and bottom, and a repeated letter
    // changes nothing.
    int frame(const QString &s)
    {
        QString v = s.toLower();
        if (v.isEmpty() || v == "none")
            return 0;
        if (v == "all")
            return FrameAll;
        int bits = 0;
        for (QChar c : v) {
            if (c == 'l')
                bits |= FrameLeft;
            else if (c == 't')
                bits |= FrameTop;
            else if (c == 'r')
                bits |= FrameRight;
            else if (c == 'b')
                bits |= FrameBottom;
            else
                fail(QStringLiteral("érvénytelen keret: \"%1\"").arg(s));
        }
        return bits;
    }

    // Only the attributes that are present change the font. The rest keep what f already holds,
    // which lets table columns inherit the table's font.
    void readFont(ReportFont &f)
    {
        if (has("font"))
            f.family = attr("font");
        f.size = number("size", f.size);
        f.bold = flag("bold", f.bold);
        f.italic = flag("italic", f.italic);
        f.underline = flag("underline", f.underline);
        f.strikeout = flag("strikeout", f.strikeout);
        f.color = color("color", f.color);
    }

    // An absent or empty align or valign leaves the object's current alignment in place.
    void readAlign(TemplateObject &o)
    {
        QString a = attr("align").toLower();
        if (a == "center")
            o.align = HAlign::Center;
        else if (a == "right")
            o.align = HAlign::Right;
        else if (!a.isEmpty() && a != "left")
            fail(QStringLiteral("érvénytelen igazítás: \"%1\"").arg(attr("align")));
        QString v = attr("valign").toLower();
        if (v == "center")
            o.valign = VAlign::Center;
        else if (v == "bottom")
            o.valign = VAlign::Bottom;
        else if (!v.isEmpty() && v != "top")
            fail(QStringLiteral("érvénytelen függőleges igazítás: \"%1\"").arg(attr("valign")));
    }

    // The raw text is kept and also parsed once here, so a malformed expression fails with the
    // template's line number.
    void setText(TemplateObject &o, const QString &text)
    {
        o.text = text;
        try {
            o.parsed = TextTemplate::parse(text);
        } catch (const ReportError &e) {
            fail(e.message());
        }
    }

    TemplateObject readObject()
    {
        TemplateObject o;
        o.name = attr("name");
        QStringView kind = xml_.name();
        if (kind == QLatin1String("line")) {
            o.kind = TemplateObject::Line;
            // A line stores its two end points as the corners of rect. Its width attribute is the
            // stroke width, not a size.
            o.rect = QRectF(QPointF(number("x1", 0), number("y1", 0)), QPointF(number("x2", 0), number("y2", 0)));
            o.frameWidth = number("width", 0.5);
            o.frameColor = color("color", o.frameColor);
            xml_.skipCurrentElement();
            return o;
        }
        // Rect, image and text objects share position, size, frame and fill. Frame sides default
        // to none.
        o.rect = QRectF(number("x", 0), number("y", 0), number("w", 0), number("h", 0));
        o.frameSides = frame(attr("frame"));
        o.frameWidth = number("frameWidth", 0.5);
        o.frameColor = color("frameColor", o.frameColor);
        o.fill = color("fill", 0);
        if (kind == QLatin1String("rect")) {
            o.kind = TemplateObject::Rect;
            // A rect without a frame attribute is drawn with all four sides. An explicit
            // frame="none" leaves it with none.
            if (!has("frame"))
                o.frameSides = FrameAll;
            xml_.skipCurrentElement();
        } else if (kind == QLatin1String("image")) {
            o.kind = TemplateObject::Image;
            // Embedded base64 data takes precedence over a file. A file name is resolved against
            // the template's folder.
            if (has("data")) {
                o.image.loadFromData(QByteArray::fromBase64(attr("data").toLatin1()));
            } else {
                QString path = QDir(folder_).filePath(attr("file"));
                if (!o.image.load(path))
                    fail(QStringLiteral("a kép nem olvasható: %1").arg(attr("file")));
            }
            if (o.image.isNull())
                fail(QStringLiteral("a kép nem olvasható"));
            o.imageKey = imageKeyOf(o.image);
            xml_.skipCurrentElement();
        } else if (kind == QLatin1String("text")) {
            o.kind = TemplateObject::Text;
            readFont(o.font);
            readAlign(o);
            o.wrap = flag("wrap", true);
            o.stretch = flag("stretch", false);
            o.format = attr("format");
            // readElementText consumes the end tag itself, so text objects skip the
            // skipCurrentElement call the other kinds need.
            setText(o, xml_.readElementText());
        } else {
            fail(QStringLiteral("ismeretlen objektum <%1>").arg(kind));
        }
        return o;
    }

    // A plain list: a header band with the column titles and a data band with the values.
    void readTable(std::vector<TemplateBand> &bands)
    {
        QString name = attr("name");
        TemplateBand header, data;
        header.type = BandType::MasterHeader;
        // The header band is named after the table plus "Header". A table without a name gets
        // "Header" and "MasterData".
        header.name = name + "Header";
        header.height = number("headerHeight", 6);
        data.type = BandType::MasterData;
        data.name = name.isEmpty() ? QStringLiteral("MasterData") : name;
        data.dataset = attr("dataset");
        data.height = number("height", 5);
        data.stretch = flag("stretch", false);
        data.newPageAfter = flag("newPageAfter", false);
        ReportFont font;
        readFont(font);
        double x = number("x", 0);
        // One frame setting applies to both the title and the value cell of every column. It
        // defaults to all sides.
        int frameBits = has("frame") ? frame(attr("frame")) : FrameAll;
        while (xml_.readNextStartElement()) {
            if (xml_.name() != QLatin1String("column"))
                fail(QStringLiteral("a <table> csak <column> elemeket tartalmazhat"));
            double w = number("width", 20);
            TemplateObject title;
            title.font = font;
            title.font.bold = true;
            title.rect = QRectF(x, 0, w, header.height);
            title.frameSides = frameBits;
            title.align = HAlign::Center;
            title.valign = VAlign::Center;
            title.fill = color("headerFill", 0);
            setText(title, attr("title"));
            TemplateObject cell;
            cell.font = font;
            // The cell starts from the table's font, and this column's own font attributes are
            // then applied over it.
            readFont(cell.font);
            readAlign(cell);
            cell.valign = VAlign::Center;
            cell.rect = QRectF(x, 0, w, data.height);
            cell.frameSides = frameBits;
            cell.format = attr("format");
            cell.stretch = data.stretch;
            // A field attribute builds a dataset reference such as [Dolgozo."Nev"] from the
            // table's dataset. Without one, the column's text attribute is used as it stands.
            QString text = has("field") ? QStringLiteral("[%1.\"%2\"]").arg(data.dataset, attr("field")) : attr("text");
            setText(cell, text);
            header.objects.push_back(title);
            data.objects.push_back(cell);
            x += w;
            xml_.skipCurrentElement();
        }
        bands.push_back(std::move(header));
        bands.push_back(std::move(data));
    }

    QXmlStreamReader xml_;
    QString folder_;
};

} // namespace

// Searches every page in order and returns the first band whose name matches, ignoring case, or
// null if none does.
TemplateBand *ReportTemplate::band(const QString &name)
{
    for (TemplatePage &p : pages)
        for (TemplateBand &b : p.bands)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return &b;
    return nullptr;
}

ReportTemplate ReportTemplate::fromXml(const QByteArray &xml, const QString &folder)
{
    return TemplateReader(xml, folder).read();
}

// Image files are looked up in the template's own folder. Parse errors are rethrown with the
// template's file name in front.
ReportTemplate ReportTemplate::loadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("A jelentéssablon nem olvasható: %1").arg(path));
    ReportTemplate t;
    try {
        t = fromXml(f.readAll(), QFileInfo(path).absolutePath());
    } catch (const ReportError &e) {
        throw ReportError(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), e.message()));
    }
    t.sourceFile = path;
    return t;
}

// Any folder part is dropped, with backslashes treated as separators, and only the last extension
// is replaced by .vbr inside folder. So "C:\rep\berlista.frf" gives berlista.vbr. A name starting
// with a dot, such as ".frf", is kept whole and gives ".frf.vbr".
QString ReportTemplate::resolve(const QString &fileName, const QString &folder)
{
    QString name = fileName;
    name.replace('\\', '/');
    name = name.section('/', -1);
    int dot = name.lastIndexOf('.');
    QString stem = dot > 0 ? name.left(dot) : name;
    return QDir(folder).filePath(stem + QStringLiteral(".vbr"));
}

} // namespace vb
