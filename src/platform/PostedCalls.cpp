#include "platform/PostedCalls.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {
namespace {

const QEvent::Type kRunPostedCall = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

void PostedCalls::post(std::function<void()> call) {
  QEvent* wakeUp = nullptr;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    // Made under the lock, which customEvent() takes before Qt deletes the
    // event: a thread checker sees the event handed over with the call.
    wakeUp = new QEvent(kRunPostedCall);
  }
  QCoreApplication::postEvent(this, wakeUp);
}

void PostedCalls::customEvent(QEvent* /*event*/) {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    // Each post adds one call and one event, so the queue holds one here.
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call();
}

}  // namespace platform
