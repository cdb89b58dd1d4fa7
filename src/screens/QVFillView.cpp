/*
 * Paints its whole rectangle in one colour with no outline, rounded when a radius is given.
 */
#include "screens/QVFillView.h"

#include <QPainter>

QVFillView::QVFillView(const QColor& color, double cornerRadius, QWidget* parent)
    : QWidget(parent), color_(color), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void QVFillView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Antialiasing only helps on curves; a radius of 0 draws a plain rectangle.
  painter.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}
