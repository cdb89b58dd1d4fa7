#pragma once

#include "platform/HttpTransferLoop.h"
#include "platform/WorkerPool.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class QVBaseAPI;

// The one queue every request runs on. Like the phone's operation queue
// with its default settings it sets no limit on concurrent requests of its
// own. The transfers of all requests are driven together on one thread of
// the queue's over kept-alive connections: what limits them is the
// connections, 64 at most, as on the phone, where such queues run on the
// system's pool of 64 worker threads. A request beyond that waits for the
// first free connection. A request sent while no other transfer is under
// way is transferred on the worker that runs it instead, which saves the
// trips to the loop's thread and back. Everything else of a request (the
// cached answer, the answer's handling, its handlers, the cache write) runs
// on the queue's worker threads, so a slow handler holds up no other
// request's transfer.
class QVAPIQueue {
 public:
  // Created on first use, from any thread.
  static QVAPIQueue& shared();

  // Blocks until every request added so far has finished.
  void waitUntilAllOperationsAreFinished();

 private:
  // Requests come in through QVBaseAPI::addToQueue, which only a request
  // group calls.
  friend class QVBaseAPI;
  QVAPIQueue();
  // Keeps `request` alive until it has run.
  void addOperation(std::shared_ptr<QVBaseAPI> request);
  void operationFinished();

  std::mutex mutex_;
  std::condition_variable allFinished_;
  int unfinished_ = 0;
  platform::HttpTransferLoop loop_;
  platform::WorkerPool handlers_;
};
