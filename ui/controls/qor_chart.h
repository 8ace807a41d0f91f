#pragma once

// The chart control: series drawn, anti-aliased, on an image of the control's size and shown on
// the control. The series and their figures need no widget, so a test can paint a chart into an
// image of its own.

#include "ui/controls/qor_charttypes.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vb {

class TqorCustomChart;

class TqorCustomChartSerie {
public:
  explicit TqorCustomChartSerie(TqorCustomChart* chart) : chart_(chart) {}
  virtual ~TqorCustomChartSerie() = default;

  virtual TqorCustomChart* GetChart() const { return chart_; }
  // Asks the chart to repaint.
  virtual void Changed();
  // The value as text: the general number format, then what OnFormatValue makes of it.
  virtual void FormatValue(bool legend, QString& text, double value) const;

  int AddData(const QString& caption, const QColor& color, double value);
  void ClearData();
  int DataCount() const { return static_cast<int>(data_.size()); }
  QString DataCaption(int n) const { return data_.at(n).Caption; }
  QColor DataColor(int n) const { return data_.at(n).Color; }
  double DataValue(int n) const { return data_.at(n).Value; }
  void SetDataColor(int n, const QColor& color);
  void SetDataValue(int n, double value);
  // The largest value, but not below 0.
  double MaxDataValue() const;

  // (Sender, Value, Legend, var Text)
  std::function<void(const TqorCustomChartSerie&, double, bool, QString&)> OnFormatValue;

private:
  TqorCustomChart* chart_;
  std::vector<TqorSerieData> data_;
};

class TqorChartSerie : public TqorCustomChartSerie {
public:
  static const QColor kDefaultColor;

  explicit TqorChartSerie(TqorCustomChart* chart);
  ~TqorChartSerie() override;

  QString PropertiesClassName() const;
  // Creates the figure registered under the name (letter case ignored); an unknown name leaves
  // the series without one.
  void SetPropertiesClassName(const QString& name);
  TqorCustomSerieProperties* Properties() const { return properties_.get(); }

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  QFont Font() const { return font_; }
  void SetFont(const QFont& font);
  int SelectedDataIndex() const { return selectedDataIndex_; }
  void SetSelectedDataIndex(int index);
  bool ShowLegend() const { return showLegend_; }
  void SetShowLegend(bool show);
  TqorSimpleTextInfo& LegendTextInfo() { return legendTextInfo_; }
  const TqorSimpleTextInfo& LegendTextInfo() const { return legendTextInfo_; }
  TqorChartLabel& Caption() { return caption_; }
  const TqorChartLabel& Caption() const { return caption_; }

  // Draws the caption and the figure onto an image the chart has cleared.
  void Paint(QPainter& painter, QImage& image);

  std::function<void(TqorChartSerie&)> OnChangeSelectedDataIndex;

private:
  std::unique_ptr<TqorCustomSerieProperties> properties_;
  QColor color_ = kDefaultColor;
  bool visible_ = false;
  QFont font_;
  int selectedDataIndex_ = -1;
  bool showLegend_ = false;
  TqorSimpleTextInfo legendTextInfo_;
  TqorChartLabel caption_;
};

class TqorCustomChart : public QWidget {
  Q_OBJECT
public:
  explicit TqorCustomChart(QWidget* parent = nullptr);

  virtual QImage GetImage() const = 0;
  virtual void ChartChanged();
};

class TqorChart : public TqorCustomChart {
  Q_OBJECT
public:
  explicit TqorChart(QWidget* parent = nullptr);

  TqorChartSerie& AddSerie();
  int SerieCount() const { return static_cast<int>(series_.size()); }
  TqorChartSerie& Serie(int n) { return *series_.at(n); }

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return updateCount_ > 0; }

  // Clears the image and paints every visible series on it; nothing while updating.
  void Render();
  // How many times the image was painted: a bulk change inside BeginUpdate/EndUpdate paints once.
  int RenderCount() const { return renderCount_; }

  QImage GetImage() const override { return image_; }
  void ChartChanged() override;

  // The mouse hands the pixel under it to the series' figures; public so tests can click.
  bool HandleClick(const QPoint& point);
  bool HandleMouseMove(const QPoint& point);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  QColor PixelAt(const QPoint& point) const;

  std::vector<std::unique_ptr<TqorChartSerie>> series_;
  QColor color_;
  int updateCount_ = 0;
  int renderCount_ = 0;
  bool dirty_ = true;
  QImage image_;
};

}  // namespace vb
