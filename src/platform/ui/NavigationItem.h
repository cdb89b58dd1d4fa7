#pragma once

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// What a screen shows in the navigation bar: a title view in the middle and
// one item on each side. The items are laid out on a strip as wide as the bar
// and 44 points high; the bar shows the strip of its top screen.
class NavigationItem {
 public:
  NavigationItem();
  ~NavigationItem();
  NavigationItem(const NavigationItem&) = delete;
  NavigationItem& operator=(const NavigationItem&) = delete;

  // Each setter takes ownership of the widget and deletes the one it replaces.
  // The title view is centred on the strip.
  void setTitleView(QWidget* view);
  QWidget* titleView() const { return titleView_; }

  // A side item sits kBarItemMargin from its screen edge, moved `edgeShift`
  // points further toward that edge.
  void setLeftItem(QWidget* item, int edgeShift = 0);
  void setRightItem(QWidget* item, int edgeShift = 0);
  QWidget* leftItem() const { return leftItem_; }
  QWidget* rightItem() const { return rightItem_; }

  // The strip holding the items.
  QWidget* strip() const;

 private:
  class Strip;
  void replace(QPointer<QWidget>& slot, QWidget* widget);

  QPointer<Strip> strip_;
  QPointer<QWidget> titleView_;
  QPointer<QWidget> leftItem_;
  QPointer<QWidget> rightItem_;
  int leftShift_ = 0;
  int rightShift_ = 0;
};

}  // namespace platform::ui
