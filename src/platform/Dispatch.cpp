#include "platform/Dispatch.h"

#include "platform/PostedCalls.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <QtGlobal>

namespace platform {

void dispatchMain(std::function<void()> work) {
  // Made once, on whichever thread posts first, and kept for the process.
  static PostedCalls* const mainCalls = [] {
    auto* calls = new PostedCalls;
    calls->moveToThread(QCoreApplication::instance()->thread());
    return calls;
  }();
  mainCalls->post(std::move(work));
}

void dispatchMainAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  dispatchMainAfter(QCoreApplication::instance(), delay, std::move(work));
}

void dispatchMainAfter(QPointer<QObject> context, std::chrono::milliseconds delay,
                       std::function<void()> work) {
  // The timer must be started from the main thread to fire there; it is
  // dropped with `context`.
  onMainThreadWhileAlive(std::move(context), [delay, work = std::move(work)](QObject& owner) mutable {
    QTimer::singleShot(delay, &owner, std::move(work));
  });
}

void dispatchGlobal(std::function<void()> work) {
  // Our own threads rather than Qt's global pool: they may run curl, and
  // joinWorkerThreads() must be able to join them for real.
  static WorkerPool pool(std::max(2, QThread::idealThreadCount()));
  pool.start(std::move(work));
}

bool isMainThread() {
  const auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void requireMainThread(const char* what) {
  if (!isMainThread()) qFatal("%s called off the main thread", what);
}

}  // namespace platform
