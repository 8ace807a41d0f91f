/*
 * Draws a series as a ring. Data values are measured in degrees against MaxValue and sorted
 * ascending. Each sector runs clockwise from twelve o'clock, from the previous value's angle to
 * its own, and the inside of the ring is then erased to transparency. Clicks are matched by
 * comparing the colour of the pixel under the mouse with the series colour and the item colours.
 * The centre shows the selected value with its caption, and an optional legend stands to the
 * right. Every setter requests a repaint only on a real change.
 */
#include "ui/controls/qor_chartdonut.h"

#include "ui/controls/qor_chart.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vb {

namespace {

// A square with side 2 × radius, centred on the point: the box that ellipses and pies are drawn
// in.
QRect SquareAround(const QPoint& centre, int radius) {
  return QRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

void FillDisc(QPainter& painter, const QPoint& centre, int radius, const QColor& color) {
  if (radius <= 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(SquareAround(centre, radius));
}

// Makes the inside of the ring transparent again.
void CutDisc(QPainter& painter, const QPoint& centre, int radius) {
  if (radius <= 0) return;
  painter.save();
  // Clear mode sets the pixels to transparent whatever the brush colour, so the black passed below
  // has no effect.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  FillDisc(painter, centre, radius, Qt::black);
  painter.restore();
}

// Qt counts angles counter-clockwise from three o'clock in sixteenths of a degree.
void FillSlice(QPainter& painter, const QRect& square, int fromDegrees, int toDegrees,
               const QColor& color) {
  if (toDegrees <= fromDegrees) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // Angles here are clockwise from twelve o'clock; 90 − from turns them into Qt's start angle, and
  // a negative span draws clockwise. For example, 0 to 90 starts at twelve o'clock and ends at
  // three.
  painter.drawPie(square, (90 - fromDegrees) * 16, -(toDegrees - fromDegrees) * 16);
}

QFont SizedFont(QFont font, double size) {
  font.setPixelSize(std::max(1, qRound(size)));
  return font;
}

}  // namespace

// Without a series, both centre texts default to 20 px and black.
TqorCustomDonutProperties::TqorCustomDonutProperties(TqorChartSerie* serie)
    : TqorCustomSerieProperties(serie),
      donutValueText_(serie, serie ? serie->Font().pixelSize() : 20,
                      serie ? serie->Caption().Color() : QColor(Qt::black)),
      donutValueSubText_(serie, serie ? serie->Font().pixelSize() : 20,
                         serie ? serie->Caption().Color() : QColor(Qt::black)) {}

void TqorCustomDonutProperties::SetRemainderCaption(const QString& caption) {
  if (caption == remainderCaption_) return;
  remainderCaption_ = caption;
  Changed();
}

void TqorCustomDonutProperties::SetRemainderValueIndex(int index) {
  if (index == remainderValueIndex_) return;
  remainderValueIndex_ = index;
  Changed();
}

void TqorCustomDonutProperties::SetDonutStyle(TqorDonutStyle style) {
  if (style == donutStyle_) return;
  donutStyle_ = style;
  Changed();
}

void TqorCustomDonutProperties::SetMaxValue(double value) {
  if (value == maxValue_) return;
  maxValue_ = value;
  Changed();
}

void TqorCustomDonutProperties::SetRadius(unsigned radius) {
  if (radius == radius_) return;
  radius_ = radius;
  Changed();
}

void TqorCustomDonutProperties::SetDonutWidth(unsigned width) {
  if (width == donutWidth_) return;
  donutWidth_ = width;
  Changed();
}

void TqorCustomDonutProperties::SetCenterPoint(int x, int y) {
  if (x == centerPointX_ && y == centerPointY_) return;
  centerPointX_ = x;
  centerPointY_ = y;
  Changed();
}

QPoint TqorCustomDonutProperties::Center() const {
  const QPoint middle(imageSize_.width() / 2, imageSize_.height() / 2);
  // 0,0 means the middle of the image; otherwise each coordinate that is not positive falls back
  // to the middle on its own axis.
  if (centerPointX_ == 0 && centerPointY_ == 0) return middle;
  return QPoint(centerPointX_ > 0 ? centerPointX_ : middle.x(),
                centerPointY_ > 0 ? centerPointY_ : middle.y());
}

QRect TqorCustomDonutProperties::BoundingSquare() const {
  return SquareAround(Center(), static_cast<int>(radius_));
}

int TqorCustomDonutProperties::ValueDegrees(double value) const {
  // Both the limit and the clamped value are rounded. With a maximum of 100, 30 gives 108 degrees;
  // a value of 0 or less, or a maximum that rounds to 0 or less, gives 0.
  const double max = std::round(maxValue_);
  if (value <= 0 || max <= 0) return 0;
  const double v = std::round(std::min(maxValue_, value));
  return static_cast<int>(std::round(v * 360 / max));
}

double TqorCustomDonutProperties::ValueAngle(double value) const {
  // Subtracting 90 turns twelve o'clock into −π/2, which points up on screen, where y grows
  // downwards.
  return (ValueDegrees(value) - 90) * std::numbers::pi / 180;
}

double TqorCustomDonutProperties::ShownValue(int n) const {
  const TqorChartSerie* serie = Serie();
  // A valid index gives the item's value and any other index of 0 or more gives 0; −1 is the
  // remainder, and anything below −1 gives 0.
  if (n >= 0) return n < serie->DataCount() ? serie->DataValue(n) : 0;
  if (n != -1) return 0;
  if (remainderValueIndex_ >= 0 && remainderValueIndex_ < serie->DataCount())
    return maxValue_ - serie->DataValue(remainderValueIndex_);
  // Without a valid remainder index, the remainder is the maximum minus the largest value: 100 −
  // 70 = 30.
  return maxValue_ - serie->MaxDataValue();
}

std::vector<int> TqorCustomDonutProperties::SortedPositions() const {
  std::vector<int> order(static_cast<std::size_t>(Serie()->DataCount()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // stable_sort keeps equal values in their order of insertion.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return Serie()->DataValue(a) < Serie()->DataValue(b);
  });
  return order;
}

std::vector<TqorDonutSector> TqorCustomDonutProperties::Sectors(bool withRemainder) const {
  std::vector<int> order = SortedPositions();
  if (withRemainder) order.push_back(-1);
  std::vector<TqorDonutSector> sectors;
  double previous = 0;
  for (int index : order) {
    // The remainder reaches the maximum; data values are rounded and raised to 0 at least. With
    // values 30 and 70 and a maximum of 100, the sectors are 0–108, 108–252 and 252–360.
    const double value =
        index < 0 ? maxValue_ : std::max(0.0, std::round(Serie()->DataValue(index)));
    // Only the first sector can be a whole disc, and only if it already reaches the maximum.
    const bool full = previous == 0 && value >= maxValue_;
    sectors.push_back({index, full ? 0 : ValueDegrees(previous), full ? 360 : ValueDegrees(value),
                       full});
    previous = value;
  }
  return sectors;
}

bool TqorCustomDonutProperties::IsInBox(const QPoint& point) const {
  const QRect square = BoundingSquare();
  // The right and bottom limits are left + width and top + height, one pixel beyond QRect::right()
  // and bottom().
  return point.x() >= square.left() && point.x() <= square.left() + square.width() &&
         point.y() >= square.top() && point.y() <= square.top() + square.height();
}

bool TqorCustomDonutProperties::IsOnRing(const QPoint& point) const {
  if (!IsInBox(point)) return false;
  const int w = static_cast<int>(donutWidth_);
  const QRect square = BoundingSquare();
  // The hole is the box shrunk by the ring width on every side; the ring is tested as a square
  // band, not as a circle.
  const QRect inner = square.adjusted(w, w, -w, -w);
  const bool inInner = point.x() > inner.left() && point.x() < inner.left() + inner.width() &&
                       point.y() > inner.top() && point.y() < inner.top() + inner.height();
  return !inInner;
}

int TqorCustomDonutProperties::HitTest(const QPoint& point, const QColor& pixelColour) const {
  // −2 means no hit, −1 the series colour (the remainder or base), and otherwise the first item
  // whose colour resembles the pixel.
  if (!IsInBox(point)) return -2;
  if (IsSimilarColor(pixelColour, Serie()->Color())) return -1;
  for (int n = 0; n < Serie()->DataCount(); ++n) {
    if (IsSimilarColor(pixelColour, Serie()->DataColor(n))) return n;
  }
  return -2;
}

bool TqorCustomDonutProperties::Click(const QPoint& point, const QColor& pixelColour) {
  const int hit = HitTest(point, pixelColour);
  // A hit on the series colour selects −1, so the centre shows the remainder.
  if (hit < -1) return false;
  Serie()->SetSelectedDataIndex(hit);
  return true;
}

bool TqorCustomDonutProperties::MouseMove(const QPoint& point, const QColor&) {
  if (!IsInBox(point)) return false;
  const bool onRing = IsOnRing(point);
  // The hand cursor shows only over the ring's band.
  if (auto* chart = Serie()->GetChart())
    chart->setCursor(onRing ? Qt::PointingHandCursor : Qt::ArrowCursor);
  return onRing;
}

QColor TqorCustomDonutProperties::SectorColor(int index) const {
  return index < 0 ? Serie()->Color() : Serie()->DataColor(index);
}

void TqorCustomDonutProperties::DrawCenterTexts(QPainter& painter) const {
  const TqorChartSerie* serie = Serie();
  const QRect square = BoundingSquare();
  const int selected = serie->SelectedDataIndex();
  QString text;
  serie->FormatValue(false, text, ShownValue(selected));
  painter.setFont(SizedFont(serie->Font(), donutValueText_.Size()));
  painter.setPen(donutValueText_.Color());
  painter.drawText(square, Qt::AlignCenter, text);
  // An index below −1 shows only the value text, which ShownValue makes 0.
  if (selected < -1) return;
  const QString subText = selected == -1 ? remainderCaption_
                          : selected < serie->DataCount() ? serie->DataCaption(selected)
                                                          : QString();
  // The caption's area ends 4 px above the top of the value text: with a centre y of 100 and a
  // size of 20, that is at y 86.
  const int bottom = Center().y() - qRound(donutValueText_.Size() / 2) - 4;
  const QRect area(square.left(), square.top(), square.width(), bottom - square.top());
  painter.setFont(SizedFont(serie->Font(), donutValueSubText_.Size()));
  painter.setPen(donutValueSubText_.Color());
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, subText);
}

void TqorCustomDonutProperties::DrawLegend(QPainter& painter) const {
  const TqorChartSerie* serie = Serie();
  const TqorSimpleTextInfo& info = serie->LegendTextInfo();
  const QFont font = SizedFont(serie->Font(), info.Size());
  const QFontMetrics metrics(font);
  // With a size of 12, each colour box is 8 px and the lines are 14 px apart, starting at the
  // ring's top, 20 px right of its edge.
  const int box = std::max(1, qRound(info.Size() - 4));
  const int lineStep = qRound(info.Size() + 2);
  const int x = Center().x() + static_cast<int>(radius_) + 20;
  int y = Center().y() - static_cast<int>(radius_);
  auto line = [&](const QColor& color, const QString& caption, double value) {
    painter.fillRect(QRect(x, y + 5, box, box), color);
    QString text;
    serie->FormatValue(true, text, value);
    painter.setFont(font);
    painter.setPen(info.Color());
    painter.drawText(QPoint(x + box + 2, y + metrics.ascent()),
                     caption + QStringLiteral(" (") + text + QStringLiteral(")"));
    y += lineStep;
  };
  for (int n = 0; n < serie->DataCount(); ++n)
    line(serie->DataColor(n), serie->DataCaption(n), serie->DataValue(n));
  // The last legend line is the remainder, in the series colour.
  line(serie->Color(), remainderCaption_, ShownValue(-1));
}

void TqorDonutProperties::DrawSectors(QPainter& painter, const QRect& square,
                                      bool withRemainder) const {
  for (const auto& sector : Sectors(withRemainder)) {
    if (sector.FullDisc) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(SectorColor(sector.Index));
      painter.drawEllipse(square);
    } else {
      FillSlice(painter, square, sector.FromDegrees, sector.ToDegrees, SectorColor(sector.Index));
    }
  }
}

void TqorDonutProperties::Paint(QPainter& painter, QImage& image) {
  // Stores the current image size first, because Center, and everything positioned from it,
  // depends on it.
  SetImageSize(image.size());
  const QPoint centre = Center();
  const int radius = static_cast<int>(Radius());
  const int width = static_cast<int>(DonutWidth());
  const QRect square = BoundingSquare();
  const QColor base = Serie()->Color();
  switch (DonutStyle()) {
    case TqorDonutStyle::dsRegualar:
      DrawSectors(painter, square, true);
      CutDisc(painter, centre, radius - width);
      break;
    case TqorDonutStyle::dsThinBase:
      // The base disc is smaller by 30% of the ring width, so after the cut it forms a thinner
      // band under the data sectors.
      FillDisc(painter, centre, radius - qRound(0.3 * width), base);
      DrawSectors(painter, square, false);
      CutDisc(painter, centre, radius - width);
      break;
    case TqorDonutStyle::dsModern:
      FillDisc(painter, centre, radius, base);
      // The sectors sit 6 px inside the base, and the disc drawn next covers their inner 6 px,
      // leaving a base margin on both sides.
      DrawSectors(painter, square.adjusted(6, 6, -6, -6), false);
      FillDisc(painter, centre, radius - width + 6, base);
      CutDisc(painter, centre, radius - width);
      break;
    case TqorDonutStyle::dsMultiLevel: {
      // Each item gets its own concentric ring, the smallest value outermost. With a radius of
      // 100, a width of 20 and two items, the rings are 100–80 and 80–60, then a base ring from 60
      // to 50.
      int current = radius;
      for (int index : SortedPositions()) {
        const double value = std::max(0.0, std::round(Serie()->DataValue(index)));
        if (value >= MaxValue()) {
          FillDisc(painter, centre, current, SectorColor(index));
        } else {
          FillSlice(painter, SquareAround(centre, current), 0, ValueDegrees(value),
                    SectorColor(index));
        }
        CutDisc(painter, centre, current - width);
        current -= width;
      }
      FillDisc(painter, centre, current, base);
      CutDisc(painter, centre, current - width / 2);
      break;
    }
  }
  // The texts are drawn after the cuts, so they are not erased.
  DrawCenterTexts(painter);
  if (Serie()->ShowLegend()) DrawLegend(painter);
}

}  // namespace vb
