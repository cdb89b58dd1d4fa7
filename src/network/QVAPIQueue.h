#pragma once

#include "platform/WorkerPool.h"

#include <memory>

class QVBaseAPI;

// The one queue every request runs on. Requests block on the network, not
// the processor, so the queue sets no limit of its own beyond a generous cap
// on worker threads.
class QVAPIQueue {
 public:
  // Created on first use, from any thread.
  static QVAPIQueue& shared();

  // Keeps `request` alive until it has run.
  void addOperation(std::shared_ptr<QVBaseAPI> request);
  // Blocks until every request added so far has finished.
  void waitUntilAllOperationsAreFinished();

 private:
  QVAPIQueue();
  platform::WorkerPool pool_;
};
