/*
 * Resizes each direct child widget to the view's rect when the view is resized and when a child is
 * added, unless filling is suspended.
 */
#include "platform/ui/FillingView.h"

#include <QChildEvent>

namespace platform::ui {

FillingView::FillingView(QWidget* parent) : QWidget(parent) {}

void FillingView::setFillingSuspended(bool suspended) {
  suspended_ = suspended;
  // Resizes made while filling was suspended were skipped, so lifting the suspension fills every
  // child at once.
  if (!suspended_) fillChildren();
}

void FillingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fillChildren();
}

void FillingView::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->added() && event->child()->isWidgetType() && !suspended_) {
    static_cast<QWidget*>(event->child())->setGeometry(rect());
  }
}

void FillingView::fillChildren() {
  if (suspended_) return;
  for (QObject* child : children()) {
    if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
  }
}

}  // namespace platform::ui
