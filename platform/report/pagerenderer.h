#pragma once
// Draws prepared pages with QPainter: the preview, printing and pictures of pages. Text is
// placed where the prepared page says, with the same font files the layout measured.

#include "platform/report/preparedpages.h"

#include <QImage>
#include <QPainter>

namespace vb {

class PageRenderer {
public:
    // Draws the page with one point mapped onto `scale` device units, its top-left at the
    // painter's origin. Items marked in `highlight` (indexes into page.items) get a yellow mark.
    static void render(QPainter &painter, const PreparedPage &page, double scale,
                       const std::vector<int> &highlight = {});
    // The page as a white picture at `dpi`.
    static QImage toImage(const PreparedPage &page, double dpi = 96);
    // The QFont family for a report font, after loading its file into the font database.
    static QString qtFamily(const ReportFont &font);
};

} // namespace vb
