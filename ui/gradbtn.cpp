/*
 * Paints and drives the program's gradient push button. paintEvent builds the face off screen in a
 * pixmap (gradient, 3-D frame, caption, focus rectangle), then copies it onto the widget and draws
 * the engraved frame and the glyph over it. The free functions gradientStep and stripAccelerators
 * supply the gradient's colours and the caption text that is measured for placement. Painting
 * reads two flags that the input handlers keep. swapHeld_ is set only while Return or Enter
 * clicks, and it stops the pressed colour swap. mouseOver_ is tracked only with hot tracking, and
 * it picks the hovered or greyed glyph.
 */
#include "ui/gradbtn.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace vb {

QColor gradientStep(const QColor &begin, const QColor &end, int i, int n)
{
    // A non-positive count gives the start colour and avoids dividing by zero; the 64-bit product
    // keeps i times the difference from overflowing. Example: white to silver, step 128 of 255,
    // gives 255 + 128 * -63 / 255 = 255 - 31 = 224, since the division truncates toward zero.
    if (n <= 0)
        return begin;
    auto channel = [&](int b, int e) { return int(b + int64_t(i) * (e - b) / n); };
    return QColor(channel(begin.red(), end.red()), channel(begin.green(), end.green()),
                  channel(begin.blue(), end.blue()));
}

QString stripAccelerators(const QString &caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A "&" counts as a marker only when something follows it, so "Vissza&" keeps its trailing
        // "&"; "&&" becomes one "&" and the second is skipped.
        const bool last = i == caption.size() - 1;
        if (caption[i] == QLatin1Char('&') && !last) {
            if (caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

TGradBtn::TGradBtn(QWidget *parent) : QAbstractButton(parent) { init(); }

TGradBtn::TGradBtn(const QString &caption, QWidget *parent) : QAbstractButton(parent)
{
    init();
    setText(caption);
}

// Both constructors run this first; the frame, text-shadow and disabled colours are taken from the
// widget palette at that moment. WA_OpaquePaintEvent fits because paintEvent covers the whole
// widget with the face pixmap.
void TGradBtn::init()
{
    // The house style; the plain defaults of the control would never be seen.
    begin_ = QColor(255, 255, 255);
    end_ = QColor(192, 192, 192);
    const QPalette pal = palette();
    disabled_ = pal.color(QPalette::Disabled, QPalette::WindowText);
    btnHilite_ = txtHilite_ = pal.color(QPalette::Light);
    btnShadow_ = txtShadow_ = pal.color(QPalette::Dark);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(75, 25);
}

bool TGradBtn::setBtnFrameSize(int size)
{
    // Each half must keep at least 5 pixels of face: at 75 by 25 the limits are 32 and 7, so 7 is
    // accepted and 20 refused.
    if (size > width() / 2 - 5 || size > height() / 2 - 5)
        return false;
    frameSize_ = size;
    update();
    return true;
}

QPair<QColor, QColor> TGradBtn::paintedColors() const
{
    // The colours swap only while the button is down, SwapColors is on and no Return or Enter
    // click is running.
    if (isDown() && swapColors_ && !swapHeld_)
        return {end_, begin_};
    return {begin_, end_};
}

int TGradBtn::captionX() const
{
    // A glyph takes its width plus a 2-pixel gap on the left, and the text width is measured
    // without accelerator marks. Centred text sits in the room right of the glyph: 75 wide, no
    // glyph, 40-pixel text gives (75 - 0 - 40) / 2 = 17. A held button shifts the caption one
    // pixel right and down.
    const int p = picture_.isNull() ? 0 : picture_.width() + 2;
    const int tw = fontMetrics().horizontalAdvance(stripAccelerators(text()));
    const int d = isDown() ? 1 : 0;
    switch (justification_) {
    case TJustification::jLeft: return p + 2 + d;
    case TJustification::jRight: return width() - tw - 2 + d;
    case TJustification::jCenter: break;
    }
    return (width() - p - tw) / 2 + p + d;
}

int TGradBtn::captionY() const
{
    return (height() - fontMetrics().height()) / 2 + (isDown() ? 1 : 0);
}

QPixmap TGradBtn::currentGlyph() const
{
    // Order of choice: no picture gives an empty pixmap; disabled uses the disabled picture or an
    // embossed copy; held down uses the pressed picture; with hot tracking, the hovered picture
    // under the mouse and a grey copy elsewhere; otherwise the picture itself.
    if (picture_.isNull())
        return {};
    if (!isEnabled()) {
        if (!pictureDisabled_.isNull())
            return pictureDisabled_;
        // Embossed: the glyph's mask in highlight one pixel down-right, then in shadow in place.
        QPixmap out(picture_.size() + QSize(1, 1));
        out.fill(palette().color(QPalette::Button));
        const QBitmap mask = picture_.createHeuristicMask();
        QPainter p(&out);
        p.setPen(btnHilite_);
        p.drawPixmap(1, 1, mask);
        QPixmap shade(picture_.size());
        shade.fill(btnShadow_);
        shade.setMask(mask);
        p.drawPixmap(0, 0, shade);
        return out;
    }
    if (isDown() && !pictureDown_.isNull())
        return pictureDown_;
    if (hotTrack_ && mouseOver_ && !pictureOver_.isNull())
        return pictureOver_;
    if (hotTrack_ && !mouseOver_) {
        // Grey copy: each pixel becomes the mean of its red, green and blue, and its alpha is
        // kept.
        QImage img = picture_.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                const int g = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
                img.setPixel(x, y, qRgba(g, g, g, qAlpha(c)));
            }
        return QPixmap::fromImage(img);
    }
    return picture_;
}

void TGradBtn::paintGradient(QPainter &p, const QColor &b, const QColor &e) const
{
    const int w = width();
    const int h = height();
    p.setPen(Qt::NoPen);
    switch (gradient_) {
    case TGradientStyle::gsHorizontal:
        // 256 bands with n = 255, so the first band is exactly the begin colour and the last
        // exactly the end colour; the integer band edges i * w / 256 cover the full width.
        for (int i = 0; i < 256; ++i)
            p.fillRect(QRect(QPoint(i * w / 256, 0), QPoint((i + 1) * w / 256, h)), gradientStep(b, e, i, 255));
        break;
    case TGradientStyle::gsVertical:
        for (int i = 0; i < 256; ++i)
            p.fillRect(QRect(QPoint(0, i * h / 256), QPoint(w, (i + 1) * h / 256)), gradientStep(b, e, i, 255));
        break;
    case TGradientStyle::gsElliptic:
        // 51 ellipses, each drawn over the last, start a third of the size beyond every edge and
        // shrink to the centre: at w = 75, r reaches 125 * 50 / 100 = 62, so the last ellipse
        // spans x 37 to 38.
        for (int i = 0; i <= 50; ++i) {
            const int r = (w + w / 3 + w / 3) * i / 100;
            const int t = (h + h / 3 + h / 3) * i / 100;
            p.setBrush(gradientStep(b, e, i, 50));
            p.drawEllipse(QRect(QPoint(-w / 3 + r, -h / 3 + t), QPoint(w + w / 3 - r, h + h / 3 - t)));
        }
        break;
    case TGradientStyle::gsRectangle: {
        // Nested rectangles start 2 pixels past the right and bottom edges and shrink on every
        // side by half the size over 255 steps, meeting at the centre.
        double left = 0, top = 0, right = w + 2, bottom = h + 2;
        for (int i = 0; i < 256; ++i) {
            p.fillRect(QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom))), gradientStep(b, e, i, 255));
            top += (h / 2.0) / 255;
            bottom -= (h / 2.0) / 255;
            left += (w / 2.0) / 255;
            right -= (w / 2.0) / 255;
        }
        break;
    }
    case TGradientStyle::gsVertCenter: {
        const int half = h / 2;
        // A face under two pixels high has no bands and is filled with the begin colour. Otherwise
        // rows are painted from the top and bottom edges inwards, with begin at the edges and end
        // in the middle.
        if (half == 0) {
            p.fillRect(rect(), b);
            break;
        }
        for (int i = 0; i <= half; ++i) {
            const QColor c = gradientStep(b, e, i, half);
            p.fillRect(0, i, w, 1, c);
            p.fillRect(0, h - i - 1, w, 1, c);
        }
        break;
    }
    case TGradientStyle::gsHorizCenter: {
        const int half = w / 2;
        if (half == 0) {
            p.fillRect(rect(), b);
            break;
        }
        for (int i = 0; i <= half; ++i) {
            const QColor c = gradientStep(b, e, i, half);
            p.fillRect(i, 0, 1, h, c);
            p.fillRect(w - i - 1, 0, 1, h, c);
        }
        break;
    }
    }
}

void TGradBtn::paintCaption(QPainter &p) const
{
    // Shadow copies are drawn before the face so the face stays on top. Disabled text gets a
    // highlight down-right, plus a shadow up-left when heavy, under the disabled colour. Raised
    // puts the highlight up-left and a heavy shadow down-right; inset does the reverse.
    const int x = captionX();
    const int y = captionY();
    const QRect area(x, y, width(), fontMetrics().height());
    auto draw = [&](int dx, int dy, const QColor &c) {
        p.setPen(c);
        p.drawText(area.translated(dx, dy), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text());
    };
    const QColor face = palette().color(QPalette::ButtonText);
    if (!isEnabled()) {
        if (shade_ == TShadeType::stHeavy)
            draw(-1, -1, txtShadow_);
        draw(1, 1, txtHilite_);
        draw(0, 0, disabled_);
        return;
    }
    switch (textStyle_) {
    case TTextStyle::tsRaised:
        draw(-1, -1, txtHilite_);
        if (shade_ == TShadeType::stHeavy)
            draw(1, 1, txtShadow_);
        break;
    case TTextStyle::tsInset:
        if (shade_ == TShadeType::stHeavy)
            draw(-1, -1, txtShadow_);
        draw(1, 1, txtHilite_);
        break;
    case TTextStyle::tsNormal:
        break;
    }
    draw(0, 0, face);
}

void TGradBtn::paintInsetFrame(QPainter &p) const
{
    const int r = width() - 1;
    const int b = height() - 1;
    // Three rings from the outside in: grey over white, all black, then white over grey, which
    // reads as an engraved edge.
    auto ring = [&](int n, const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(n, n, r - n, n);
        p.drawLine(n, n, n, b - n);
        p.setPen(bottomRight);
        p.drawLine(r - n, n, r - n, b - n);
        p.drawLine(n, b - n, r - n, b - n);
    };
    ring(0, Qt::gray, Qt::white);
    ring(1, Qt::black, Qt::black);
    ring(2, Qt::white, Qt::gray);
}

void TGradBtn::paintEvent(QPaintEvent *)
{
    // The engraved rings and the glyph are drawn after this pixmap, straight onto the widget. The
    // rings therefore cover the outermost three pixels, including a 3-D frame of up to three
    // pixels.
    QPixmap face(size());
    {
        QPainter p(&face);
        const auto [b, e] = paintedColors();
        paintGradient(p, b, e);
        // Highlight and shadow change sides while the button is held, so the frame looks pressed
        // in.
        const QColor tl = isDown() ? btnShadow_ : btnHilite_;
        const QColor br = isDown() ? btnHilite_ : btnShadow_;
        for (int i = 0; i < frameSize_; ++i) {
            p.setPen(tl);
            p.drawLine(i, i, width() - 1 - i, i);
            p.drawLine(i, i, i, height() - 1 - i);
            p.setPen(br);
            p.drawLine(width() - 1 - i, i, width() - 1 - i, height() - 1 - i);
            p.drawLine(i, height() - 1 - i, width() - 1 - i, height() - 1 - i);
        }
        p.setFont(font());
        paintCaption(p);
        if (hasFocus() && showFocus_) {
            QStyleOptionFocusRect opt;
            opt.initFrom(this);
            opt.rect = QRect(QPoint(2, 2), QPoint(width() - 3, height() - 3));
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, face);
    if (frameStyle_ == TFrameStyle::fsInset)
        paintInsetFrame(p);
    const QPixmap glyph = currentGlyph();
    if (!glyph.isNull()) {
        const int d = isDown() ? 1 : 0;
        // The glyph sits 4 pixels from the left, centred by the picture's height, and shifts one
        // pixel along with the pressed caption.
        p.drawPixmap(4 + d, (height() - picture_.height()) / 2 + d, glyph);
    }
}

void TGradBtn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key clicks without the colour flash of a mouse press.
        swapHeld_ = true;
        click();
        swapHeld_ = false;
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TGradBtn::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // mouseOver_ changes only with hot tracking; the enter and leave signals are emitted either
    // way.
    if (hotTrack_ && !mouseOver_) {
        mouseOver_ = true;
        update();
    }
    emit OnMouseEnter();
}

void TGradBtn::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (hotTrack_ && mouseOver_) {
        mouseOver_ = false;
        update();
    }
    emit OnMouseLeave();
}

} // namespace vb
