/*
 * ListCell adds a bottom separator made only when it is first shown, a tapped signal from a click
 * or key, and a selection flag. ReusePool keeps factories and stacks of hidden views by
 * identifier. It hands back a waiting view with the same parent after prepareForReuse, or else
 * builds a new one and stamps it with the identifier.
 */
#include "platform/ui/ReusableView.h"

#include "platform/ui/HairlineView.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace platform::ui {

ReusableView::ReusableView(QWidget* parent) : QWidget(parent) {}

ListCell::ListCell(QWidget* parent) : ReusableView(parent) { setFocusPolicy(Qt::TabFocus); }

void ListCell::setSelected(bool selected) { selected_ = selected; }

void ListCell::setSeparatorShown(bool shown) {
  // The separator is made only on the first request to show it, so hiding it first creates
  // nothing.
  if (shown && separator_ == nullptr) separator_ = new HairlineView(kTableSeparatorColor, this);
  if (separator_ == nullptr) return;
  separator_->setVisible(shown);
  placeSeparator();
}

// Placed before the cell's own resize handling runs, whatever that is.
bool ListCell::event(QEvent* event) {
  if (event->type() == QEvent::Resize) placeSeparator();
  return ReusableView::event(event);
}

void ListCell::placeSeparator() {
  if (separator_ == nullptr || separator_->isHidden()) return;
  // The separator spans from the inset to the right edge along the bottom pixel row; its width is
  // clamped to zero for cells narrower than the inset.
  separator_->setGeometry(kTableSeparatorInset, height() - 1, std::max(0, width() - kTableSeparatorInset), 1);
  // Raising keeps the separator above content children added after it.
  separator_->raise();
}

// Accepting the press makes Qt send the matching release to this cell.
void ListCell::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ListCell::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only inside the cell, so dragging off before letting go sends no tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void ListCell::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Auto-repeat is ignored so a held key taps only once.
      if (!event->isAutoRepeat()) emit tapped();
      break;
    default:
      ReusableView::keyPressEvent(event);
  }
}

void ReusePool::registerFactory(const QString& identifier, Factory factory) {
  factories_[identifier] = std::move(factory);
}

bool ReusePool::isRegistered(const QString& identifier) const { return factories_.count(identifier) > 0; }

ReusableView* ReusePool::dequeue(const QString& identifier, QWidget* parent) {
  auto& waiting = waiting_[identifier];
  while (!waiting.empty()) {
    QPointer<ReusableView> view = waiting.back();
    waiting.pop_back();
    // Stale entries are dropped: views already deleted, or views moved under another parent.
    if (view == nullptr || view->parentWidget() != parent) continue;  // gone, or left its list
    view->prepareForReuse();
    return view;
  }
  const auto factory = factories_.find(identifier);
  if (factory == factories_.end()) return nullptr;
  ReusableView* view = factory->second();
  view->reuseIdentifier_ = identifier;
  view->setParent(parent);
  return view;
}

void ReusePool::enqueue(QWidget* view) {
  // Every enqueued view is hidden, even one the pool does not keep.
  view->hide();
  auto* reusable = qobject_cast<ReusableView*>(view);
  // Views whose identifier has no factory, including those the pool never built, are only hidden.
  if (reusable == nullptr || !isRegistered(reusable->reuseIdentifier_)) return;
  auto& waiting = waiting_[reusable->reuseIdentifier_];
  // The duplicate check keeps a view enqueued twice from being handed out twice.
  if (std::find(waiting.begin(), waiting.end(), reusable) == waiting.end()) waiting.emplace_back(reusable);
}

}  // namespace platform::ui
