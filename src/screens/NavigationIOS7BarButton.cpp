/*
 * Draws a flat navigation-bar button of fixed size holding an image, a title or both, and reports
 * how far toward its screen edge it should sit. The bar builders create it, set its images or
 * title, and hand edgeShift to the navigation item; paintEvent then lays the content out itself
 * instead of using QPushButton's own look.
 */
#include "screens/NavigationIOS7BarButton.h"

#include "screens/QVStyle.h"

#include <QPainter>

namespace {
constexpr int kEdgeShift = 22;
constexpr int kMixedEdgeShift = 11;
constexpr int kNavigationButtonTitlePointSize = 14;
}  // namespace

NavigationIOS7BarButton::NavigationIOS7BarButton(const QRect& frame, bool isLeftButton, bool isMix,
                                                 QWidget* parent)
    : QPushButton(parent), isLeftButton_(isLeftButton), isMix_(isMix) {
  setGeometry(frame);
  // Fixed to the frame's size so the bar's layout cannot stretch or shrink it.
  setFixedSize(frame.size());
  setFlat(true);
  setFont(QVStyle::font(kNavigationButtonTitlePointSize));
  setCursor(Qt::PointingHandCursor);
}

int NavigationIOS7BarButton::edgeShift() const { return isMix_ ? kMixedEdgeShift : kEdgeShift; }

QMargins NavigationIOS7BarButton::alignmentRectInsets() const {
  // The shift goes into the left margin of a left button and the right margin of a right one, e.g.
  // 22 on the left for a plain left button.
  return isLeftButton_ ? QMargins(edgeShift(), 0, 0, 0) : QMargins(0, 0, edgeShift(), 0);
}

void NavigationIOS7BarButton::setImages(const QPixmap& normal, const QPixmap& highlighted) {
  normalImage_ = normal;
  highlightedImage_ = highlighted;
  update();
}

void NavigationIOS7BarButton::setTitle(const QString& title, const QColor& color) {
  titleColor_ = color;
  setText(title);
}

void NavigationIOS7BarButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // While pressed it falls back to the normal image when no highlighted image was given.
  const bool highlighted = isDown() && !highlightedImage_.isNull();
  const QPixmap& image = highlighted ? highlightedImage_ : normalImage_;
  // Image and title share the button, centred side by side as on the phone.
  const int imageWidth = image.isNull() ? 0 : image.width();
  const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
  // Example: a 66-wide button with a 22-wide image and 30-wide text starts at (66 - 52) / 2 = 7,
  // so the text begins at 29.
  int x = (width() - imageWidth - textWidth) / 2;
  if (!image.isNull()) {
    painter.drawPixmap(x, (height() - image.height()) / 2, image);
    x += imageWidth;
  }
  if (!text().isEmpty()) {
    QColor color = titleColor_.isValid() ? titleColor_ : QColor(Qt::white);
    // A pressed title is drawn at half opacity.
    if (isDown()) color.setAlphaF(0.5);
    painter.setPen(color);
    painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignCenter, text());
  }
}
