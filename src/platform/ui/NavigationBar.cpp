/*
 * A navigation bar widget that paints its background and holds one item strip at a time in
 * itemArea_, laid 44 points high under the status-bar strip. A bar copies the shared default
 * appearance when made, so setDefaultAppearance does not reach bars already made; each setter
 * stores its value and repaints.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Metrics.h"

#include <QPainter>

namespace platform::ui {

namespace {
// Made on first use and shared by every bar.
NavigationBar::Appearance& sharedAppearance() {
  static NavigationBar::Appearance appearance;
  return appearance;
}
}  // namespace

void NavigationBar::setDefaultAppearance(const Appearance& appearance) { sharedAppearance() = appearance; }

NavigationBar::Appearance NavigationBar::defaultAppearance() { return sharedAppearance(); }

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent),
      itemArea_(new QWidget(this)),
      barTintColor_(sharedAppearance().barTintColor),
      style_(sharedAppearance().style) {
  setObjectName("navigationBar");
  itemArea_->setObjectName("navigationBarItems");
  resize(375, kStatusBarHeight + kNavigationBarHeight);
}

void NavigationBar::setBarTintColor(const QColor& color) {
  barTintColor_ = color;
  update();
}

void NavigationBar::setStyle(Style style) {
  style_ = style;
  update();
}

void NavigationBar::setBackgroundOverlayColor(const QColor& color) {
  overlayColor_ = color;
  update();
}

void NavigationBar::setShadowLineVisible(bool visible) {
  shadowLineVisible_ = visible;
  update();
}

QColor NavigationBar::foregroundColor() const { return style_ == Style::Black ? Qt::white : Qt::black; }

void NavigationBar::showItemStrip(QWidget* strip) {
  if (shownStrip_ == strip) return;
  if (shownStrip_) shownStrip_->hide();
  shownStrip_ = strip;
  if (strip == nullptr) return;
  // The strip is moved into itemArea_ and fills it; the one shown before is only hidden, and a
  // null strip just hides it.
  strip->setParent(itemArea_);
  strip->setGeometry(itemArea_->rect());
  strip->show();
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  itemArea_->setGeometry(0, kStatusBarHeight, width(), kNavigationBarHeight);
  if (shownStrip_) shownStrip_->setGeometry(itemArea_->rect());
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), hasBackgroundOverlay() ? overlayColor_ : barTintColor_);
  // A 1-point line along the bottom, black at alpha 76.
  if (shadowLineVisible_) painter.fillRect(0, height() - 1, width(), 1, QColor(0, 0, 0, 76));
}

}  // namespace platform::ui
