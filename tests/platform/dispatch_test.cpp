/*
 * Tests for the dispatch helpers, the main-thread helpers bound to an owner, and Reachability
 * overrides. Work posted from a worker thread runs only while waitUntil spins the main event loop,
 * so each test posts first and then spins. dispatchMain keeps posting order, dispatchGlobal runs
 * off the main thread, and dispatchMainAfter waits out its delay. The parameterised WhileAlive
 * suite posts through four kinds of owner link and checks that work for an owner destroyed before
 * it runs is dropped.
 */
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
[[nodiscard]] bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The condition is checked once more after the loop, so one met during the last slice still
  // counts as success.
  return done();
}

}  // namespace

TEST(Dispatch, MainQueueRunsOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> onMain{true};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      dispatchMain([&, i] {
        // Each task folds its own thread check into onMain, so a single task run off the main
        // thread leaves it false.
        onMain = onMain && isMainThread();
        order.push_back(i);
      });
  });
  // Joining before spinning means all three tasks are already queued, so the order seen reflects
  // only the queue.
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

// An owner of each kind the main-thread helper takes. Its weak link is made
// on the main thread, as a screen makes it when it sets up a request.
class PostingOwner {
 public:
  virtual ~PostingOwner() = default;
  // From any thread: `work(true)` runs on the main thread while the owner
  // lives, the flag saying that the owner handed over was this one.
  virtual void post(std::function<void(bool)> work) = 0;
  virtual void destroy() = 0;
};

class QObjectOwner : public PostingOwner {
 public:
  void post(std::function<void(bool)> work) override {
    // The work learns whether the helper handed over this very object by comparing addresses with
    // the one recorded at construction.
    onMainThreadWhileAlive(link_, [this, work](QObject& owner) { work(&owner == address_); });
  }
  void destroy() override { object_.reset(); }

 protected:
  std::unique_ptr<QObject> object_ = std::make_unique<QObject>();
  // The address is taken before any destroy(), so it can still be compared after the object is
  // gone.
  const QObject* address_ = object_.get();
  QPointer<QObject> link_{object_.get()};
};

class DelayedQObjectOwner : public QObjectOwner {
 public:
  void post(std::function<void(bool)> work) override {
    // This posts through the delayed overload bound to the same link, so the owner check also
    // covers work that first waits out a delay.
    dispatchMainAfter(link_, 20ms, [work] { work(true); });
  }
};

class SharedOwner : public PostingOwner {
 public:
  void post(std::function<void(bool)> work) override {
    onMainThreadWhileAlive(link_, [this, work](int& owner) { work(&owner == address_); });
  }
  void destroy() override { object_.reset(); }

 private:
  std::shared_ptr<int> object_ = std::make_shared<int>(0);
  const int* address_ = object_.get();
  // The link holds no ownership, so destroy() leaves it expired.
  std::weak_ptr<int> link_ = object_;
};

class LifelineOwner : public PostingOwner {
 public:
  void post(std::function<void(bool)> work) override {
    onMainThreadWhileAlive(link_, [this, work](Plain& owner) { work(&owner == address_); });
  }
  void destroy() override { object_.reset(); }

 private:
  struct Plain {
    // A plain struct gets its weak link from an OwnerLifeline member built with the struct's own
    // address. The link must expire when the struct, and with it the lifeline, is destroyed.
    OwnerLifeline<Plain> lifeline{this};
  };
  std::unique_ptr<Plain> object_ = std::make_unique<Plain>();
  const Plain* address_ = object_.get();
  std::weak_ptr<Plain*> link_ = object_->lifeline.link();
};

struct OwnerCase {
  const char* name;
  std::function<std::unique_ptr<PostingOwner>()> make;
};

class WhileAlive : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(WhileAlive, RunsForALiveOwnerOnTheMainThreadAndIsDroppedForOneGoneByThen) {
  const auto kept = GetParam().make();
  const auto gone = GetParam().make();
  std::vector<std::string> ran;
  std::thread worker([&] {
    // Both posts come from a worker. The gone owner is destroyed only after the worker joins and
    // before the loop spins, so its work finds the owner dead when it comes to run.
    gone->post([&](bool) { ran.emplace_back("gone"); });
    kept->post([&](bool itself) {
      ran.emplace_back(std::string(isMainThread() ? "on main" : "elsewhere") +
                       (itself ? " with its owner" : ""));
    });
  });
  worker.join();
  gone->destroy();
  ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
  // One more pass lets any queued work for the gone owner run, so a dropped task is confirmed as
  // dropped rather than merely still pending.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, std::vector<std::string>{"on main with its owner"});
}

INSTANTIATE_TEST_SUITE_P(
    Owners, WhileAlive,
    ::testing::Values(OwnerCase{"QObject", [] { return std::make_unique<QObjectOwner>(); }},
                      OwnerCase{"QObjectLater", [] { return std::make_unique<DelayedQObjectOwner>(); }},
                      OwnerCase{"SharedObject", [] { return std::make_unique<SharedOwner>(); }},
                      OwnerCase{"Lifeline", [] { return std::make_unique<LifelineOwner>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, PostsForAnOwnerKeepTheOrderOfPlainOnes) {
  QObject owner;
  QPointer<QObject> link(&owner);
  std::vector<int> order;
  std::thread worker([&] {
    dispatchMain([&] { order.push_back(0); });
    // Work bound to an owner shares the queue with plain posts, so it lands between them in
    // posting order.
    onMainThreadWhileAlive(link, [&](QObject&) { order.push_back(1); });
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
  // Setting the current status again must not announce it again, so four overrides produce three
  // announcements.
  reachability.setOverride(Reachability::Status::ViaWWAN);
  reachability.setOverride(Reachability::Status::NotReachable);
  EXPECT_EQ(reachability.status(), Reachability::Status::NotReachable);
  reachability.setOverride(Reachability::Status::ViaWiFi);

  EXPECT_EQ(announced, (std::vector<Reachability::Status>{Reachability::Status::ViaWWAN,
                                                          Reachability::Status::NotReachable,
                                                          Reachability::Status::ViaWiFi}))
      << "a repeated state is not announced again";
  // Clearing the override leaves the shared Reachability as it was for other tests.
  reachability.clearOverride();
}
