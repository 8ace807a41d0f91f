/*
 * Draws prepared pages onto any QPainter device, and makes page pictures by drawing into a QImage.
 * render paints the white page, then the highlight marks, then each item in list order, so later
 * items cover earlier ones. Text items get their font family from qtFamily, which loads the
 * report's font file once per path, and their baseline from textOrigin.
 */
#include "platform/report/pagerenderer.h"

#include "platform/report/fontmetrics.h"

#include <QFontDatabase>
#include <QMutex>
#include <QHash>

namespace vb {

// Caches one family per font file path in a static table guarded by a mutex, so renders on several
// threads share it. A file that fails to load falls back to the mapped family name, and that
// fallback is cached as well.
QString PageRenderer::qtFamily(const ReportFont &font)
{
    static QMutex mutex;
    static QHash<QString, QString> families;
    QString path = ReportFonts::filePath(FontFace{font.family, font.bold, font.italic});
    QMutexLocker lock(&mutex);
    auto it = families.constFind(path);
    if (it != families.constEnd())
        return *it;
    int id = QFontDatabase::addApplicationFont(path);
    QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    QString family = names.isEmpty() ? ReportFonts::mappedFamily(font.family) : names.first();
    families.insert(path, family);
    return family;
}

void PageRenderer::render(QPainter &painter, const PreparedPage &page, double scale,
                          const std::vector<int> &highlight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    painter.fillRect(QRectF(QPointF(0, 0), page.size), Qt::white);
    // Without a device, 96 dpi is assumed for the point-size conversion below.
    double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Marks are filled before the items, so the items stay visible over the yellow. Out-of-range
    // indexes are ignored.
    for (int idx : highlight)
        if (idx >= 0 && idx < int(page.items.size()))
            painter.fillRect(page.items[idx].rect, QColor(255, 240, 0, 160));
    for (const PreparedItem &it : page.items) {
        switch (it.kind) {
        case PreparedItem::Rect: {
            // A fill with alpha 0 means no fill.
            if (qAlpha(it.fill))
                painter.fillRect(it.rect, QColor::fromRgba(it.fill));
            if (it.frameSides) {
                QPen pen(QColor::fromRgba(it.lineColor), it.lineWidth);
                // Square caps extend each side by half the pen width, so the corners of a framed
                // box close.
                pen.setCapStyle(Qt::SquareCap);
                painter.setPen(pen);
                const QRectF &r = it.rect;
                if (it.frameSides & FrameTop)
                    painter.drawLine(r.topLeft(), r.topRight());
                if (it.frameSides & FrameRight)
                    painter.drawLine(r.topRight(), r.bottomRight());
                if (it.frameSides & FrameBottom)
                    painter.drawLine(r.bottomRight(), r.bottomLeft());
                if (it.frameSides & FrameLeft)
                    painter.drawLine(r.bottomLeft(), r.topLeft());
            }
            break;
        }
        case PreparedItem::Line:
            painter.setPen(QPen(QColor::fromRgba(it.lineColor), it.lineWidth));
            painter.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case PreparedItem::Image:
            painter.drawImage(it.rect, it.image);
            break;
        case PreparedItem::Text: {
            QFont f(qtFamily(it.font));
            // Point sizes are for the device; one page point is one unit before scaling.
            f.setPointSizeF(it.font.size * 72.0 / dpi);
            f.setBold(it.font.bold);
            f.setItalic(it.font.italic);
            f.setUnderline(it.font.underline);
            f.setStrikeOut(it.font.strikeout);
            // Turning off hinting and kerning leaves the glyph advances unadjusted, for text
            // placed at the computed origin.
            f.setHintingPreference(QFont::PreferNoHinting);
            f.setKerning(false);
            painter.setFont(f);
            painter.setPen(QColor::fromRgba(it.font.color));
            // textOrigin returns the baseline start, which is what drawText(QPointF, …) expects.
            painter.drawText(textOrigin(it), it.text);
            break;
        }
        }
    }
    painter.restore();
}

QImage PageRenderer::toImage(const PreparedPage &page, double dpi)
{
    // Points to pixels: at 96 dpi an A4 page of 595 x 842 points becomes 794 x 1123 pixels after
    // ceil, with at least one pixel per side.
    double scale = dpi / 72.0;
    QImage img(qMax(1, int(std::ceil(page.size.width() * scale))), qMax(1, int(std::ceil(page.size.height() * scale))),
               QImage::Format_RGB32);
    // Records the resolution in the picture: 96 dpi is about 3779 dots per metre.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    render(p, page, scale);
    p.end();
    return img;
}

} // namespace vb
