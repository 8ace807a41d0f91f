/*
 * Keeps the list of prepared pages and writes it to, or reads it from, a versioned QDataStream.
 * The stream holds the magic and version, the page count, then for each page its size, template
 * index, item count and items. writeItem and readItem must use the same field order for each kind.
 * load reads into a local vector, so the pages stay untouched until the whole stream has been
 * read. It also holds text placement from font metrics, picture keys, search and a text dump.
 */
#include "platform/report/preparedpages.h"

#include "platform/report/fontmetrics.h"
#include "platform/report/reporterror.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>

namespace vb {

namespace {

constexpr quint32 kMagic = 0x56425250;  // "VBRP"
constexpr quint16 kVersion = 1;

// Fonts are looked up by family, bold and italic only; size and colour are applied by the callers.
const TrueTypeFont &fontOf(const ReportFont &f) { return ReportFonts::font(f.family, f.bold, f.italic); }

// Two fixed decimals keep the dump independent of small floating-point differences.
QString num(double v) { return QString::number(v, 'f', 2); }

QString rectText(const QRectF &r)
{
    return num(r.x()) + ' ' + num(r.y()) + ' ' + num(r.width()) + ' ' + num(r.height());
}

QString colorText(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

// Writes kind and rect first, then only the fields that kind uses. readItem reads them back in the
// same order.
void writeItem(QDataStream &s, const PreparedItem &it)
{
    s << qint32(it.kind) << it.rect;
    switch (it.kind) {
    case PreparedItem::Text:
        s << it.text << it.font.family << it.font.size << it.font.bold << it.font.italic << it.font.underline
          << it.font.strikeout << quint32(it.font.color) << qint32(it.align);
        break;
    case PreparedItem::Line:
        s << it.lineWidth << quint32(it.lineColor);
        break;
    case PreparedItem::Rect:
        s << it.lineWidth << quint32(it.lineColor) << qint32(it.frameSides) << quint32(it.fill);
        break;
    case PreparedItem::Image: {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        // Pictures travel as PNG bytes, together with their key.
        it.image.save(&b, "PNG");
        s << png << it.imageKey;
        break;
    }
    }
}

PreparedItem readItem(QDataStream &s)
{
    PreparedItem it;
    qint32 kind = 0;
    s >> kind >> it.rect;
    // A kind outside Text..Image throws before any kind-specific fields are read.
    if (kind < PreparedItem::Text || kind > PreparedItem::Image)
        throw ReportError(QStringLiteral("Sérült előkészített oldalak (elemtípus %1)").arg(kind));
    it.kind = PreparedItem::Kind(kind);
    quint32 c1 = 0, c2 = 0;
    qint32 n = 0;
    switch (it.kind) {
    case PreparedItem::Text:
        s >> it.text >> it.font.family >> it.font.size >> it.font.bold >> it.font.italic >> it.font.underline
            >> it.font.strikeout >> c1 >> n;
        it.font.color = c1;
        // Out-of-range alignment values are clamped to Left or Right.
        it.align = HAlign(std::clamp(n, 0, 2));
        break;
    case PreparedItem::Line:
        s >> it.lineWidth >> c1;
        it.lineColor = c1;
        break;
    case PreparedItem::Rect:
        s >> it.lineWidth >> c1 >> n >> c2;
        it.lineColor = c1;
        it.frameSides = n;
        it.fill = c2;
        break;
    case PreparedItem::Image: {
        QByteArray png;
        s >> png >> it.imageKey;
        it.image.loadFromData(png, "PNG");
        break;
    }
    }
    return it;
}

} // namespace

double textWidth(const PreparedItem &item)
{
    return fontOf(item.font).textWidth(item.text, item.font.size);
}

// Left alignment starts at the box's left edge, Center shares the spare width equally and Right
// ends at the right edge. For example, a box at x 10, 100 wide, with a 40-wide centred text starts
// at 40. The y value is the top plus the font's ascent, which gives the baseline.
QPointF textOrigin(const PreparedItem &item)
{
    const TrueTypeFont &f = fontOf(item.font);
    double w = f.textWidth(item.text, item.font.size);
    double x = item.rect.left();
    if (item.align == HAlign::Center)
        x += (item.rect.width() - w) / 2;
    else if (item.align == HAlign::Right)
        x = item.rect.right() - w;
    return QPointF(x, item.rect.top() + f.ascentPt(item.font.size));
}

// Converts to ARGB32 first, so one picture stored in different formats yields the same key. Hashes
// the pixels plus "WxH", so the same bytes in another shape differ. The first 8 bytes of the SHA-1
// digest are packed big-endian into the key.
quint64 imageKeyOf(const QImage &image)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArrayView(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
    h.addData(QByteArray::number(img.width()) + 'x' + QByteArray::number(img.height()));
    QByteArray r = h.result();
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(r[i]);
    return key;
}

void PreparedPages::appendFrom(PreparedPages &other)
{
    // Appending a list to itself returns at once instead of moving its own pages while pushing
    // onto it.
    if (&other == this)
        return;
    for (PreparedPage &p : other.pages_)
        pages_.push_back(std::move(p));
    other.pages_.clear();
}

void PreparedPages::removePage(int index)
{
    // The message counts pages from 1.
    if (index < 0 || index >= count())
        throw ReportError(QStringLiteral("Nincs %1. oldal").arg(index + 1));
    pages_.erase(pages_.begin() + index);
}

void PreparedPages::save(QIODevice &out) const
{
    QDataStream s(&out);
    // A fixed stream version keeps the encoding of doubles and Qt types the same for writer and
    // reader.
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << kVersion << qint32(pages_.size());
    for (const PreparedPage &p : pages_) {
        s << p.size << qint32(p.templatePage) << qint32(p.items.size());
        for (const PreparedItem &it : p.items)
            writeItem(s, it);
    }
    if (s.status() != QDataStream::Ok)
        throw ReportError(QStringLiteral("Az előkészített oldalak nem írhatók ki"));
}

void PreparedPages::load(QIODevice &in)
{
    QDataStream s(&in);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 n = 0;
    s >> magic >> version;
    // A failed read of the header counts as the wrong format, like a wrong magic.
    if (s.status() != QDataStream::Ok || magic != kMagic)
        throw ReportError(QStringLiteral("Ez nem előkészített oldalakat tartalmazó állomány"));
    if (version != kVersion)
        throw ReportError(QStringLiteral("Az előkészített oldalak %1. változata nem olvasható").arg(version));
    s >> n;
    std::vector<PreparedPage> pages;
    // Both loops stop at the first stream error. A negative count skips them and is rejected
    // below.
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        PreparedPage p;
        qint32 tp = 0, items = 0;
        s >> p.size >> tp >> items;
        p.templatePage = tp;
        for (qint32 j = 0; j < items && s.status() == QDataStream::Ok; ++j)
            p.items.push_back(readItem(s));
        pages.push_back(std::move(p));
    }
    if (s.status() != QDataStream::Ok || n < 0)
        throw ReportError(QStringLiteral("Az előkészített oldalak állománya csonka"));
    pages_ = std::move(pages);
}

QByteArray PreparedPages::toBytes() const
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    save(b);
    return bytes;
}

PreparedPages PreparedPages::fromBytes(const QByteArray &bytes)
{
    // QBuffer needs a non-const byte array, hence the copy.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    PreparedPages p;
    p.load(b);
    return p;
}

PreparedPages::Hit PreparedPages::find(const QString &text, int page, int item) const
{
    // An empty search or an empty list gives page -1.
    if (text.isEmpty() || pages_.empty())
        return {};
    // Only the page is clamped. An item of -1 makes the search start at the page's first item.
    page = std::clamp(page, 0, count() - 1);
    // Every item once, starting after the given one.
    int total = 0;
    for (const PreparedPage &p : pages_)
        total += int(p.items.size());
    int pg = page, it = item;
    // Takes total + 1 steps, so after wrapping it reaches the starting item itself again. A lone
    // match is therefore found again on the next call. For example, with one page of three items,
    // starting at (0, 1), it visits 2, 0, 1 and then 2.
    for (int step = 0; step <= total; ++step) {
        ++it;
        // Going past a page's last item moves to the next page, wrapping after the last, and stops
        // at the first page that has items.
        while (it >= int(pages_[pg].items.size())) {
            pg = (pg + 1) % count();
            it = 0;
            if (!pages_[pg].items.empty())
                break;
        }
        if (it >= int(pages_[pg].items.size()))
            continue;
        const PreparedItem &candidate = pages_[pg].items[it];
        if (candidate.kind == PreparedItem::Text && candidate.text.contains(text, Qt::CaseInsensitive))
            return {pg, it};
    }
    return {};
}

// One header line per page, numbered from 1, then one line per item. Numbers use two decimals and
// colours are #AARRGGBB.
QString PreparedPages::textDump() const
{
    QString out;
    for (int i = 0; i < count(); ++i) {
        const PreparedPage &p = pages_[i];
        out += QStringLiteral("page %1/%2 size %3 x %4 template %5\n")
                   .arg(i + 1).arg(count()).arg(num(p.size.width()), num(p.size.height())).arg(p.templatePage);
        for (const PreparedItem &it : p.items) {
            switch (it.kind) {
            case PreparedItem::Text: {
                QString style = QString(it.font.bold ? "B" : "") + (it.font.italic ? "I" : "") +
                                (it.font.underline ? "U" : "") + (it.font.strikeout ? "S" : "");
                // Indexed by the HAlign value, in the order Left, Center, Right.
                static const char *aligns[] = {"left", "center", "right"};
                out += QStringLiteral("  text %1 %2 %3%4 %5 %6 \"%7\"\n")
                           .arg(rectText(it.rect), it.font.family, num(it.font.size),
                                style.isEmpty() ? QString() : ' ' + style, aligns[int(it.align)],
                                colorText(it.font.color), it.text);
                break;
            }
            case PreparedItem::Line:
                out += QStringLiteral("  line %1 width %2 %3\n").arg(rectText(it.rect), num(it.lineWidth), colorText(it.lineColor));
                break;
            case PreparedItem::Rect:
                out += QStringLiteral("  rect %1 frame %2 width %3 %4 fill %5\n")
                           .arg(rectText(it.rect)).arg(it.frameSides).arg(num(it.lineWidth), colorText(it.lineColor),
                                                                           qAlpha(it.fill) ? colorText(it.fill) : QStringLiteral("none"));
                break;
            case PreparedItem::Image:
                out += QStringLiteral("  image %1 %2x%3 key %4\n")
                           .arg(rectText(it.rect)).arg(it.image.width()).arg(it.image.height()).arg(it.imageKey, 16, 16, QChar('0'));
                break;
            }
        }
    }
    return out;
}

} // namespace vb
