#include "platform/ui/SwipeBackGesture.h"

#include "platform/ui/GestureClaim.h"
#include "platform/ui/NavigationController.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

namespace platform::ui {

namespace {
// Rightward travel, in points, before a drag counts as a swipe.
constexpr double kStartDistance = 10.0;
// A release faster than this completes the pop however far it went.
constexpr double kPopFlickSpeed = 0.5;
}  // namespace

SwipeBackGesture::SwipeBackGesture(NavigationController& stack) : stack_(stack) {
  qApp->installEventFilter(this);
}

SwipeBackGesture::~SwipeBackGesture() {
  qApp->removeEventFilter(this);
  GestureClaim::release(this);
}

bool SwipeBackGesture::isOnTopScreen(QWidget* widget) const {
  ScreenController* top = stack_.topScreen();
  if (top == nullptr || !top->isViewLoaded() || stack_.screens().size() < 2) return false;
  return widget == top->view() || top->view()->isAncestorOf(widget);
}

bool SwipeBackGesture::takesRightwardDrags(QWidget* widget) const {
  for (QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
    // A horizontal slider moves with the finger (the players' position sliders).
    auto* slider = qobject_cast<QAbstractSlider*>(current);
    if (slider != nullptr && slider->orientation() == Qt::Horizontal) return true;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(current)) {
      const QScrollBar* bar = area->horizontalScrollBar();
      if (bar->value() > bar->minimum()) return true;
    }
    if (current == stack_.topScreen()->view()) break;
  }
  return false;
}

bool SwipeBackGesture::eventFilter(QObject* watched, QEvent* event) {
  // Filtering the whole application, this sees the events posted from worker
  // threads too; only widgets' events are read.
  if (!watched->isWidgetType()) return false;
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPointF position = mouse->globalPosition();
  // An event that no widget takes travels up the parents; look at it once.
  const SeenEvent seen{type, mouse->timestamp(), position};
  if (seen == lastSeen_) return active_;
  lastSeen_ = seen;
  if (type == QEvent::MouseButtonPress) {
    if (active_) return true;
    auto* widget = qobject_cast<QWidget*>(watched);
    reset();
    if (mouse->button() == Qt::LeftButton && widget != nullptr && isOnTopScreen(widget) &&
        !takesRightwardDrags(widget)) {
      tracking_ = true;
      pressed_ = widget;
      startPosition_ = lastPosition_ = position;
      lastMoveTime_ = mouse->timestamp();
    }
    return false;
  }
  if (!tracking_) return false;
  if (type == QEvent::MouseMove) {
    const double dx = position.x() - startPosition_.x();
    const double dy = position.y() - startPosition_.y();
    if (!active_) {
      if (std::abs(dy) > kStartDistance && std::abs(dy) >= dx) {
        reset();
        return false;
      }
      if (dx < kStartDistance || std::abs(dy) >= dx) return false;
      start(position, mouse->timestamp());
      if (!active_) return false;
    }
    const quint64 elapsed = std::max<quint64>(mouse->timestamp() - lastMoveTime_, 1);
    speed_ = (position.x() - lastPosition_.x()) / static_cast<double>(elapsed);
    lastPosition_ = position;
    lastMoveTime_ = mouse->timestamp();
    const double width = stack_.view()->width();
    stack_.updateInteractivePop(width > 0 ? dx / width : 0.0);
    return true;
  }
  // Release.
  const bool wasActive = active_;
  if (active_) {
    const double dx = position.x() - startPosition_.x();
    const double width = stack_.view()->width();
    stack_.endInteractivePop(dx > width / 2 || speed_ > kPopFlickSpeed);
  }
  reset();
  return wasActive;
}

void SwipeBackGesture::start(const QPointF& position, quint64 time) {
  if (GestureClaim::isHeldByOther(this) || !stack_.beginInteractivePop()) {
    reset();
    return;
  }
  GestureClaim::claim(this);
  active_ = true;
  lastPosition_ = position;
  lastMoveTime_ = time;
  cancelPress();
}

// The widget that took the press gets a release far outside itself, so a
// button under the finger goes back up without firing.
void SwipeBackGesture::cancelPress() {
  QPointer<QWidget> widget = pressed_;
  if (!widget) return;
  const QPointF outside(-100000, -100000);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, widget->mapToGlobal(outside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  tracking_ = false;  // let the release through this filter
  QApplication::sendEvent(widget, &release);
  tracking_ = true;
}

void SwipeBackGesture::reset() {
  if (active_) GestureClaim::release(this);
  tracking_ = false;
  active_ = false;
  pressed_ = nullptr;
  speed_ = 0.0;
}

}  // namespace platform::ui
