/*
 * Counts mouse releases inside the watched widget and runs the action once the required count
 * comes in a row. A release within kTapIntervalMilliseconds of the one before adds to the count,
 * and the count starts over after the action runs.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <QEvent>
#include <QMouseEvent>

namespace platform::ui {

TapGestureRecognizer::TapGestureRecognizer(QWidget* widget, int numberOfTapsRequired,
                                           std::function<void()> action)
    : QObject(widget), required_(numberOfTapsRequired), action_(std::move(action)) {
  widget->installEventFilter(this);
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonRelease) return QObject::eventFilter(watched, event);
  const auto* widget = static_cast<QWidget*>(watched);
  // A release outside the widget's rect breaks the run and counts as no tap.
  if (!widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    taps_ = 0;
    return false;
  }
  // A late tap starts a new run of one.
  const bool inRow =
      taps_ > 0 && sinceLastTap_.isValid() && sinceLastTap_.elapsed() <= kTapIntervalMilliseconds;
  taps_ = inRow ? taps_ + 1 : 1;
  sinceLastTap_.start();
  if (taps_ == required_) {
    taps_ = 0;
    if (action_) action_();
  }
  return false;
}

}  // namespace platform::ui
