/*
 * Draws a centred row of dots and keeps the current page clamped to the page count. A new control
 * copies the shared default colours when it is constructed, so changing the defaults affects only
 * controls made afterwards.
 */
#include "platform/ui/PageControl.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

namespace {
constexpr double kDotDiameter = 7;
constexpr double kDotPitch = 16;
constexpr int kHeight = 20;

PageControl::Colors& sharedColors() {
  static PageControl::Colors colors;
  return colors;
}
}  // namespace

void PageControl::setDefaultColors(const Colors& colors) { sharedColors() = colors; }

PageControl::Colors PageControl::defaultColors() { return sharedColors(); }

PageControl::PageControl(QWidget* parent) : QWidget(parent), colors_(sharedColors()) {
  setObjectName("pageControl");
  // The control only shows the page, so mouse events go to whatever lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  // The current page is clamped again to the new count: current 4 with 3 pages becomes 2, and 0
  // pages gives 0.
  setCurrentPage(current_);
}

void PageControl::setCurrentPage(int page) {
  // The inner max covers the empty case, where pages_ - 1 would be -1 and the clamp range would be
  // inverted.
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  // A screen reader says which page shows, as the dots do.
  setAccessibleName(pages_ > 0 ? QStringLiteral("第 %1 页，共 %2 页").arg(current_ + 1).arg(pages_)
                               : QString());
  update();
}

void PageControl::setColors(const Colors& colors) {
  colors_ = colors;
  update();
}

QPointF PageControl::dotCentre(int page) const {
  const double rowWidth = pages_ * kDotPitch;
  // The row is centred. With 3 pages it is 48 wide, so in a 100-wide control the first dot's
  // centre is at (100 - 48) / 2 + 8 = 34.
  return {(width() - rowWidth) / 2 + kDotPitch * (page + 0.5), height() / 2.0};
}

QSize PageControl::sizeHint() const { return {static_cast<int>(pages_ * kDotPitch), kHeight}; }

void PageControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int page = 0; page < pages_; ++page) {
    painter.setBrush(page == current_ ? colors_.currentPageIndicator : colors_.pageIndicator);
    painter.drawEllipse(dotCentre(page), kDotDiameter / 2, kDotDiameter / 2);
  }
}

}  // namespace platform::ui
