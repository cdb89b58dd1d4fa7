/*
 * Gives list screens their view-model link, the load-more check and two ways to keep a widget
 * placed in the screen's view. FollowParent, owned by the child, filters the parent's resize
 * events and reapplies a placement function each time, so fillView and pinToBottom need no layout.
 */
#include "screens/QVBaseListVC.h"

#include "platform/ui/ScrollView.h"

#include <QEvent>
#include <QPointer>

#include <functional>

namespace {

constexpr double kLoadMoreDistance = 80;

// Places a child again, from its parent's rectangle, whenever the parent
// changes size.
class FollowParent : public QObject {
 public:
  using Placement = std::function<QRect(const QRect& parentRect)>;

  // Parented to the child, so the filter is deleted together with the child.
  FollowParent(QWidget* child, QWidget* parent, Placement placement)
      : QObject(child), child_(child), placement_(std::move(placement)) {
    parent->installEventFilter(this);
    child->setGeometry(placement_(parent->rect()));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Resizes of a parent the child has since left are ignored.
    if (event->type() == QEvent::Resize && child_ && watched == child_->parentWidget()) {
      child_->setGeometry(placement_(child_->parentWidget()->rect()));
    }
    // Never consumes the event, so the parent still handles its own resize.
    return false;
  }

 private:
  QPointer<QWidget> child_;
  Placement placement_;
};

void followParent(QWidget* child, QWidget* parent, FollowParent::Placement placement) {
  child->setParent(parent);
  new FollowParent(child, parent, std::move(placement));
  // setParent leaves the widget hidden, so it is shown again here.
  child->show();
}

}  // namespace

QVBaseListVC::QVBaseListVC(QObject* parent) : QVBaseVC(parent) {}

void QVBaseListVC::setListViewModel(std::shared_ptr<QVBaseListViewModel> viewModel) {
  listViewModel_ = std::move(viewModel);
  if (listViewModel_) listViewModel_->setBaseListVC(this);
}

void QVBaseListVC::loadMoreIfNearTheEnd(const platform::ui::ScrollView& scrollView) {
  if (!listViewModel_) return;
  const double y = scrollView.contentOffset().y();
  const double contentHeight = scrollView.contentSize().height();
  const double frameHeight = scrollView.height();
  // Example: content 1000 high in a 600-high view asks for more once y passes 320, since 320 + 80
  // must exceed 400.
  if (y + kLoadMoreDistance > contentHeight - frameHeight && !listViewModel_->isLoading() &&
      !listViewModel_->isEnd()) {
    listViewModel_->tryLoadMoreData();
  }
}

void QVBaseListVC::fillView(QWidget* list) {
  followParent(list, view(), [](const QRect& parentRect) { return parentRect; });
}

void QVBaseListVC::pinToBottom(QWidget* bar, int height) {
  followParent(bar, view(), [height](const QRect& parentRect) {
    // Example: in a 375 x 667 view a 49-high bar gets QRect(0, 618, 375, 49).
    return QRect(0, parentRect.height() - height, parentRect.width(), height);
  });
  bar->raise();
}
