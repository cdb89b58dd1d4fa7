/*
 * Holds an owner's requests weakly, prunes finished ones on each send, and cancels the rest on
 * `cancelAll` or on destruction. A main-thread group sets each request's delivery so that every
 * handler call is posted to the main thread and dropped there once `alive_` has expired with the
 * group.
 */
#include "network/QVRequestGroup.h"

#include "network/QVBaseAPI.h"
#include "platform/Dispatch.h"

#include <utility>

QVRequestGroup::QVRequestGroup(Delivery delivery) : delivery_(delivery) {}

QVRequestGroup::~QVRequestGroup() { cancelAll(); }

QVRequestGroup& QVRequestGroup::userChanges() {
  // Never destroyed: what is still in flight at exit ends with the queue.
  static auto* const group = new QVRequestGroup(Delivery::OnMainThread);
  return *group;
}

void QVRequestGroup::send(const std::shared_ptr<QVBaseAPI>& request) {
  {
    std::lock_guard lock(mutex_);
    // Finished requests are dropped here, so a long-lived owner's list stays short.
    std::erase_if(requests_, [](const std::weak_ptr<QVBaseAPI>& weak) {
      const auto held = weak.lock();
      return !held || held->isFinished();
    });
    requests_.push_back(request);
  }
  // The delivery is set before the request is queued, so even its first answer goes through the
  // group's delivery.
  if (delivery_ == Delivery::OnMainThread) request->setDelivery(deliverer());
  request->addToQueue();
}

QVRequestGroup::Deliver QVRequestGroup::deliverer() const {
  if (delivery_ == Delivery::OnRequestThread) return [](std::function<void()> call) { call(); };
  // Only a weak pointer to `alive_` is captured, so a posted call checks on the main thread
  // whether the group still exists, without keeping it alive.
  return [alive = std::weak_ptr<const bool>(alive_)](std::function<void()> call) {
    platform::dispatchMain([alive, call = std::move(call)] {
      if (!alive.expired()) call();
    });
  };
}

void QVRequestGroup::cancelAll() {
  std::vector<std::weak_ptr<QVBaseAPI>> requests;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out under the lock and the requests are cancelled outside it, so the
    // lock is never held while `cancel` runs.
    requests.swap(requests_);
  }
  for (const auto& weak : requests) {
    if (const auto request = weak.lock()) request->cancel();
  }
}
