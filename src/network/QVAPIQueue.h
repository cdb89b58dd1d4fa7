#pragma once

#include "platform/WorkerPool.h"

#include <memory>

class QVBaseAPI;

// The one queue every request runs on. Like the phone's operation queue
// with its default settings it sets no limit on concurrent requests of its
// own; what limits them is the worker threads behind it, 64 at most, as on
// the phone, where such queues run on the system's pool of 64 worker
// threads. A request beyond that waits for the first free thread.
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
