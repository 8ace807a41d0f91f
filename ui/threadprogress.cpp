/*
 * Puts a busy overlay on one widget. Activating lays a child label over the widget, holding a
 * darkened grab of it, with a marquee bar centred on that label. Deactivating or destroying
 * deletes the label, and the bar goes with it as its child. Both are held in QPointer, so if
 * either is deleted elsewhere it reads as null here.
 */
#include "ui/threadprogress.h"

#include <QApplication>
#include <QLabel>

namespace vb {

TMarqueeProgressBar::TMarqueeProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

void TMarqueeProgressBar::setActive(bool on)
{
    active_ = on;
    // A range of 0..0 is Qt's running "busy" bar.
    if (on)
        setRange(0, 0);
    else
        setRange(0, 100);
}

QImage darkened(const QImage &image, int alpha)
{
    // RGB888 has three bytes per pixel, so the first width*3 bytes of each line are the pixels.
    // For example, alpha 204 turns a byte of 200 into (200*204+127)/255 = 160.
    QImage out = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < out.width() * 3; ++x)
            line[x] = uchar((line[x] * alpha + 127) / 255);
    }
    return out;
}

TThreadProgress::TThreadProgress(QObject *parent) : QObject(parent) {}

TThreadProgress::~TThreadProgress()
{
    remove(true);
}

void TThreadProgress::SetActivated(bool on)
{
    // Without a faded widget nothing is built and Activated() stays false.
    if (on == activated_ || !faded_)
        return;
    activated_ = on;
    if (on)
        build();
    else
        remove(false);
}

void TThreadProgress::build()
{
    const QImage snapshot = faded_->grab(faded_->rect()).toImage();
    auto *panel = new QLabel(faded_);
    panel->setObjectName(QStringLiteral("pn_THREADPROGRESS"));
    panel->setGeometry(faded_->rect());
    panel->setPixmap(QPixmap::fromImage(darkened(snapshot, alpha_)));
    panel->setScaledContents(true);
    auto *bar = new TMarqueeProgressBar(panel);
    bar->setObjectName(QStringLiteral("pb_MARQUEE"));
    bar->setFixedWidth(width_);
    // The bar is centred on the panel; for example, an 800-wide panel and width_ 200 put the bar
    // at x = 300.
    bar->move((panel->width() - width_) / 2, (panel->height() - bar->sizeHint().height()) / 2);
    bar->setActive(true);
    panel->show();
    panel->raise();
    panel_ = panel;
    bar_ = bar;
    // Runs pending events so the panel can paint before the caller's work goes on.
    QApplication::processEvents();
}

void TThreadProgress::remove(bool destroying)
{
    if (bar_ && !destroying)
        bar_->setActive(false);
    delete panel_.data();
}

} // namespace vb
