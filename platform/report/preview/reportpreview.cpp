/*
 * Shows a copy of prepared pages in a modal dialog, with a toolbar for zoom, paging, search,
 * printing, opening a saved stream and saving through the export filters. The dialog keeps the
 * current page, zoom and last search hit. Every change to them ends in updateView, which syncs the
 * page spin box with its signals blocked and hands PreviewPageView the page to draw. printPages
 * also serves callers outside the dialog, opening one printer page per prepared page, each with
 * that page's own size.
 */
#include "platform/report/preview/reportpreview.h"

#include "platform/report/pagerenderer.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportexport.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb {

// Draws one page on grey with a dark shadow, at a fixed size of the scaled page plus a 12-pixel
// border on each side. It points into the dialog's page list, and updateView hands it a fresh
// pointer after every change.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(QWidget *parent) : QWidget(parent) { setObjectName("pnl_PAGE"); }

    void show(const PreparedPage *page, double scale, std::vector<int> highlight)
    {
        page_ = page;
        scale_ = scale;
        highlight_ = std::move(highlight);
        // For example, A4's 595 points at a scale of 1.333 give 793 pixels plus 24 for the border.
        QSize s = page ? QSize(int(page->size.width() * scale) + 2 * kBorder, int(page->size.height() * scale) + 2 * kBorder)
                       : QSize(10, 10);
        setFixedSize(s);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!page_)
            return;
        // The shadow is the page rectangle shifted 3 pixels right and down.
        p.fillRect(QRectF(kBorder + 3, kBorder + 3, page_->size.width() * scale_, page_->size.height() * scale_),
                   QColor(80, 80, 80));
        p.translate(kBorder, kBorder);
        PageRenderer::render(p, *page_, scale_, highlight_);
    }

private:
    static constexpr int kBorder = 12;
    const PreparedPage *page_ = nullptr;
    double scale_ = 1;
    std::vector<int> highlight_;
};

namespace {

QToolButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    return b;
}

} // namespace

ReportPreview::ReportPreview(const PreparedPages &pages, const QString &title, QWidget *parent)
    : QDialog(parent), pages_(pages), title_(title)
{
    setObjectName("frm_PREVIEW");
    setWindowTitle(title.isEmpty() ? QStringLiteral("Előnézet") : QStringLiteral("Előnézet - ") + title);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);

    auto *zoomIn = button(this, "btn_ZOOMIN", "+", QStringLiteral("Nagyítás"));
    auto *zoomOut = button(this, "btn_ZOOMOUT", "-", QStringLiteral("Kicsinyítés"));
    auto *zoomWidth = button(this, "btn_ZOOMWIDTH", QStringLiteral("Szélesség"), QStringLiteral("Oldalszélesség"));
    auto *first = button(this, "btn_FIRST", "|<", QStringLiteral("Első oldal"));
    auto *prev = button(this, "btn_PREV", "<", QStringLiteral("Előző oldal"));
    auto *next = button(this, "btn_NEXT", ">", QStringLiteral("Következő oldal"));
    auto *last = button(this, "btn_LAST", ">|", QStringLiteral("Utolsó oldal"));
    auto *find = button(this, "btn_FIND", QStringLiteral("Keresés"), QStringLiteral("Következő találat"));
    auto *printButton = button(this, "btn_PRINT", QStringLiteral("Nyomtatás"), QStringLiteral("Nyomtatás"));
    auto *openButton = button(this, "btn_OPEN", QStringLiteral("Megnyitás"), QStringLiteral("Mentett oldalak megnyitása"));
    auto *saveButton = button(this, "btn_SAVE", QStringLiteral("Mentés"), QStringLiteral("Mentés fájlba"));
    auto *close = button(this, "btn_CLOSE", QStringLiteral("Bezár"), QStringLiteral("Bezár"));
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName("se_PAGE");
    // The range stays at least 1 even for an empty list.
    pageBox_->setRange(1, std::max(1, pages_.count()));
    pageCount_ = new QLabel(QStringLiteral("/ %1").arg(pages_.count()), this);
    pageCount_->setObjectName("lb_PAGECOUNT");
    findText_ = new QLineEdit(this);
    findText_->setObjectName("ed_FIND");
    findText_->setPlaceholderText(QStringLiteral("Keresett szöveg"));

    for (QWidget *w : std::initializer_list<QWidget *>{zoomIn, zoomOut, zoomWidth, first, prev, pageBox_, pageCount_, next,
                                                       last, findText_, find, printButton, openButton, saveButton})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("sb_PAGES");
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PreviewPageView(scroll_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    // Zoom moves in steps of 1.25, and setZoom keeps it within 0.1..8.
    connect(zoomIn, &QToolButton::clicked, this, [this] { setZoom(zoom_ * 1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { setZoom(zoom_ / 1.25); });
    connect(zoomWidth, &QToolButton::clicked, this, [this] {
        if (pages_.isEmpty())
            return;
        // Leaves 30 pixels of margin. Zoom is the available width divided by the page's width in
        // pixels. For example, a viewport of 830 leaves 800, and a 595-point page at 96 dpi is
        // 793.3 pixels, giving about 1.008.
        double available = scroll_->viewport()->width() - 30;
        setZoom(available / (pages_.page(page_).size.width() * logicalDpiX() / 72.0));
    });
    connect(first, &QToolButton::clicked, this, [this] { setPage(0); });
    connect(prev, &QToolButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(next, &QToolButton::clicked, this, [this] { setPage(page_ + 1); });
    connect(last, &QToolButton::clicked, this, [this] { setPage(pages_.count() - 1); });
    // The spin box counts from 1, and pages are indexed from 0.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(find, &QToolButton::clicked, this, [this] { findNext(); });
    connect(findText_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // Changing the search text forgets the last hit, so the next search starts on the current
    // page.
    connect(findText_, &QLineEdit::textChanged, this, [this] { hit_ = {}; });
    connect(printButton, &QToolButton::clicked, this, &ReportPreview::print);
    connect(openButton, &QToolButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Megnyitás"), QString(),
                                                    QStringLiteral("Előkészített oldalak (*.vbp)"));
        if (path.isEmpty())
            return;
        try {
            loadPages(path);
        } catch (const ReportError &e) {
            QMessageBox::warning(this, QStringLiteral("Figyelem"), e.message());
        }
    });
    connect(saveButton, &QToolButton::clicked, this, &ReportPreview::save);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    resize(900, 1000);
    updateView();
}

// An empty list opens no dialog.
void ReportPreview::showPages(const PreparedPages &pages, const QString &title, QWidget *parent)
{
    if (pages.isEmpty())
        return;
    ReportPreview preview(pages, title, parent);
    preview.exec();
}

void ReportPreview::loadPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("A fájl nem olvasható: %1").arg(path));
    PreparedPages loaded;
    loaded.load(f);
    // Reached only when load did not throw, so a failed file leaves the shown pages as they were.
    pages_ = std::move(loaded);
    page_ = 0;
    hit_ = {};
    {
        // Blocked so that a clamped value does not call setPage during the reset.
        QSignalBlocker block(pageBox_);
        pageBox_->setRange(1, std::max(1, pages_.count()));
    }
    pageCount_->setText(QStringLiteral("/ %1").arg(pages_.count()));
    updateView();
}

void ReportPreview::setPage(int index)
{
    if (pages_.isEmpty())
        return;
    index = std::clamp(index, 0, pages_.count() - 1);
    // Skips the redraw when the page and the spin box already agree.
    if (index == page_ && pageBox_->value() == index + 1)
        return;
    page_ = index;
    updateView();
}

void ReportPreview::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    updateView();
}

bool ReportPreview::findNext()
{
    // Continues after the last hit. Without a hit, it starts before the first item of the current
    // page.
    int fromPage = hit_.page >= 0 ? hit_.page : page_;
    PreparedPages::Hit h = pages_.find(findText_->text(), fromPage, hit_.page >= 0 ? hit_.item : -1);
    hit_ = h;
    // A miss still redraws, so the old highlight is cleared.
    if (h.page < 0) {
        updateView();
        return false;
    }
    page_ = h.page;
    updateView();
    return true;
}

void ReportPreview::updateView()
{
    {
        // Blocked so that setting the value does not re-enter setPage.
        QSignalBlocker block(pageBox_);
        pageBox_->setValue(page_ + 1);
    }
    if (pages_.isEmpty()) {
        view_->show(nullptr, 1, {});
        return;
    }
    std::vector<int> highlight;
    if (hit_.page == page_)
        highlight.push_back(hit_.item);
    // At zoom 1, one point becomes logicalDpiX/72 pixels, the page's nominal size on screen.
    view_->show(&pages_.page(page_), zoom_ * logicalDpiX() / 72.0, highlight);
}

void ReportPreview::printPages(const PreparedPages &pages, QPrinter &printer)
{
    if (pages.isEmpty())
        return;
    // Each page gets a portrait layout of its own size in points, with no margins.
    auto layoutFor = [](const PreparedPage &p) {
        QPageSize size(p.size, QPageSize::Point);
        return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    };
    // Full-page mode puts the painter's origin at the paper corner, matching the page coordinates.
    printer.setFullPage(true);
    // The first layout must be set before begin. Later layouts are set before each newPage so they
    // apply to that page.
    printer.setPageLayout(layoutFor(pages.page(0)));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("A nyomtatás nem indítható el"));
    for (int i = 0; i < pages.count(); ++i) {
        if (i > 0) {
            printer.setPageLayout(layoutFor(pages.page(i)));
            printer.newPage();
        }
        // Maps points to printer dots: at 1200 dpi one point is about 16.7 dots.
        PageRenderer::render(painter, pages.page(i), printer.resolution() / 72.0);
    }
    painter.end();
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_);
    QPrintDialog dialog(&printer, this);
    // A cancelled dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        printPages(pages_, printer);
    } catch (const ReportError &e) {
        QMessageBox::warning(this, QStringLiteral("Figyelem"), e.message());
    }
}

void ReportPreview::save()
{
    QStringList filters;
    auto all = ReportExports::filters();
    for (const ReportExportFilter &f : all)
        filters << f.name;
    QString chosen;
    // Fills chosen with the selected filter's name. If the path lacks that filter's extension, the
    // extension is appended.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Mentés"), title_, filters.join(";;"), &chosen);
    if (path.isEmpty())
        return;
    for (const ReportExportFilter &f : all)
        if (f.name == chosen && !path.endsWith('.' + f.extension, Qt::CaseInsensitive))
            path += '.' + f.extension;
    try {
        ReportExports::saveAs(pages_, path, title_);
    } catch (const ReportError &e) {
        QMessageBox::warning(this, QStringLiteral("Figyelem"), e.message());
    }
}

} // namespace vb
