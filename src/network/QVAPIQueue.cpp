#include "network/QVAPIQueue.h"

#include "network/QVBaseAPI.h"
#include "platform/HttpClient.h"

namespace {
// Each request holds its thread while it waits for the network.
constexpr int kWorkerThreadCap = 64;
}  // namespace

QVAPIQueue::QVAPIQueue() : pool_(kWorkerThreadCap) {}

QVAPIQueue& QVAPIQueue::shared() {
  // The client is made first so that it outlives the queue's last request.
  platform::HttpClient::shared();
  static QVAPIQueue queue;
  return queue;
}

void QVAPIQueue::addOperation(std::shared_ptr<QVBaseAPI> request) {
  pool_.start([request = std::move(request)] { request->start(); });
}

void QVAPIQueue::waitUntilAllOperationsAreFinished() { pool_.waitForDone(); }
