/*
 * Keeps a value between zero and a total and paints its share as an arc round the widget. The
 * setters clamp and repaint, and paintEvent turns the share, the direction and the rotation into
 * Qt's arc angles.
 */
#include "platform/ui/CircleChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <numbers>

namespace platform::ui {

CircleChart::CircleChart(QWidget* parent) : QWidget(parent) {
  // Clicks pass through to the widgets underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircleChart::setTotal(double total) {
  // Negative totals become 0, and a smaller total pulls the current value down, so current never
  // exceeds total.
  total_ = std::max(total, 0.0);
  current_ = std::min(current_, total_);
  update();
}

void CircleChart::setCurrent(double current) {
  current_ = std::clamp(current, 0.0, total_);
  update();
}

// A zero total gives 0 and is not divided by.
double CircleChart::fraction() const { return total_ > 0 ? current_ / total_ : 0.0; }

void CircleChart::setStrokeColor(const QColor& color) {
  strokeColor_ = color;
  update();
}

void CircleChart::setLineWidth(double width) {
  lineWidth_ = width;
  update();
}

void CircleChart::setClockwise(bool clockwise) {
  clockwise_ = clockwise;
  update();
}

void CircleChart::setRotation(double radians) {
  rotation_ = radians;
  update();
}

void CircleChart::paintEvent(QPaintEvent*) {
  if (fraction() <= 0.0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(strokeColor_, lineWidth_, Qt::SolidLine, Qt::FlatCap));
  const double inset = lineWidth_ / 2.0;
  // The inset of half a line keeps the whole stroke inside the widget.
  const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt counts angles anticlockwise from three o'clock in 1/16 degrees.
  const double startDegrees = 90.0 - rotation_ * 180.0 / std::numbers::pi;
  // Fraction 0.25, clockwise, rotation 0: the arc starts at 90 degrees (the top) and spans -90,
  // passed as 1440 and -1440.
  const double spanDegrees = 360.0 * fraction() * (clockwise_ ? -1.0 : 1.0);
  painter.drawArc(ring, static_cast<int>(startDegrees * 16), static_cast<int>(spanDegrees * 16));
}

}  // namespace platform::ui
