#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

using platform::WorkerPool;

// Stands for the TLS library's per-thread state: it is torn down after the
// thread's last task, as the thread ends, and takes its time doing so.
std::atomic<int> threadStatesAlive{0};
struct SlowThreadState {
  SlowThreadState() { ++threadStatesAlive; }
  ~SlowThreadState() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --threadStatesAlive;
  }
};

TEST(WorkerPool, ShutdownReturnsOnlyOnceEveryThreadHasEndedWithItsThreadLocalState) {
  WorkerPool pool(4);
  for (int i = 0; i < 4; ++i) {
    pool.start([] {
      thread_local SlowThreadState state;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  }
  pool.waitForDone();
  EXPECT_GT(threadStatesAlive.load(), 0);
  pool.shutdown();
  EXPECT_EQ(threadStatesAlive.load(), 0) << "a thread was still tearing down when shutdown returned";
  EXPECT_EQ(pool.threadCount(), 0);
}

TEST(WorkerPool, RunsEveryTaskOnAtMostItsCapOfThreads) {
  WorkerPool pool(3);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> ran{0};
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 20; ++i) {
    pool.start([&, released] {
      released.wait();
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      ++ran;
    });
  }
  EXPECT_EQ(pool.threadCount(), 3) << "every waiting task asked for a thread, up to the cap";
  release.set_value();
  pool.waitForDone();
  EXPECT_EQ(ran.load(), 20);
  EXPECT_LE(threads.size(), 3u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, AFreeThreadIsReusedRatherThanANewOneStarted) {
  WorkerPool pool(8);
  for (int i = 0; i < 10; ++i) {
    pool.start([] {});
    pool.waitForDone();
  }
  EXPECT_EQ(pool.threadCount(), 1);
}

// With several idle threads, one task after another goes to the thread that
// went idle last, not round the pool: that thread's caches are still warm.
TEST(WorkerPool, TasksOneAfterAnotherStayOnTheThreadThatWentIdleLast) {
  WorkerPool pool(3);
  // Three tasks held at once: three threads, each started.
  std::atomic<int> holding{0};
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 3; ++i) {
    pool.start([&holding, released] {
      ++holding;
      released.wait();
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (holding.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  release.set_value();
  ASSERT_EQ(holding.load(), 3);
  pool.waitForDone();
  ASSERT_EQ(pool.threadCount(), 3);

  std::set<std::thread::id> threads;
  for (int i = 0; i < 12; ++i) {
    pool.start([&threads] { threads.insert(std::this_thread::get_id()); });
    pool.waitForDone();
  }
  EXPECT_EQ(threads.size(), 1u);
}

TEST(WorkerPool, ShutdownRunsWhatIsQueuedAndLaterWorkRunsOnTheCaller) {
  WorkerPool pool(1);
  std::atomic<int> ran{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  pool.start([released] { released.wait(); });
  for (int i = 0; i < 5; ++i) pool.start([&ran] { ++ran; });
  std::thread releaser([&release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  pool.shutdown();
  releaser.join();
  EXPECT_EQ(ran.load(), 5) << "queued work was dropped";
  EXPECT_TRUE(pool.isStopping());

  std::thread::id ranOn;
  pool.start([&ranOn] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPool, JoinWorkerThreadsShutsEveryPoolDown) {
  // In a process of its own: it shuts down every pool of the process, the
  // global one too, and later cases would find their work run on the caller.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WorkerPool first(2);
        WorkerPool second(2);
        for (WorkerPool* pool : {&first, &second}) {
          pool->start([] { thread_local SlowThreadState state; });
        }
        platform::joinWorkerThreads();
        const bool stopped = first.isStopping() && second.isStopping();
        const int threadsLeft = first.threadCount() + second.threadCount();
        const int statesLeft = threadStatesAlive.load();
        std::fprintf(stderr, "stopped: %d, threads left: %d, thread states left: %d\n", stopped, threadsLeft,
                     statesLeft);
        std::_Exit(stopped && threadsLeft == 0 && statesLeft == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "stopped: 1, threads left: 0, thread states left: 0");
}

}  // namespace
