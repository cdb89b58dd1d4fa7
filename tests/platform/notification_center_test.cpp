/*
 * Tests NotificationCenter, where addObserver registers a handler for one name and returns an
 * Observation token, and post delivers a Notification carrying the name, an optional object and
 * userInfo. Each test checks its result right after post returns, so delivery has finished by
 * then. The token's lifetime, including after a move, decides how long the handler keeps being
 * called.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversOnlyToObserversOfThatName) {
  NotificationCenter center;
  std::vector<QString> seen;
  // Both tokens stay alive through the post, so both observers are registered, yet only the
  // handler for "Saved" may record anything.
  auto saved = center.addObserver("Saved", [&](const Notification& n) { seen.push_back("saved:" + n.name); });
  auto removed =
      center.addObserver("Removed", [&](const Notification& n) { seen.push_back("removed:" + n.name); });

  // 42 is the notification's object; this test ignores it.
  center.post("Saved", 42);

  EXPECT_EQ(seen, std::vector<QString>{"saved:Saved"});
}

TEST(NotificationCenter, CarriesObjectAndUserInfo) {
  NotificationCenter center;
  int object = 0;
  QString info;
  auto observation = center.addObserver("X", [&](const Notification& n) {
    object = std::any_cast<int>(n.object);
    info = n.userInfo.value("key").toString();
  });

  center.post("X", 7, {{"key", "value"}});

  EXPECT_EQ(object, 7);
  EXPECT_EQ(info, "value");
}

TEST(NotificationCenter, ObservationEndsWithItsToken) {
  NotificationCenter center;
  int calls = 0;
  {
    // The token is destroyed at the end of this block, so the second post reaches no handler and
    // calls stays at 1.
    auto observation = center.addObserver("X", [&](const Notification&) { ++calls; });
    center.post("X");
  }
  center.post("X");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, MovedTokenKeepsObserving) {
  NotificationCenter center;
  int calls = 0;
  NotificationCenter::Observation kept;
  {
    auto observation = center.addObserver("X", [&](const Notification&) { ++calls; });
    // Moving hands the registration to kept, so destroying the moved-from token at the end of the
    // block must not end it.
    kept = std::move(observation);
  }
  center.post("X");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverMayPostAndObserveFromItsHandler) {
  NotificationCenter center;
  int inner = 0;
  NotificationCenter::Observation late;
  auto second = center.addObserver("Second", [&](const Notification&) { ++inner; });
  auto first = center.addObserver("First", [&](const Notification&) {
    // Registering during delivery and posting a nested notification must both complete, and the
    // nested post must reach "Second" exactly once.
    late = center.addObserver("First", [](const Notification&) {});
    center.post("Second");
  });

  center.post("First");

  EXPECT_EQ(inner, 1);
}

TEST(NotificationCenter, DeliversOnThePostersThread) {
  NotificationCenter center;
  std::thread::id deliveredOn;
  auto observation =
      center.addObserver("X", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
  std::thread::id posterId;
  std::thread poster([&] {
    posterId = std::this_thread::get_id();
    center.post("X");
  });
  // The thread ids are compared only after join, so both writes have finished before the check.
  poster.join();
  EXPECT_EQ(deliveredOn, posterId);
}
