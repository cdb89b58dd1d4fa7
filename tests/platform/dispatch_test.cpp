#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Spins the main event loop until `done` or two seconds pass.
bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace

TEST(Dispatch, MainQueueRunsOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> onMain{true};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      dispatchMain([&, i] {
        onMain = onMain && isMainThread();
        order.push_back(i);
      });
  });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onMain);
}

TEST(Dispatch, GlobalQueueRunsOffTheMainThread) {
  std::atomic<int> state{0};  // 1 = ran on a worker, 2 = ran on main
  dispatchGlobal([&] { state = isMainThread() ? 2 : 1; });
  ASSERT_TRUE(waitUntil([&] { return state != 0; }));
  EXPECT_EQ(state, 1);
}

TEST(Dispatch, DelayedWorkWaitsItsTime) {
  QElapsedTimer timer;
  timer.start();
  qint64 ranAfter = -1;
  dispatchMainAfter(50ms, [&] { ranAfter = timer.elapsed(); });
  ASSERT_TRUE(waitUntil([&] { return ranAfter >= 0; }));
  EXPECT_GE(ranAfter, 45);
}

struct ContextCase {
  const char* name;
  std::function<void(const QObject*, std::function<void()>)> post;
};

class ContextDispatch : public ::testing::TestWithParam<ContextCase> {};

TEST_P(ContextDispatch, RunsWhileTheContextLivesAndIsDroppedOnceItIsGone) {
  auto kept = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  std::vector<std::string> ran;
  std::thread worker([&] {
    GetParam().post(gone.get(), [&] { ran.emplace_back("gone"); });
    GetParam().post(kept.get(),
                    [&] { ran.emplace_back(isMainThread() ? "kept on main" : "kept elsewhere"); });
  });
  worker.join();
  gone.reset();
  ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, std::vector<std::string>{"kept on main"});
}

INSTANTIATE_TEST_SUITE_P(Posts, ContextDispatch,
                         ::testing::Values(ContextCase{"Now", [](const QObject* context,
                                                                 auto work) { dispatchMain(context, work); }},
                                           ContextCase{"Later",
                                                       [](const QObject* context, auto work) {
                                                         dispatchMainAfter(context, 20ms, work);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, ContextPostsKeepTheOrderOfPlainOnes) {
  QObject context;
  std::vector<int> order;
  std::thread worker([&] {
    dispatchMain([&] { order.push_back(0); });
    dispatchMain(&context, [&] { order.push_back(1); });
    dispatchMain([&] { order.push_back(2); });
  });
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(Reachability, OverridesAreAnsweredAndAnnounced) {
  auto& reachability = Reachability::shared();
  std::vector<Reachability::Status> announced;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      Reachability::kReachabilityDidChange,
      [&](const Notification& n) { announced.push_back(std::any_cast<Reachability::Status>(n.object)); });

  reachability.setOverride(Reachability::Status::ViaWWAN);
  EXPECT_EQ(reachability.status(), Reachability::Status::ViaWWAN);
  reachability.setOverride(Reachability::Status::ViaWWAN);
  reachability.setOverride(Reachability::Status::NotReachable);
  EXPECT_EQ(reachability.status(), Reachability::Status::NotReachable);
  reachability.setOverride(Reachability::Status::ViaWiFi);

  EXPECT_EQ(announced, (std::vector<Reachability::Status>{Reachability::Status::ViaWWAN,
                                                          Reachability::Status::NotReachable,
                                                          Reachability::Status::ViaWiFi}))
      << "a repeated state is not announced again";
  reachability.clearOverride();
}
