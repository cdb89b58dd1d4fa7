#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Worker threads of our own, started as work arrives (up to a cap) and kept
// until shutdown(). A task goes straight to the thread that went idle last,
// whose caches are still warm; the others sleep on. Unlike a QThreadPool's threads they are joined for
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
  // Where an idle thread waits, off the pool's lock, for the task handed to
  // it: the hand-over is one atomic store and, only when the thread has
  // gone to sleep, one wake.
  struct Seat {
    enum State { Waiting, Handed, Stopping };
    std::atomic<int> state{Waiting};
    std::function<void()> task;
  };

  void run(Seat& seat);
  // Waits on `seat` until a task is handed to it (true) or the pool stops.
  bool waitForTask(std::unique_lock<std::mutex>& lock, Seat& seat);

  const int maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable allDone_;
  std::deque<std::function<void()>> tasks_;
  // One a thread, kept while the pool lives so that a wake never outlives its seat.
  std::vector<std::unique_ptr<Seat>> seats_;
  // The idle threads' seats, the last to go idle on top.
  std::vector<Seat*> idle_;
  std::vector<std::thread> threads_;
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
