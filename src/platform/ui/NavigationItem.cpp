/*
 * Keeps a screen's bar content on a private strip widget. Each setter swaps its slot through
 * replace, which moves the widget onto the strip and has the strip watch the widget's resizes, so
 * the strip places the title and side items again whenever it or any item changes size. Deleting
 * the item deletes the strip and the items on it.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/Metrics.h"

#include <QEvent>

namespace platform::ui {

// Lays the items out whenever the strip or one of the items changes size.
class NavigationItem::Strip : public QWidget {
 public:
  explicit Strip(NavigationItem& item) : item_(item) {
    setObjectName("navigationItemStrip");
    resize(375, kNavigationBarHeight);
  }

  void layoutItems() {
    if (QWidget* title = item_.titleView_) {
      // The title is centred by its current size, so a title that later grows is centred again
      // through the event filter.
      title->move((width() - title->width()) / 2, (height() - title->height()) / 2);
    }
    if (QWidget* left = item_.leftItem_) {
      // A positive shift pulls the left item past the margin toward the left edge; with a shift of
      // 4 its left side sits 4 points nearer the edge than kBarItemMargin.
      left->move(kBarItemMargin - item_.leftShift_, (height() - left->height()) / 2);
    }
    if (QWidget* right = item_.rightItem_) {
      // This mirrors the left case: the item's right side sits at width minus margin plus shift,
      // so a 30-wide item with no shift starts at width - kBarItemMargin - 30.
      right->move(width() - kBarItemMargin + item_.rightShift_ - right->width(),
                  (height() - right->height()) / 2);
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutItems(); }
  // replace installs this filter on every item, so an item that resizes itself (a label whose text
  // changes, say) gets a fresh layout.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) layoutItems();
    return QWidget::eventFilter(watched, event);
  }

 private:
  NavigationItem& item_;
};

NavigationItem::NavigationItem() : strip_(new Strip(*this)) {}

NavigationItem::~NavigationItem() { delete strip_.data(); }

QWidget* NavigationItem::strip() const { return strip_; }

void NavigationItem::replace(QPointer<QWidget>& slot, QWidget* widget) {
  // Deleting through the QPointer does nothing when the old widget is already gone.
  delete slot.data();
  slot = widget;
  if (widget != nullptr) {
    widget->setParent(strip_);
    widget->installEventFilter(strip_);
    widget->show();
  }
  // Layout runs even when a slot is cleared.
  strip_->layoutItems();
}

void NavigationItem::setTitleView(QWidget* view) { replace(titleView_, view); }

void NavigationItem::setLeftItem(QWidget* item, int edgeShift) {
  leftShift_ = edgeShift;
  replace(leftItem_, item);
}

void NavigationItem::setRightItem(QWidget* item, int edgeShift) {
  rightShift_ = edgeShift;
  replace(rightItem_, item);
}

}  // namespace platform::ui
