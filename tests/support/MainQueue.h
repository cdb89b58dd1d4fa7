#pragma once

// Waits in tests with or without widgets: for a condition to hold, and for
// what has been posted to the main thread to run.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace tunora::test {

// Runs the event loop until `condition` holds or the time is up. The default
// bound is generous: on a loaded machine an answer or a delayed redraw may
// take seconds, and a wait that holds returns as soon as it holds. Whether it
// held must be checked: a wait that ran out proves nothing.
// The loop turns as soon as anything arrives for this thread, so a queue of
// events (a media back end's messages, one per turn) drains at once; a short
// beat also looks at the condition when what changes it posts nothing here.
[[nodiscard]] inline bool waitUntil(const std::function<bool()>& condition,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
  const QDeadlineTimer deadline(timeout);
  QTimer beat;
  beat.start(std::chrono::milliseconds(5));
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Objects released with deleteLater go at once, as in a turn of the main loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// Runs the event loop until all that was posted to the main thread before
// this call has run: the event that follows whatever a test is waiting to
// see not happen.
[[nodiscard]] inline bool waitForMainQueue() {
  auto reached = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
  return waitUntil([reached] { return *reached; });
}

}  // namespace tunora::test
