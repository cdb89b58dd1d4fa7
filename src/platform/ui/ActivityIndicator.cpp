/*
 * Draws a spinner of twelve spokes around the widget's centre. A timer advances a step index every
 * 80 ms and repaints, and the paint shades each spoke by how far it is from that step, so the
 * brightest spoke seems to travel round. startAnimating and stopAnimating start or stop the timer
 * and show or hide the widget together.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMilliseconds = 80;
}  // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName("activityIndicator");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(kStepMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Wraps the step back into 0..11, so the shading below always gets a valid offset.
    step_ = (step_ + 1) % kSpokes;
    update();
  });
  // Hidden from the start; it only appears once startAnimating runs.
  hide();
}

void ActivityIndicator::startAnimating() {
  timer_.start();
  show();
}

void ActivityIndicator::stopAnimating() {
  timer_.stop();
  hide();
}

void ActivityIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  // Half the shorter side, so the wheel fits in a widget that is not square.
  const double radius = std::min(width(), height()) / 2.0;
  const double spokeWidth = std::max(1.0, radius / 4.0);
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    QColor shade = color_;
    // The added kSpokes keeps the % operand non-negative. With step_ at 3, spoke 3 gets offset 0
    // and alpha 0.2, while spoke 2 gets offset 11 and alpha 1.0.
    shade.setAlphaF(0.2 + 0.8 * ((spoke - step_ + kSpokes) % kSpokes) / (kSpokes - 1.0));
    painter.setPen(QPen(shade, spokeWidth, Qt::SolidLine, Qt::RoundCap));
    // Each spoke ends half a pen width short of the radius, so its round cap stays inside the
    // widget.
    painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + spokeWidth / 2));
    painter.rotate(360.0 / kSpokes);
  }
}

}  // namespace platform::ui
