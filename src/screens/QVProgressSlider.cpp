/*
 * Draws a horizontal progress bar. A fraction in [0, 1] is stored as an integer slider value out
 * of one million. It is painted as a played part over a full track, with an optional thumb centred
 * on the boundary. Pressing or dragging with the left button sets it.
 */
#include "screens/QVProgressSlider.h"

#include "screens/QVStyle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kResolution = 1'000'000;
}

QVProgressSlider::QVProgressSlider(QWidget* parent)
    : QAbstractSlider(parent), minimumTrackColor_(QVStyle::kAccentColor), maximumTrackColor_(Qt::lightGray) {
  setOrientation(Qt::Horizontal);
  setRange(0, kResolution);
}

double QVProgressSlider::fraction() const { return static_cast<double>(value()) / kResolution; }

void QVProgressSlider::setFraction(double fraction) {
  if (!std::isfinite(fraction)) fraction = 0;
  // NaN and infinities become 0, and other values are clamped: 0.25 gives 250000, and 1.5 gives
  // 1000000.
  setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kResolution)));
}

void QVProgressSlider::setThumbImage(const QPixmap& image) {
  thumb_ = image;
  update();
}

void QVProgressSlider::setMinimumTrackTintColor(const QColor& color) {
  minimumTrackColor_ = color;
  update();
}

void QVProgressSlider::setMaximumTrackTintColor(const QColor& color) {
  maximumTrackColor_ = color;
  update();
}

QRect QVProgressSlider::trackRect(const QRect& bounds) const {
  return QRect(bounds.x(), bounds.y(), bounds.width(), height());
}

void QVProgressSlider::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect track = trackRect(rect());
  // A 200-wide track at fraction 0.25 plays 50 points.
  const int played = static_cast<int>(std::lround(track.width() * fraction()));
  painter.fillRect(track, maximumTrackColor_);
  painter.fillRect(QRect(track.x(), track.y(), played, track.height()), minimumTrackColor_);
  if (!thumb_.isNull()) {
    // A 20-wide thumb there sits at x 40; the clamp keeps x between the track's left edge and 180,
    // so the thumb never leaves the track.
    const int x =
        std::clamp(track.x() + played - thumb_.width() / 2, track.x(), track.right() + 1 - thumb_.width());
    painter.drawPixmap(x, (height() - thumb_.height()) / 2, thumb_);
  }
}

void QVProgressSlider::moveTo(int x) {
  const QRect track = trackRect(rect());
  // A zero-width widget would otherwise divide by zero.
  if (track.width() <= 0) return;
  setFraction(static_cast<double>(x - track.x()) / track.width());
}

void QVProgressSlider::mousePressEvent(QMouseEvent* event) {
  // Other buttons keep the base slider's behaviour.
  if (event->button() != Qt::LeftButton) return QAbstractSlider::mousePressEvent(event);
  setSliderDown(true);
  moveTo(event->position().toPoint().x());
  event->accept();
}

void QVProgressSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) return QAbstractSlider::mouseMoveEvent(event);
  moveTo(event->position().toPoint().x());
  event->accept();
}

void QVProgressSlider::mouseReleaseEvent(QMouseEvent* event) {
  // The final position is taken before the slider is released.
  if (!isSliderDown() || event->button() != Qt::LeftButton) return QAbstractSlider::mouseReleaseEvent(event);
  moveTo(event->position().toPoint().x());
  setSliderDown(false);
  event->accept();
}
