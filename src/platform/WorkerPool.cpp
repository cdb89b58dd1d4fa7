#include "platform/WorkerPool.h"

#include "platform/HttpTransferLoop.h"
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
  Seat* handedTo = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      if (!idle_.empty()) {
        handedTo = idle_.back();
        idle_.pop_back();
        handedTo->task = std::move(task);
        ++busy_;
      } else {
        tasks_.push_back(std::move(task));
        // Every thread is busy with a task of its own.
        if (static_cast<int>(threads_.size()) < maxThreads_) {
          Seat& seat = *seats_.emplace_back(std::make_unique<Seat>());
          threads_.emplace_back([this, &seat] { run(seat); });
        }
        return;
      }
    }
  }
  if (handedTo) {
    handedTo->state.store(Seat::Handed, std::memory_order_release);
    return handedTo->state.notify_one();
  }
  task();
}

void WorkerPool::waitForDone() {
  std::unique_lock lock(mutex_);
  allDone_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
    for (Seat* seat : idle_) {
      seat->state.store(Seat::Stopping, std::memory_order_release);
      seat->state.notify_one();
    }
  }
  for (std::thread& thread : threads) thread.join();
}

int WorkerPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(threads_.size());
}

bool WorkerPool::waitForTask(std::unique_lock<std::mutex>& lock, Seat& seat) {
  seat.state.store(Seat::Waiting, std::memory_order_relaxed);
  idle_.push_back(&seat);
  lock.unlock();
  seat.state.wait(Seat::Waiting, std::memory_order_acquire);
  lock.lock();
  if (seat.state.load(std::memory_order_relaxed) == Seat::Handed) return true;
  std::erase(idle_, &seat);
  return false;
}

void WorkerPool::run(Seat& seat) {
  useAlternateSignalStack();
  std::unique_lock lock(mutex_);
  for (;;) {
    std::function<void()> task;
    if (!tasks_.empty()) {
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++busy_;
    } else if (stopping_ || !waitForTask(lock, seat)) {
      return;  // stopping, with nothing left to run
    } else {
      task = std::move(seat.task);
      seat.task = nullptr;
    }
    lock.unlock();
    task();
    task = nullptr;  // what the task holds goes on this thread, before it counts as done
    lock.lock();
    --busy_;
    if (tasks_.empty() && busy_ == 0) allDone_.notify_all();
  }
}

}  // namespace platform
