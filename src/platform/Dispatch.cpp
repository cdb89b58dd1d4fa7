#include "platform/Dispatch.h"

#include "platform/PostedCalls.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <QtGlobal>

namespace platform {
namespace {

// Made on the main thread as the application starts, before any worker that
// could post is started, so that every poster sees it made. Kept for the
// process.
PostedCalls* mainCalls = nullptr;

void makeMainCalls() { mainCalls = new PostedCalls; }
Q_COREAPP_STARTUP_FUNCTION(makeMainCalls)

}  // namespace

void dispatchMain(std::function<void()> work) {
  if (mainCalls != nullptr) mainCalls->post(std::move(work));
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
