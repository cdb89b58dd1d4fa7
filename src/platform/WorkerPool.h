#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Worker threads of our own, started as work arrives (up to a cap) and kept
// until shutdown(). Unlike a QThreadPool's threads they are joined for
// real: when shutdown() returns, each thread has ended, its thread-local
// data (libcurl's and its TLS library's among it) torn down. Threads that
// may run network transfers must be gone before the process's exit handlers
// clean those libraries up.
class WorkerPool {
 public:
  explicit WorkerPool(int maxThreads);
  // Shuts down.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `task` on a worker thread, in the order given when a thread is
  // free. After shutdown() the task runs on the calling thread instead, so
  // that no work is lost and no thread outlives the pool.
  void start(std::function<void()> task);
  // Blocks until every task started so far has run.
  void waitForDone();
  // Runs what is queued, then joins every thread. Safe to call again.
  void shutdown();
  // True from shutdown() on; long tasks poll it to end early.
  bool isStopping() const;

  int threadCount() const;

 private:
  void run();

  const int maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  int waiting_ = 0;
  int busy_ = 0;
  bool stopping_ = false;
};

// Stops every HttpTransferLoop (API requests) and then shuts down every
// WorkerPool of the process (global work, image loads, uploads, analytics,
// downloads, ...). The program and every test
// main call it once the event loop is over, before returning from main():
// a worker thread still tearing down curl's TLS state while exit() cleans
// the TLS library up corrupts the heap. Work handed over later runs on the
// caller's thread.
void joinWorkerThreads();

}  // namespace platform
