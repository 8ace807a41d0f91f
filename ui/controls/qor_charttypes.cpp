/*
 * Implements the text-setting setters, the base figure's defaults, the colour comparison used for
 * hit testing, and the name register. Every setter returns early on an unchanged value, so only a
 * real change reaches the series' Changed and repaints. The register stores each factory under the
 * lower-case name together with the spelling it was given.
 */
#include "ui/controls/qor_charttypes.h"

#include "ui/controls/qor_chart.h"

#include <cstdlib>

namespace vb {

bool IsSimilarColor(const QColor& pixel, const QColor& color) {
  // Bounds are inclusive: a channel 10 off still matches, 11 off does not; alpha must be at least
  // 128 of 255.
  return pixel.alpha() >= 128 && std::abs(pixel.red() - color.red()) <= 10 &&
         std::abs(pixel.green() - color.green()) <= 10 &&
         std::abs(pixel.blue() - color.blue()) <= 10;
}

void TqorCustomextInfo::Changed() {
  // Text settings made without a series change without notifying anyone.
  if (serie_) serie_->Changed();
}

void TqorSimpleTextInfo::SetSize(double size) {
  if (size == size_) return;
  size_ = size;
  Changed();
}

void TqorSimpleTextInfo::SetColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TqorTextInfo::SetPosition(int x, int y) {
  if (x == positionX_ && y == positionY_) return;
  positionX_ = x;
  positionY_ = y;
  Changed();
}

void TqorChartLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  Changed();
}

void TqorChartLabel::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void TqorCustomSerieProperties::Paint(QPainter&, QImage&) {}
bool TqorCustomSerieProperties::Click(const QPoint&, const QColor&) { return false; }
bool TqorCustomSerieProperties::MouseMove(const QPoint&, const QColor&) { return false; }

void TqorCustomSerieProperties::Changed() {
  if (serie_) serie_->Changed();
}

void TqorSeriePropertiesRegister::Register(const QString& className, Factory factory) {
  // Registering a name again, in any letter case, replaces both the factory and the stored
  // spelling.
  classes_[className.toLower()] = {className, std::move(factory)};
}

TqorSeriePropertiesRegister::Factory TqorSeriePropertiesRegister::Find(
    const QString& className) const {
  auto it = classes_.find(className.toLower());
  // An empty Factory comes back for unknown names; calling it throws std::bad_function_call, so
  // callers must test it first.
  return it == classes_.end() ? Factory() : it->second.second;
}

QString TqorSeriePropertiesRegister::CanonicalName(const QString& className) const {
  auto it = classes_.find(className.toLower());
  return it == classes_.end() ? QString() : it->second.first;
}

}  // namespace vb
