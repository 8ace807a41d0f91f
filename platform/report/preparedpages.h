#pragma once
// Prepared pages: what a report produces and what the preview, the printer and the PDF writer
// consume. Positions and sizes are points (1/72 inch) from the page's top-left corner, one
// resolution throughout. Each text item is one line of text in its box; where in the box it
// starts follows from its alignment and the font's own metrics (textOrigin).

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QIODevice>
#include <QRectF>
#include <QString>
#include <vector>

namespace vb {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QRgb color = 0xff000000;
    bool operator==(const ReportFont &) const = default;
};

// Frame sides, as bits.
enum FrameSide { FrameRight = 1, FrameBottom = 2, FrameLeft = 4, FrameTop = 8, FrameAll = 15 };

struct PreparedItem {
    enum Kind { Text, Line, Rect, Image };
    Kind kind = Text;
    QRectF rect;       // Text: the line's box; Rect, Image: the box; Line: from top-left to bottom-right
    // Text
    QString text;
    ReportFont font;
    HAlign align = HAlign::Left;
    // Line and Rect frame
    double lineWidth = 0.5;
    QRgb lineColor = 0xff000000;
    int frameSides = 0;
    // Rect fill: a colour with alpha 0 means no fill
    QRgb fill = 0;
    // Image, with a key that is equal for equal pictures so a writer stores each picture once
    QImage image;
    quint64 imageKey = 0;
};

struct PreparedPage {
    QSizeF size;           // points
    int templatePage = 0;  // index of the template page that made it
    std::vector<PreparedItem> items;
};

// Where a text item's first character starts and where its baseline lies, in points.
QPointF textOrigin(const PreparedItem &item);
double textWidth(const PreparedItem &item);
quint64 imageKeyOf(const QImage &image);

class PreparedPages {
public:
    int count() const { return int(pages_.size()); }
    bool isEmpty() const { return pages_.empty(); }
    const PreparedPage &page(int i) const { return pages_.at(i); }
    PreparedPage &page(int i) { return pages_.at(i); }
    const std::vector<PreparedPage> &pages() const { return pages_; }
    void addPage(PreparedPage page) { pages_.push_back(std::move(page)); }
    // Moves every page of `other`, in order, to the end; `other` is left empty.
    void appendFrom(PreparedPages &other);
    void removePage(int index);
    void clear() { pages_.clear(); }

    // The versioned prepared-pages stream.
    void save(QIODevice &out) const;
    // Replaces the pages with those of the stream. Throws ReportError for a stream of
    // another format or version, or a truncated one; the pages are unchanged then.
    void load(QIODevice &in);
    QByteArray toBytes() const;
    static PreparedPages fromBytes(const QByteArray &bytes);

    struct Hit {
        int page = -1;
        int item = -1;
    };
    // The next text item after (page, item) holding `text` (case-insensitive), wrapping round
    // to the first page; page -1 when no item holds it.
    Hit find(const QString &text, int page = 0, int item = -1) const;

    // A plain, stable text of every page and item, for tests and diagnostics.
    QString textDump() const;

private:
    std::vector<PreparedPage> pages_;
};

} // namespace vb
