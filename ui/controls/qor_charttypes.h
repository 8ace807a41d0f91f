#pragma once

// The parts of the chart control that hold data and settings: data items, text settings, the
// base of a series' figure (its "properties") and the register that creates figures by name.

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QPainter;
class QImage;

namespace vb {

class TqorChartSerie;

struct TqorSerieData {
  QString Caption;
  QColor Color;
  double Value = 0;
};

// Two colours are taken for the same when the pixel is mostly opaque and each channel is close:
// anti-aliased edges and blending must not make a click miss its sector.
bool IsSimilarColor(const QColor& pixel, const QColor& color);

// Text settings bound to their series: a change repaints the chart.
class TqorCustomextInfo {
public:
  explicit TqorCustomextInfo(TqorChartSerie* serie) : serie_(serie) {}
  virtual ~TqorCustomextInfo() = default;

protected:
  void Changed();

private:
  TqorChartSerie* serie_;
};

class TqorSimpleTextInfo : public TqorCustomextInfo {
public:
  TqorSimpleTextInfo(TqorChartSerie* serie, double size, const QColor& color)
      : TqorCustomextInfo(serie), size_(size), color_(color) {}
  double Size() const { return size_; }
  void SetSize(double size);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

private:
  double size_;
  QColor color_;
};

class TqorTextInfo : public TqorSimpleTextInfo {
public:
  using TqorSimpleTextInfo::TqorSimpleTextInfo;
  int PositionX() const { return positionX_; }
  int PositionY() const { return positionY_; }
  void SetPosition(int x, int y);

private:
  int positionX_ = 0;
  int positionY_ = 0;
};

class TqorChartLabel : public TqorTextInfo {
public:
  using TqorTextInfo::TqorTextInfo;
  QString Text() const { return text_; }
  void SetText(const QString& text);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

private:
  QString text_;
  bool visible_ = false;
};

// The figure a series is drawn as. The base draws nothing and handles no mouse event.
class TqorCustomSerieProperties {
public:
  explicit TqorCustomSerieProperties(TqorChartSerie* serie) : serie_(serie) {}
  virtual ~TqorCustomSerieProperties() = default;

  virtual QString ClassName() const = 0;
  virtual void Paint(QPainter& painter, QImage& image);
  virtual bool Click(const QPoint& point, const QColor& pixelColour);
  virtual bool MouseMove(const QPoint& point, const QColor& pixelColour);

  TqorChartSerie* Serie() const { return serie_; }

protected:
  void Changed();

private:
  TqorChartSerie* serie_;
};

class TqorSeriePropertiesRegister {
public:
  using Factory = std::function<std::unique_ptr<TqorCustomSerieProperties>(TqorChartSerie*)>;

  void Register(const QString& className, Factory factory);
  // The factory registered under the name, letter case ignored; empty when none is.
  Factory Find(const QString& className) const;
  // The registered spelling of the name, or empty.
  QString CanonicalName(const QString& className) const;

private:
  std::map<QString, std::pair<QString, Factory>> classes_;  // keyed by the lower-case name
};

// The process's one register; the figures of this library are in it from the first use.
TqorSeriePropertiesRegister& GetSeriePropertiesRegister();

}  // namespace vb
