#pragma once

// The donut figure: each series is a ring whose sectors show values against a maximum. The
// geometry (centre, angles, the sectors in drawing order, what lies under a point) is plain
// arithmetic that tests check without painting.

#include "ui/controls/qor_charttypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace vb {

enum class TqorDonutStyle { dsRegualar, dsThinBase, dsModern, dsMultiLevel };

// One slice in drawing order. Degrees run clockwise from the top; index -1 is the remainder.
struct TqorDonutSector {
  int Index;
  int FromDegrees;
  int ToDegrees;
  bool FullDisc;  // the slice would close the ring: drawn as a whole disc
  bool operator==(const TqorDonutSector&) const = default;
};

class TqorCustomDonutProperties : public TqorCustomSerieProperties {
public:
  explicit TqorCustomDonutProperties(TqorChartSerie* serie);

  QString RemainderCaption() const { return remainderCaption_; }
  void SetRemainderCaption(const QString& caption);
  int RemainderValueIndex() const { return remainderValueIndex_; }
  void SetRemainderValueIndex(int index);
  TqorDonutStyle DonutStyle() const { return donutStyle_; }
  void SetDonutStyle(TqorDonutStyle style);
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value);
  unsigned Radius() const { return radius_; }
  void SetRadius(unsigned radius);
  unsigned DonutWidth() const { return donutWidth_; }
  void SetDonutWidth(unsigned width);
  int CenterPointX() const { return centerPointX_; }
  int CenterPointY() const { return centerPointY_; }
  void SetCenterPoint(int x, int y);
  TqorSimpleTextInfo& DonutValueText() { return donutValueText_; }
  TqorSimpleTextInfo& DonutValueSubText() { return donutValueSubText_; }

  // The size of the image the figure is painted on; the centre is worked out from it.
  void SetImageSize(const QSize& size) { imageSize_ = size; }
  QPoint Center() const;
  QRect BoundingSquare() const;
  // Degrees from the top, clockwise, of a value: min(MaxValue, v) * 360 / MaxValue, rounded.
  int ValueDegrees(double value) const;
  // The same in radians, measured from the positive x axis as the screen draws it.
  double ValueAngle(double value) const;
  // The value the centre shows for an item; -1 is what remains to the maximum.
  double ShownValue(int n) const;
  // The slices in the order they are drawn, each from the previous one's value to its own.
  std::vector<TqorDonutSector> Sectors(bool withRemainder) const;

  virtual bool IsOnRing(const QPoint& point) const;
  virtual bool IsInBox(const QPoint& point) const;
  // -2 outside the square or on nothing of ours, -1 the remainder, else the item's position.
  int HitTest(const QPoint& point, const QColor& pixelColour) const;

  bool Click(const QPoint& point, const QColor& pixelColour) override;
  bool MouseMove(const QPoint& point, const QColor& pixelColour) override;

protected:
  void DrawCenterTexts(QPainter& painter) const;
  void DrawLegend(QPainter& painter) const;
  QColor SectorColor(int index) const;
  std::vector<int> SortedPositions() const;

private:
  QString remainderCaption_;
  int remainderValueIndex_ = -1;
  TqorDonutStyle donutStyle_ = TqorDonutStyle::dsRegualar;
  double maxValue_ = 100;
  unsigned radius_ = 80;
  unsigned donutWidth_ = 10;
  int centerPointX_ = 0;
  int centerPointY_ = 0;
  TqorSimpleTextInfo donutValueText_;
  TqorSimpleTextInfo donutValueSubText_;
  QSize imageSize_{200, 200};
};

class TqorDonutProperties : public TqorCustomDonutProperties {
public:
  static constexpr const char* kClassName = "TqorDonutProperties";
  using TqorCustomDonutProperties::TqorCustomDonutProperties;

  QString ClassName() const override { return QString::fromLatin1(kClassName); }
  void Paint(QPainter& painter, QImage& image) override;

private:
  void DrawSectors(QPainter& painter, const QRect& square, bool withRemainder) const;
};

}  // namespace vb
