/*
 * Draws the tab title itself in the selected or normal colour. It keeps a triangle image, visible
 * only while selected, centred on the bottom edge. Each colour or selection change asks for a
 * repaint.
 */
#include "screens/QVTabButton.h"

#include "screens/QVImages.h"
#include "screens/QVStyle.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int kTabTitlePointSize = 16;
// The triangle image is scaled into this size, and resizeEvent uses it to centre the triangle on
// the bottom edge.
constexpr QSize kTriangleSize(10, 7);
}  // namespace

QVTabButton::QVTabButton(const QRect& frame, QWidget* parent)
    : QAbstractButton(parent), textColor_(Qt::lightGray), selectedTextColor_(QVStyle::kAccentColor) {
  setGeometry(frame);
  setFont(QVStyle::font(kTabTitlePointSize));
  triangle_ = new QLabel(this);
  triangle_->setObjectName(QStringLiteral("tabTriangle"));
  triangle_->setScaledContents(true);
  triangle_->setPixmap(QVImages::named(QStringLiteral("global_tab_icon_triangle")));
  triangle_->resize(kTriangleSize);
  triangle_->hide();
}

void QVTabButton::setTextColor(const QColor& color) {
  textColor_ = color;
  update();
}

void QVTabButton::setSelectedTextColor(const QColor& color) {
  selectedTextColor_ = color;
  update();
}

void QVTabButton::setTitle(const QString& title) {
  setText(title);
  // Callers that must keep the selection, such as QVTabView::setTitle, set it again afterwards.
  setSelected(false);
}

void QVTabButton::setSelected(bool selected) {
  selected_ = selected;
  triangle_->setVisible(selected);
  update();
}

void QVTabButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // For example, an 80×44 button puts the 10×7 triangle at (35, 37).
  triangle_->move((width() - kTriangleSize.width()) / 2, height() - kTriangleSize.height());
}

void QVTabButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(selected_ ? selectedTextColor_ : textColor_);
  // Only the text is painted; QAbstractButton draws no look of its own, so the button's frame and
  // background colours play no part.
  painter.drawText(rect(), Qt::AlignCenter, text());
}
