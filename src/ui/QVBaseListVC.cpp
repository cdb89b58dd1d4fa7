/*
 * Base list screen that holds a list view model, asks it for more data when scrolling nears the
 * bottom, and places a list widget so it fills the screen's view and follows its size.
 */
#include "ui/QVBaseListVC.h"

#include "platform/ui/ScrollView.h"

#include <QEvent>
#include <QPointer>

namespace {

constexpr double kLoadMoreDistance = 80;

// Resizes a child with its parent.
class FillParent : public QObject {
 public:
  FillParent(QWidget* child, QWidget* parent) : QObject(child), child_(child) {
    parent->installEventFilter(this);
    child->setGeometry(parent->rect());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && child_ && watched == child_->parentWidget()) {
      child_->setGeometry(child_->parentWidget()->rect());
    }
    return false;
  }

 private:
  QPointer<QWidget> child_;
};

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
  // True when the bottom edge is within 80 of the content's end: with content 1000 tall and a 600
  // frame, any offset above 320 loads more.
  if (y + kLoadMoreDistance > contentHeight - frameHeight && !listViewModel_->isLoading() &&
      !listViewModel_->isEnd()) {
    listViewModel_->tryLoadMoreData();
  }
}

void QVBaseListVC::fillView(QWidget* list) {
  QWidget* parent = view();
  list->setParent(parent);
  // The filter is a child of the list, so it is deleted with it.
  new FillParent(list, parent);
  list->show();
}
