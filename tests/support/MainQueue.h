#pragma once

// Waiting for what has been posted to the main thread, in tests with or
// without widgets.

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <memory>

namespace tunora::test {

// Runs the event loop until all that was posted to the main thread before
// this call has run: the event that follows whatever a test is waiting to
// see not happen.
[[nodiscard]] inline bool waitForMainQueue() {
  auto reached = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
  return QTest::qWaitFor([reached] { return *reached; }, 30000);
}

}  // namespace tunora::test
