/*
 * Paints a thin line in the given color and lets mouse events pass through to the widgets beneath.
 */
#include "platform/ui/HairlineView.h"

#include <QPainter>

namespace platform::ui {

HairlineView::HairlineView(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HairlineView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A square frame counts as wider, so it gets the top line.
  const bool across = width() >= height();
  // Antialiasing lets the half-unit rectangle paint partial coverage.
  painter.fillRect(across ? QRectF(0, 0, width(), kThickness) : QRectF(0, 0, kThickness, height()), color_);
}

}  // namespace platform::ui
