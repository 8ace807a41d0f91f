/*
 * Turns a loaded template, with the report's datasets and variables, into prepared pages measured
 * in points. layoutOf sorts each template page's bands into blocks, each a master data band with
 * its header, footer, groups and details. ReportBuilder walks the visible template pages and
 * prints title, blocks and summary band by band. It breaks a page when a band would run into the
 * page footer, and feeds aggregate accumulators as rows land on a page. It also serves as the
 * ExpressionContext that band expressions use to resolve names, fields and aggregates. The total
 * page count is written into the texts only after every page exists. Report::prepare runs a new
 * builder each time and keeps its pages.
 */
#include "platform/report/report.h"

#include "platform/report/fontmetrics.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportvalue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <map>

Q_LOGGING_CATEGORY(lcReport, "vb.report")

namespace vb {

namespace {

// Template sizes are in millimetres and prepared pages in points: 72 points per inch over 25.4 mm
// per inch, so 210 mm is about 595.3 pt.
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kPadX = 1.0;  // points between a text box's edge and its text
constexpr double kPadY = 0.5;

// The page total is unknown while pages are built, so TOTALPAGES evaluates to this text and run()
// replaces it with the count at the end.
QString totalPagesMarker() { return QStringLiteral("\uE000TOTALPAGES\uE001"); }

// The override is read and written only under this mutex.
QMutex folderMutex;
QString defaultFolderOverride;

// Running state of one aggregate call. count grows for every row, while any stays false until a
// non-null argument value arrives. sum stays integer 0 for values that are not numeric.
struct Accumulator {
    qint64 count = 0;
    bool any = false;
    QVariant sum;
    QVariant min, max;
    void reset() { *this = Accumulator(); }
};

// The bands that belong to one master data band.
struct Detail {
    // header and footer may stay null; data is null only while the header is not yet followed by a
    // detail data band.
    const TemplateBand *header = nullptr, *data = nullptr, *footer = nullptr;
};
// One master data band with the bands printed around it.
struct Block {
    const TemplateBand *header = nullptr, *data = nullptr, *footer = nullptr;
    std::vector<const TemplateBand *> groupHeaders;  // outermost first
    // Null where a group has no footer of its own.
    std::vector<const TemplateBand *> groupFooters;  // same index as groupHeaders
    std::vector<Detail> details;
};
struct PageLayout {
    const TemplateBand *title = nullptr, *summary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr;
    std::vector<Block> blocks;
};

// Reads bands in template order. Headers seen before a master data band wait in pending and join
// that band's block. Footers and details after it attach to the current block. A master footer or
// detail with no block before it is dropped. Child bands are not placed here, since printBand
// finds them by name. For title, summary, page header and page footer, the last one in order wins.
PageLayout layoutOf(const TemplatePage &page)
{
    PageLayout l;
    Block pending;
    Block *current = nullptr;
    std::vector<const TemplateBand *> footersSeen;
    auto closeGroups = [&] {
        if (!current)
            return;
        // The first group footer after the data band closes the innermost group.
        int n = int(current->groupHeaders.size());
        current->groupFooters.assign(n, nullptr);
        // Footers match innermost first: with groups A and B and footers F1 then F2, B gets F1 and
        // A gets F2. With only F1 seen, A gets null.
        for (int i = 0; i < int(footersSeen.size()) && i < n; ++i)
            current->groupFooters[n - 1 - i] = footersSeen[i];
        footersSeen.clear();
    };
    for (const TemplateBand &b : page.bands) {
        switch (b.type) {
        case BandType::ReportTitle:
            l.title = &b;
            break;
        case BandType::ReportSummary:
            l.summary = &b;
            break;
        case BandType::PageHeader:
            l.pageHeader = &b;
            break;
        case BandType::PageFooter:
            l.pageFooter = &b;
            break;
        case BandType::MasterHeader:
            // A new header ends the current block, so footers after it no longer belong to the old
            // master band.
            closeGroups();
            current = nullptr;
            pending.header = &b;
            break;
        case BandType::GroupHeader:
            closeGroups();
            current = nullptr;
            pending.groupHeaders.push_back(&b);
            break;
        case BandType::MasterData:
            closeGroups();
            pending.data = &b;
            // current is taken after push_back, so it points at the stored copy and not at
            // pending.
            l.blocks.push_back(pending);
            pending = Block();
            current = &l.blocks.back();
            break;
        case BandType::MasterFooter:
            if (current)
                current->footer = &b;
            break;
        case BandType::GroupFooter:
            footersSeen.push_back(&b);
            break;
        case BandType::DetailHeader:
            if (current) {
                current->details.push_back(Detail());
                current->details.back().header = &b;
            }
            break;
        case BandType::DetailData:
            if (current) {
                // A detail data band opens a new detail unless the last detail came from a header
                // and has no data band yet.
                if (current->details.empty() || current->details.back().data)
                    current->details.push_back(Detail());
                current->details.back().data = &b;
            }
            break;
        case BandType::DetailFooter:
            if (current && !current->details.empty())
                current->details.back().footer = &b;
            break;
        case BandType::Child:
            break;
        }
    }
    // Closes the groups of the last block on the page.
    closeGroups();
    return l;
}

} // namespace

// One builder prepares one report: prepared pages, the output position, the current dataset and
// row number, and the aggregate maps that are rebuilt for each template page.
class ReportBuilder : public ExpressionContext {
public:
    explicit ReportBuilder(Report &r) : r_(r) {}

    void run()
    {
        for (int i = 0; i < int(r_.design_.pages.size()); ++i) {
            const TemplatePage &tp = r_.design_.pages[i];
            if (!tp.visible)
                continue;
            runPage(i, tp);
        }
        // Closes the last page, which no later page opened over.
        finishPage();
        int total = pages_.count();
        for (int i = 0; i < total; ++i)
            for (PreparedItem &it : pages_.page(i).items)
                if (it.kind == PreparedItem::Text)
                    it.text.replace(totalPagesMarker(), QString::number(total));
    }

    // Moves the pages out, leaving the builder with none.
    PreparedPages takePages() { return std::move(pages_); }

    // ExpressionContext
    QVariant resolveName(const QString &name) override
    {
        QString upper = name.toUpper();
        if (upper == "PAGE#" || upper == "PAGE")
            return QVariant(qint64(pages_.count()));
        if (upper == "TOTALPAGES")
            return totalPagesMarker();
        if (upper == "LINE#")
            return QVariant(qint64(line_));
        if (upper == "DATE")
            return QDate::currentDate();
        if (upper == "TIME")
            return QTime::currentTime().toString("hh:mm:ss");
        auto v = r_.variables_.constFind(upper);
        if (v != r_.variables_.constEnd())
            return v->second;
        if (r_.valueHandler_) {
            std::optional<QVariant> answer = r_.valueHandler_(name);
            if (answer)
                return *answer;
        }
        // A bare field name resolves only against the dataset of the band in progress.
        if (!currentDataSet_.isEmpty()) {
            ReportDataSet *ds = r_.dataSet(currentDataSet_);
            if (ds && ds->hasField(name))
                return resolveField(currentDataSet_, name);
        }
        throw ReportError(QStringLiteral("Ismeretlen név: %1").arg(name));
    }

    // A snapshot wins over the live dataset. While footers print, the dataset has already moved
    // past the group's last row, and the snapshot keeps that row's values.
    QVariant resolveField(const QString &dataset, const QString &field) override
    {
        auto snap = snapshots_.constFind(dataset.toUpper());
        if (snap != snapshots_.constEnd()) {
            auto f = snap->constFind(field.toUpper());
            if (f != snap->constEnd())
                return *f;
        }
        ReportDataSet *ds = r_.dataSet(dataset);
        if (!ds)
            throw ReportError(QStringLiteral("Ismeretlen adatforrás: %1").arg(dataset));
        return ds->value(field);
    }

    // An aggregate not registered for a footer gives 0. COUNT counts every row, so AVG divides by
    // rows with null values too: 10, null and 20 average 30 / 3 = 10.
    QVariant aggregate(const ExprNode &node) override
    {
        auto it = acc_.find(&node);
        if (it == acc_.end())
            return QVariant(qint64(0));
        const Accumulator &a = it->second;
        if (node.name == "COUNT")
            return QVariant(a.count);
        if (!a.any)
            return QVariant(qint64(0));
        if (node.name == "SUM")
            return a.sum;
        if (node.name == "MIN")
            return a.min;
        if (node.name == "MAX")
            return a.max;
        // AVG
        if (valueKind(a.sum) == ValueKind::Double)
            return toDouble(a.sum) / double(a.count);
        return currencyValue(toCurrency(a.sum) / a.count);
    }

    QString reportFolder() const override { return r_.folder_; }

private:
    // ---- aggregates ------------------------------------------------------------------------

    static void aggregatesOf(const TemplateBand *b, std::vector<ExprPtr> &out)
    {
        if (!b)
            return;
        for (const TemplateObject &o : b->objects)
            for (const auto &s : o.parsed.segments())
                Expression::collectAggregates(s.expr, out);
    }

    // Registers the aggregates of `footer` as driven by `data` (all master bands when null).
    void drive(const TemplateBand *footer, const TemplateBand *data)
    {
        std::vector<ExprPtr> nodes;
        aggregatesOf(footer, nodes);
        for (const ExprPtr &n : nodes) {
            keep_.push_back(n);
            acc_[n.get()];
            slots_[footer].push_back(n.get());
            if (data)
                drivers_[data].push_back(n.get());
            else
                allMasters_.push_back(n.get());
        }
    }

    // Zeroes the footer's aggregates at the start of its group, block, detail run or page.
    void resetAggregates(const TemplateBand *footer)
    {
        auto it = slots_.find(footer);
        if (it == slots_.end())
            return;
        for (const ExprNode *n : it->second)
            acc_[n].reset();
    }

    void accumulate(const ExprNode *n)
    {
        Accumulator &a = acc_[n];
        // The row counts before the argument is looked at, so COUNT without arguments just counts
        // rows.
        ++a.count;
        if (n->args.empty())
            return;
        QVariant v = Expression::evaluate(*n->args[0], *this);
        if (valueKind(v) == ValueKind::Null)
            return;
        if (!a.any) {
            // The first non-null value fixes min and max. A non-numeric first value starts the sum
            // at integer 0.
            a.sum = isNumeric(v) ? v : QVariant(qint64(0));
            a.min = a.max = v;
            a.any = true;
        } else {
            if (isNumeric(v)) {
                ValueKind ks = valueKind(a.sum), kv = valueKind(v);
                // The sum widens: Double beats Currency, which beats integer, so 2 + 1.5 gives the
                // double 3.5.
                if (ks == ValueKind::Double || kv == ValueKind::Double)
                    a.sum = toDouble(a.sum) + toDouble(v);
                else if (ks == ValueKind::Currency || kv == ValueKind::Currency)
                    a.sum = currencyValue(toCurrency(a.sum) + toCurrency(v));
                else
                    a.sum = QVariant(a.sum.toLongLong() + v.toLongLong());
            }
            if (lessThan(v, a.min))
                a.min = v;
            if (lessThan(a.max, v))
                a.max = v;
        }
    }

    // Numbers compare as currency values, dates as dates, and anything else by its text.
    static bool lessThan(const QVariant &a, const QVariant &b)
    {
        if (isNumeric(a) && isNumeric(b))
            return toCurrency(a) < toCurrency(b);
        if (valueKind(a) == ValueKind::Date && valueKind(b) == ValueKind::Date)
            return a.toDate() < b.toDate();
        return valueToText(a) < valueToText(b);
    }

    // master is true only for rows of a master data band, which also feed the summary and page
    // footer aggregates.
    void accumulateFor(const TemplateBand *data, bool master)
    {
        auto it = drivers_.find(data);
        if (it != drivers_.end())
            for (const ExprNode *n : it->second)
                accumulate(n);
        if (master)
            for (const ExprNode *n : allMasters_)
                accumulate(n);
    }

    // ---- pages -----------------------------------------------------------------------------

    void runPage(int index, const TemplatePage &tp)
    {
        // Aggregates are rebuilt per template page, so each footer sees only the bands of its own
        // template page.
        layout_ = layoutOf(tp);
        acc_.clear();
        slots_.clear();
        drivers_.clear();
        allMasters_.clear();
        keep_.clear();
        for (const Block &b : layout_.blocks) {
            drive(b.footer, b.data);
            for (const TemplateBand *g : b.groupFooters)
                drive(g, b.data);
            for (const Detail &d : b.details)
                drive(d.footer, d.data);
        }
        drive(layout_.summary, nullptr);
        drive(layout_.pageFooter, nullptr);

        // A template page marked to print on the previous page keeps the open page, with its size,
        // margins and footer, until the next break.
        if (!tp.printOnPreviousPage || !page_) {
            finishPage();
            page_ = &tp;
            pageIndex_ = index;
            newPage();
        } else {
            // Continues on the page of the previous template page, with its footer.
            page_ = &tp;
        }
        // A new-page request left by the previous template page is dropped.
        pendingNewPage_ = false;
        if (layout_.title)
            printBand(layout_.title);
        for (const Block &b : layout_.blocks)
            printBlock(b);
        if (layout_.summary)
            printBand(layout_.summary);
    }

    double mm(double v) const { return v * kPtPerMm; }

    // Bands must end above the bottom margin and the visible page footer. For example, a 297 mm
    // page with a 10 mm bottom margin and a 15 mm footer gives 272 mm, about 771 pt.
    double bottomLimit() const
    {
        double limit = mm(pageSize_.height() - pageMargins_.bottom());
        if (currentFooter_ && currentFooter_->visible)
            limit -= mm(currentFooter_->height);
        return limit;
    }

    void newPage()
    {
        PreparedPage p;
        p.size = QSizeF(mm(page_->size.width()), mm(page_->size.height()));
        p.templatePage = pageIndex_;
        pages_.addPage(std::move(p));
        pageSize_ = page_->size;
        pageMargins_ = page_->margins;
        currentFooter_ = layout_.pageFooter;
        // Output restarts at the top margin, and page footer sums start again on each page.
        y_ = mm(pageMargins_.top());
        open_ = true;
        resetAggregates(layout_.pageFooter);
        if (layout_.pageHeader)
            printBand(layout_.pageHeader, true);
    }

    void finishPage()
    {
        // open_ makes a second call harmless, which run() relies on after the last page.
        if (!open_)
            return;
        if (currentFooter_ && currentFooter_->visible) {
            // The footer sits at the bottom margin wherever the last band ended.
            y_ = mm(pageSize_.height() - pageMargins_.bottom() - currentFooter_->height);
            renderBand(currentFooter_, mm(currentFooter_->height), nullptr);
        }
        open_ = false;
    }

    void breakPage()
    {
        finishPage();
        newPage();
    }

    // ---- bands -----------------------------------------------------------------------------

    struct TextLayout {
        QStringList lines;
        double height = 0;  // points, padding included
    };

    // Splits on line breaks after turning CRLF into LF, then on single spaces when wrapping. A
    // word wider than the box is cut into chunks: if five characters fit, "abcdefghij" becomes
    // "abcde" and "fghij". The size check keeps at least one character per chunk, so even a
    // zero-width box cannot loop forever. Empty text still yields one line of height.
    TextLayout layoutText(const TemplateObject &o, const QString &text) const
    {
        TextLayout t;
        const TrueTypeFont &f = ReportFonts::font(o.font.family, o.font.bold, o.font.italic);
        double width = mm(o.rect.width()) - 2 * kPadX;
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString &para : normalized.split('\n')) {
            if (!o.wrap || f.textWidth(para, o.font.size) <= width) {
                t.lines << para;
                continue;
            }
            QString line;
            for (const QString &word : para.split(' ')) {
                QString candidate = line.isEmpty() ? word : line + ' ' + word;
                if (f.textWidth(candidate, o.font.size) <= width) {
                    line = candidate;
                    continue;
                }
                if (!line.isEmpty())
                    t.lines << line;
                // A word longer than the box is broken where it no longer fits.
                QString w = word;
                while (f.textWidth(w, o.font.size) > width && w.size() > 1) {
                    int n = 1;
                    while (n < w.size() && f.textWidth(w.left(n + 1), o.font.size) <= width)
                        ++n;
                    t.lines << w.left(n);
                    w = w.mid(n);
                }
                line = w;
            }
            t.lines << line;
        }
        t.height = t.lines.size() * f.lineHeightPt(o.font.size) + 2 * kPadY;
        return t;
    }

    // Entries run parallel to the band's objects. Non-text objects get empty entries so index i
    // keeps matching.
    struct Evaluated {
        std::vector<QString> texts;
        std::vector<TextLayout> layouts;
        double height = 0;  // points
    };

    // A stretching text object in a stretching band can raise the band height to the object's top
    // plus its text height. Evaluation errors are rethrown naming the band and the object.
    Evaluated evaluateBand(const TemplateBand *b)
    {
        Evaluated e;
        e.height = mm(b->height);
        for (const TemplateObject &o : b->objects) {
            QString text;
            TextLayout layout;
            if (o.kind == TemplateObject::Text) {
                try {
                    text = o.parsed.evaluate(*this, o.format);
                } catch (const ReportError &err) {
                    throw ReportError(QStringLiteral("A(z) %1 sáv %2 objektuma: %3")
                                          .arg(b->name, o.name.isEmpty() ? o.text : o.name, err.message()));
                }
                layout = layoutText(o, text);
                if (b->stretch && o.stretch)
                    e.height = std::max(e.height, mm(o.rect.top()) + layout.height);
            }
            e.texts.push_back(text);
            e.layouts.push_back(layout);
        }
        return e;
    }

    void emitText(PreparedPage &page, const TemplateObject &o, const QRectF &box, const TextLayout &layout)
    {
        // A background rectangle is emitted only for a fill with alpha or for at least one framed
        // side.
        if (qAlpha(o.fill) || o.frameSides) {
            PreparedItem r;
            r.kind = PreparedItem::Rect;
            r.rect = box;
            r.fill = o.fill;
            r.frameSides = o.frameSides;
            r.lineWidth = o.frameWidth;
            r.lineColor = o.frameColor;
            page.items.push_back(r);
        }
        const TrueTypeFont &f = ReportFonts::font(o.font.family, o.font.bold, o.font.italic);
        double lh = f.lineHeightPt(o.font.size);
        double textHeight = layout.lines.size() * lh;
        double top = box.top() + kPadY;
        if (o.valign == VAlign::Center)
            top = box.top() + (box.height() - textHeight) / 2;
        else if (o.valign == VAlign::Bottom)
            top = box.bottom() - kPadY - textHeight;
        for (int i = 0; i < layout.lines.size(); ++i) {
            double lineTop = top + i * lh;
            // Lines that fall below a box that does not stretch are cut, as on a form.
            if (i > 0 && lineTop + lh > box.bottom() + 0.01)
                break;
            if (layout.lines[i].isEmpty())
                continue;
            PreparedItem t;
            t.kind = PreparedItem::Text;
            t.rect = QRectF(box.left() + kPadX, lineTop, box.width() - 2 * kPadX, lh);
            t.text = layout.lines[i];
            t.font = o.font;
            t.align = o.align;
            page.items.push_back(t);
        }
    }

    // The caller's height, not the template's, advances y_. A given evaluation avoids evaluating
    // the band again.
    void renderBand(const TemplateBand *b, double height, const Evaluated *given)
    {
        Evaluated local;
        if (!given) {
            local = evaluateBand(b);
            given = &local;
        }
        PreparedPage &page = pages_.page(pages_.count() - 1);
        double left = mm(pageMargins_.left());
        for (size_t i = 0; i < b->objects.size(); ++i) {
            const TemplateObject &o = b->objects[i];
            QRectF box(left + mm(o.rect.left()), y_ + mm(o.rect.top()), mm(o.rect.width()), mm(o.rect.height()));
            switch (o.kind) {
            case TemplateObject::Text:
                if (b->stretch && o.stretch)
                    box.setHeight(std::max(given->layouts[i].height, height - mm(o.rect.top())));
                emitText(page, o, box, given->layouts[i]);
                break;
            case TemplateObject::Line: {
                PreparedItem l;
                l.kind = PreparedItem::Line;
                // A line runs between the corners of its rectangle, so a zero width or height
                // gives a straight stroke.
                l.rect = QRectF(QPointF(left + mm(o.rect.left()), y_ + mm(o.rect.top())),
                                QPointF(left + mm(o.rect.right()), y_ + mm(o.rect.bottom())));
                l.lineWidth = o.frameWidth;
                l.lineColor = o.frameColor;
                page.items.push_back(l);
                break;
            }
            case TemplateObject::Rect: {
                PreparedItem r;
                r.kind = PreparedItem::Rect;
                r.rect = box;
                r.fill = o.fill;
                r.frameSides = o.frameSides;
                r.lineWidth = o.frameWidth;
                r.lineColor = o.frameColor;
                page.items.push_back(r);
                break;
            }
            case TemplateObject::Image: {
                PreparedItem im;
                im.kind = PreparedItem::Image;
                im.rect = box;
                im.image = o.image;
                im.imageKey = o.imageKey;
                page.items.push_back(im);
                break;
            }
            }
        }
        y_ += height;
    }

    // Prints a band where the page has room for it, breaking the page first when it has not;
    // `data` rows count towards the aggregates of the page they land on.
    void printBand(const TemplateBand *b, bool isPageHeader = false, const TemplateBand *dataOf = nullptr,
                   bool master = false)
    {
        if (!b || !b->visible)
            return;
        // A pending page request takes effect before the next band, not at once, so nothing is
        // left to print on an empty page.
        if (pendingNewPage_ && !isPageHeader) {
            pendingNewPage_ = false;
            breakPage();
        }
        Evaluated e = evaluateBand(b);
        // A band is not moved off a page it would start at the top of, which avoids endless breaks
        // for a band taller than the page. After a break it is evaluated again, since page values
        // have changed.
        if (!isPageHeader && y_ + e.height > bottomLimit() + 0.01 && y_ > firstBandTop() + 0.01) {
            breakPage();
            e = evaluateBand(b);
        }
        if (dataOf) {
            // The row counts on the page it lands on; a running total in the band includes it.
            accumulateFor(dataOf, master);
            // Evaluated once more after accumulating, so a running total shown in the row includes
            // that row.
            e = evaluateBand(b);
        }
        renderBand(b, e.height, &e);
        if (!b->child.isEmpty()) {
            const TemplateBand *child = nullptr;
            // The child band is found by name, ignoring case; with duplicate names the last one
            // wins.
            for (const TemplateBand &c : page_->bands)
                if (c.name.compare(b->child, Qt::CaseInsensitive) == 0)
                    child = &c;
            if (child && child != b)
                printBand(child);
        }
        if (b->newPageAfter && !isPageHeader)
            pendingNewPage_ = true;
    }

    double firstBandTop() const
    {
        double top = mm(pageMargins_.top());
        if (layout_.pageHeader && layout_.pageHeader->visible)
            top += mm(layout_.pageHeader->height);
        return top;
    }

    // At end of data the snapshot is empty, so field lookups fall back to the dataset.
    QHash<QString, QVariant> snapshotOf(ReportDataSet *ds) const
    {
        QHash<QString, QVariant> s;
        if (!ds || ds->eof())
            return s;
        for (const QString &f : ds->fieldNames())
            s.insert(f.toUpper(), ds->value(f));
        return s;
    }

    // Rewinds the detail dataset for each master row. The detail header, rows and footer print
    // only when it has rows. The current dataset and LINE# are saved and restored, so the master
    // row's values come back afterwards.
    void printDetail(const Detail &d)
    {
        if (!d.data || !d.data->visible)
            return;
        ReportDataSet *ds = r_.dataSet(d.data->dataset);
        if (!ds)
            throw ReportError(QStringLiteral("A(z) %1 sáv adatforrása (%2) nincs megadva").arg(d.data->name, d.data->dataset));
        ds->first();
        if (ds->eof())
            return;
        QString outer = currentDataSet_;
        int outerLine = line_;
        currentDataSet_ = d.data->dataset;
        resetAggregates(d.footer);
        printBand(d.header);
        int row = 0;
        QHash<QString, QVariant> last;
        while (!ds->eof()) {
            line_ = ++row;
            printBand(d.data, false, d.data, false);
            last = snapshotOf(ds);
            ds->next();
        }
        // The footer reads the detail's last row through the snapshot, since the dataset now
        // stands at its end.
        snapshots_.insert(d.data->dataset.toUpper(), last);
        printBand(d.footer);
        snapshots_.remove(d.data->dataset.toUpper());
        currentDataSet_ = outer;
        line_ = outerLine;
    }

    // A master band with no dataset prints once when marked print-once, and not at all otherwise.
    // An empty dataset prints neither header nor footers.
    void printBlock(const Block &b)
    {
        const TemplateBand *data = b.data;
        if (!data->visible)
            return;
        ReportDataSet *ds = nullptr;
        if (!data->dataset.isEmpty()) {
            ds = r_.dataSet(data->dataset);
            if (!ds)
                throw ReportError(QStringLiteral("A(z) %1 sáv adatforrása (%2) nincs megadva").arg(data->name, data->dataset));
        } else if (!data->printOnce) {
            return;
        }
        currentDataSet_ = data->dataset;
        resetAggregates(b.footer);
        for (const TemplateBand *g : b.groupFooters)
            resetAggregates(g);
        if (ds) {
            ds->open();
            ds->first();
            if (ds->eof())
                return;
        }
        printBand(b.header);
        int groups = int(b.groupHeaders.size());
        std::vector<QVariant> keys(groups);
        QHash<QString, QVariant> previous;
        int row = 0;
        // A group's footer closes the group on the page of its last row, even when that row
        // asked for a new page after it.
        auto printFooters = [&](int from) {
            bool pending = pendingNewPage_;
            pendingNewPage_ = false;
            // previous is the group's last row, which the footers show while the dataset already
            // stands on the next group's first row.
            snapshots_.insert(data->dataset.toUpper(), previous);
            for (int g = groups - 1; g >= from; --g)
                printBand(b.groupFooters[g]);
            snapshots_.remove(data->dataset.toUpper());
            pendingNewPage_ = pendingNewPage_ || pending;
        };
        for (;;) {
            if (ds && ds->eof())
                break;
            line_ = ++row;
            // Reported with the 1-based row number before the detail datasets are opened for the
            // row.
            if (r_.masterMoved_)
                r_.masterMoved_(MasterMove{data->name, data->dataset, row});
            for (const Detail &d : b.details)
                if (d.data && !d.data->dataset.isEmpty())
                    if (ReportDataSet *detail = r_.dataSet(d.data->dataset))
                        detail->open();
            int changed = groups;
            std::vector<QVariant> now(groups);
            for (int g = 0; g < groups; ++g) {
                try {
                    now[g] = Expression::evaluate(*b.groupHeaders[g]->conditionExpr, *this);
                } catch (const ReportError &err) {
                    throw ReportError(QStringLiteral("A(z) %1 csoport feltétele: %2").arg(b.groupHeaders[g]->name, err.message()));
                }
                // changed ends as the outermost group whose key text differs, and every group
                // counts as changed on the first row. With keys (dept, team), going from (A, x) to
                // (A, y) closes and reopens only team; going to (B, y) closes team then dept and
                // reopens both.
                if (changed == groups && (row == 1 || valueToText(now[g]) != valueToText(keys[g])))
                    changed = g;
            }
            if (row > 1 && changed < groups)
                printFooters(changed);
            for (int g = changed; g < groups; ++g) {
                resetAggregates(b.groupFooters[g]);
                printBand(b.groupHeaders[g]);
            }
            keys = now;
            // A print-once band has no rows for the page and report sums to count.
            printBand(data, false, data, ds != nullptr);
            // The details belong to the row: a new page comes after them.
            bool pageAfterRow = pendingNewPage_;
            pendingNewPage_ = false;
            for (const Detail &d : b.details)
                printDetail(d);
            pendingNewPage_ = pendingNewPage_ || pageAfterRow;
            // Detail printing may have changed the current dataset; the master's is set back.
            currentDataSet_ = data->dataset;
            // A print-once band runs the loop a single time.
            if (!ds)
                break;
            previous = snapshotOf(ds);
            ds->next();
        }
        // "New page after" separates rows and groups; after the last one it would only leave
        // the footers and the summary on a page of their own.
        pendingNewPage_ = false;
        printFooters(0);
        pendingNewPage_ = false;
        snapshots_.insert(data->dataset.toUpper(), previous);
        printBand(b.footer);
        snapshots_.remove(data->dataset.toUpper());
    }

    Report &r_;
    PreparedPages pages_;
    PageLayout layout_;
    const TemplatePage *page_ = nullptr;
    int pageIndex_ = 0;
    QSizeF pageSize_;
    QMarginsF pageMargins_;
    const TemplateBand *currentFooter_ = nullptr;
    double y_ = 0;
    bool open_ = false;
    bool pendingNewPage_ = false;
    int line_ = 0;
    QString currentDataSet_;
    QHash<QString, QHash<QString, QVariant>> snapshots_;
    std::map<const ExprNode *, Accumulator> acc_;
    std::map<const TemplateBand *, std::vector<const ExprNode *>> slots_;
    std::map<const TemplateBand *, std::vector<const ExprNode *>> drivers_;
    std::vector<const ExprNode *> allMasters_;
    std::vector<ExprPtr> keep_;
};

// The folder is copied at construction, so changing the default later does not affect existing
// reports.
Report::Report() : folder_(defaultReportFolder()) {}

QString Report::defaultReportFolder()
{
    QMutexLocker lock(&folderMutex);
    if (!defaultFolderOverride.isEmpty())
        return defaultFolderOverride;
    // Without an override, the default is the REPORT folder beside the executable.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("REPORT"));
}

void Report::setDefaultReportFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    defaultFolderOverride = folder;
}

bool Report::loadTemplate(const QString &fileName)
{
    // The file name is resolved against this report's folder.
    QString path = ReportTemplate::resolve(fileName, folder_);
    if (!QFileInfo::exists(path)) {
        qCWarning(lcReport).noquote() << "A jelentéssablon nem található:" << path;
        // A missing template leaves an empty design, so a later prepare has no pages to print.
        design_ = ReportTemplate();
        return false;
    }
    design_ = ReportTemplate::loadFile(path);
    return true;
}

void Report::addDataSet(const QString &name, ReportDataSet *dataset)
{
    // Stored under the upper-case name, so lookups ignore case.
    datasets_.insert(name.toUpper(), {name, dataset});
}

ReportDataSet *Report::dataSet(const QString &name) const
{
    auto it = datasets_.constFind(name.toUpper());
    return it == datasets_.constEnd() ? nullptr : it->second;
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    variables_.insert(name.toUpper(), {name, value});
}

bool Report::hasVariable(const QString &name) const
{
    return variables_.contains(name.toUpper());
}

QVariant Report::variable(const QString &name) const
{
    // An unknown name gives an empty QVariant.
    return variables_.value(name.toUpper()).second;
}

int Report::prepare()
{
    // Cleared first, so a build that throws leaves the report with no pages.
    pages_.clear();
    ReportBuilder builder(*this);
    builder.run();
    pages_ = builder.takePages();
    return pages_.count();
}

} // namespace vb
