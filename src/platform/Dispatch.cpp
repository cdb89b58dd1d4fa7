#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace platform {

void dispatchMain(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void dispatchMainAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  // The timer must be started from the main thread to fire there.
  dispatchMain([delay, work = std::move(work)]() mutable {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(work));
  });
}

void dispatchGlobal(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

bool isMainThread() {
  const auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace platform
