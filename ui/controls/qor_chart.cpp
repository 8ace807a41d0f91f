/*
 * Chart series hold caption/colour/value items and report every real change through Changed to
 * their chart. TqorChart marks itself dirty and asks Qt for a repaint unless it is inside
 * BeginUpdate/EndUpdate. On paint it renders each visible series into an image the size of the
 * control, then draws that image over the background colour. Mouse events read the image pixel
 * under the pointer and offer it to each visible series' figure in turn. A figure is made by name
 * from a register filled once, on first use.
 */
#include "ui/controls/qor_chart.h"

#include "ui/controls/qor_chartdonut.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace vb {

namespace {

QFont DefaultSerieFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(20);
  return font;
}

}  // namespace

// --- series ---

void TqorCustomChartSerie::Changed() {
  // A series with no chart changes silently.
  if (chart_) chart_->ChartChanged();
}

void TqorCustomChartSerie::FormatValue(bool legend, QString& text, double value) const {
  // The number gets up to 15 significant digits with a decimal comma, for example 2.5 becomes
  // "2,5"; the hook may then replace the text.
  text = QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
  if (OnFormatValue) OnFormatValue(*this, value, legend, text);
}

int TqorCustomChartSerie::AddData(const QString& caption, const QColor& color, double value) {
  data_.push_back({caption, color, value});
  Changed();
  // Returns the new item's index, which is always the last one.
  return DataCount() - 1;
}

void TqorCustomChartSerie::ClearData() {
  // Clearing an already empty series requests no repaint.
  if (data_.empty()) return;
  data_.clear();
  Changed();
}

void TqorCustomChartSerie::SetDataColor(int n, const QColor& color) {
  // at() rejects a bad index with std::out_of_range before anything is changed.
  if (data_.at(n).Color == color) return;
  data_[n].Color = color;
  Changed();
}

void TqorCustomChartSerie::SetDataValue(int n, double value) {
  if (data_.at(n).Value == value) return;
  data_[n].Value = value;
  Changed();
}

double TqorCustomChartSerie::MaxDataValue() const {
  // Starting from 0 makes an empty or all-negative series give 0.
  double result = 0;
  for (const auto& item : data_) result = std::max(result, item.Value);
  return result;
}

const QColor TqorChartSerie::kDefaultColor(0x2B, 0x57, 0x9A);

TqorChartSerie::TqorChartSerie(TqorCustomChart* chart)
    : TqorCustomChartSerie(chart),
      font_(DefaultSerieFont()),
      legendTextInfo_(this, 12, Qt::black),
      caption_(this, 20, Qt::black) {}

TqorChartSerie::~TqorChartSerie() = default;

QString TqorChartSerie::PropertiesClassName() const {
  return properties_ ? properties_->ClassName() : QString();
}

void TqorChartSerie::SetPropertiesClassName(const QString& name) {
  auto& classes = GetSeriePropertiesRegister();
  const QString wanted = classes.CanonicalName(name);
  // The same figure asked for again is kept as it is, and an unknown name on a series without a
  // figure changes nothing.
  if (!wanted.isEmpty() && wanted == PropertiesClassName()) return;
  if (wanted.isEmpty() && !properties_) return;
  properties_.reset();
  // The old figure is destroyed first, so an unknown name leaves the series without any figure.
  if (auto factory = classes.Find(name)) properties_ = factory(this);
  Changed();
}

void TqorChartSerie::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TqorChartSerie::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void TqorChartSerie::SetFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  Changed();
}

void TqorChartSerie::SetSelectedDataIndex(int index) {
  if (index == selectedDataIndex_) return;
  selectedDataIndex_ = index;
  Changed();
  // The callback runs only on a real change, after the repaint has been requested.
  if (OnChangeSelectedDataIndex) OnChangeSelectedDataIndex(*this);
}

void TqorChartSerie::SetShowLegend(bool show) {
  if (show == showLegend_) return;
  showLegend_ = show;
  Changed();
}

void TqorChartSerie::Paint(QPainter& painter, QImage& image) {
  if (caption_.Visible()) {
    QFont font = font_;
    // The caption size is rounded, with 1 px as the smallest.
    font.setPixelSize(std::max(1, qRound(caption_.Size())));
    painter.setFont(font);
    painter.setPen(caption_.Color());
    const QFontMetrics metrics(font);
    // PositionY is the caption's top edge; adding the ascent gives the baseline that drawText
    // expects.
    painter.drawText(QPoint(caption_.PositionX(), caption_.PositionY() + metrics.ascent()),
                     caption_.Text());
  }
  if (properties_) properties_->Paint(painter, image);
}

TqorSeriePropertiesRegister& GetSeriePropertiesRegister() {
  // The register is built once, on the first call, with the donut figure already in it, and is
  // never freed.
  static TqorSeriePropertiesRegister* classes = [] {
    auto* made = new TqorSeriePropertiesRegister;
    made->Register(QString::fromLatin1(TqorDonutProperties::kClassName), [](TqorChartSerie* serie) {
      return std::make_unique<TqorDonutProperties>(serie);
    });
    return made;
  }();
  return *classes;
}

// --- chart ---

TqorCustomChart::TqorCustomChart(QWidget* parent) : QWidget(parent) {}

void TqorCustomChart::ChartChanged() { update(); }

TqorChart::TqorChart(QWidget* parent)
    : TqorCustomChart(parent),
      color_(palette().color(QPalette::Window)),
      image_(200, 200, QImage::Format_ARGB32_Premultiplied) {
  resize(200, 200);
  image_.fill(Qt::transparent);
  // Tracking delivers mouseMoveEvent without a button pressed, so figures can change the cursor.
  setMouseTracking(true);
}

TqorChartSerie& TqorChart::AddSerie() {
  // The chart owns each series; the returned reference stays valid when the vector grows, because
  // only the pointers move.
  series_.push_back(std::make_unique<TqorChartSerie>(this));
  ChartChanged();
  return *series_.back();
}

void TqorChart::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  ChartChanged();
}

void TqorChart::BeginUpdate() { ++updateCount_; }

void TqorChart::EndUpdate() {
  // An unmatched EndUpdate cannot push the count below zero, and reaching zero always requests one
  // repaint.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0) ChartChanged();
}

void TqorChart::ChartChanged() {
  dirty_ = true;
  if (!IsUpdating()) update();
}

void TqorChart::Render() {
  if (IsUpdating()) return;
  // A control not yet shown has not had its resize event: take its size here.
  if (image_.size() != size().expandedTo(QSize(1, 1)))
    image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (auto& serie : series_) {
    if (!serie->Visible()) continue;
    // save/restore stops one series' pen, brush or composition mode from affecting the next.
    painter.save();
    serie->Paint(painter, image_);
    painter.restore();
  }
  dirty_ = false;
  ++renderCount_;
}

void TqorChart::paintEvent(QPaintEvent*) {
  // While updating, nothing is drawn, not even the background.
  if (IsUpdating()) return;
  if (dirty_) Render();
  QPainter painter(this);
  // Transparent parts of the image show the chart's colour.
  painter.fillRect(rect(), color_);
  painter.drawImage(0, 0, image_);
}

void TqorChart::resizeEvent(QResizeEvent* event) {
  TqorCustomChart::resizeEvent(event);
  ChartChanged();
}

QColor TqorChart::PixelAt(const QPoint& point) const {
  // Points outside the image count as transparent.
  return image_.valid(point) ? image_.pixelColor(point) : QColor(Qt::transparent);
}

bool TqorChart::HandleClick(const QPoint& point) {
  const QColor pixel = PixelAt(point);
  for (auto& serie : series_) {
    // Series are asked in the order they were added; the first figure that claims the point ends
    // the loop.
    if (serie->Visible() && serie->Properties() && serie->Properties()->Click(point, pixel))
      return true;
  }
  return false;
}

bool TqorChart::HandleMouseMove(const QPoint& point) {
  const QColor pixel = PixelAt(point);
  for (auto& serie : series_) {
    if (serie->Visible() && serie->Properties() && serie->Properties()->MouseMove(point, pixel))
      return true;
  }
  return false;
}

void TqorChart::mousePressEvent(QMouseEvent* event) {
  HandleClick(event->position().toPoint());
}

void TqorChart::mouseMoveEvent(QMouseEvent* event) {
  HandleMouseMove(event->position().toPoint());
}

}  // namespace vb
