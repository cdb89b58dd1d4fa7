#include "network/QVAPIQueue.h"

#include "network/QVBaseAPI.h"
#include "platform/HttpClient.h"

#include <algorithm>
#include <thread>

namespace {
constexpr long kMaxConnections = 64;

// Handlers are short as a rule; more threads than cores only help while
// some of them wait.
int handlerThreads() { return std::max(4, static_cast<int>(std::thread::hardware_concurrency())); }
}  // namespace

QVAPIQueue::QVAPIQueue() : loop_(kMaxConnections), handlers_(handlerThreads()) {}

QVAPIQueue& QVAPIQueue::shared() {
  // The client is made first so that it outlives the queue's last request.
  platform::HttpClient::shared();
  static QVAPIQueue queue;
  return queue;
}

void QVAPIQueue::addOperation(std::shared_ptr<QVBaseAPI> request) {
  {
    std::lock_guard lock(mutex_);
    ++unfinished_;
  }
  handlers_.start([this, request = std::move(request)]() mutable {
    const std::shared_ptr<QVBaseAPI> running = std::move(request);
    running->startOn(loop_, handlers_, [this] { operationFinished(); });
  });
}

void QVAPIQueue::operationFinished() {
  std::lock_guard lock(mutex_);
  if (--unfinished_ == 0) allFinished_.notify_all();
}

void QVAPIQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(mutex_);
  allFinished_.wait(lock, [this] { return unfinished_ == 0; });
}
