#include "platform/WorkerPool.h"

#include "platform/HttpClient.h"
#include "platform/SignalStack.h"

#include <algorithm>

namespace platform {
namespace {

// Every pool alive. Never destroyed, so that pools made static can still
// leave it during the process's exit.
struct Registry {
  std::mutex mutex;
  std::vector<WorkerPool*> pools;
};

Registry& registry() {
  static auto* pools = new Registry;
  return *pools;
}

}  // namespace

WorkerPool::WorkerPool(int maxThreads) : maxThreads_(maxThreads < 1 ? 1 : maxThreads) {
  std::lock_guard lock(registry().mutex);
  registry().pools.push_back(this);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(registry().mutex);
    std::erase(registry().pools, this);
  }
  shutdown();
}

void joinWorkerThreads() {
  // Transfer loops first: the completions of what they finish may still
  // hand work to the pools.
  HttpTransferLoop::stopAll();
  // Pools made while others shut down (a task's first use of a static
  // pool) are taken in the next round.
  for (;;) {
    std::vector<WorkerPool*> running;
    {
      std::lock_guard lock(registry().mutex);
      for (WorkerPool* pool : registry().pools) {
        if (!pool->isStopping()) running.push_back(pool);
      }
    }
    if (running.empty()) return;
    for (WorkerPool* pool : running) pool->shutdown();
  }
}

bool WorkerPool::isStopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void WorkerPool::start(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      tasks_.push_back(std::move(task));
      // A new thread only when every thread is busy with a task of its own.
      if (waiting_ < static_cast<int>(tasks_.size()) && static_cast<int>(threads_.size()) < maxThreads_) {
        threads_.emplace_back([this] { run(); });
      }
      wake_.notify_one();
      return;
    }
  }
  task();
}

void WorkerPool::waitForDone() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

int WorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(threads_.size());
}

void WorkerPool::run() {
  useAlternateSignalStack();
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --waiting_;
    if (tasks_.empty()) return;  // stopping, with nothing left to run
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    lock.unlock();
    task();
    task = nullptr;  // what the task holds goes on this thread, before it counts as done
    lock.lock();
    --busy_;
    if (tasks_.empty() && busy_ == 0) idle_.notify_all();
  }
}

}  // namespace platform
