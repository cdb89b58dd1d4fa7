#include "synthesis/BusyFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using synthesis::BusyFlag;

TEST(BusyFlagTest, TurnsCallersAwayUntilTheOneInsideLeaves) {
  BusyFlag flag;
  EXPECT_FALSE(flag.isBusy());
  EXPECT_TRUE(flag.tryEnter());
  EXPECT_TRUE(flag.isBusy());
  EXPECT_FALSE(flag.tryEnter());
  flag.leave();
  EXPECT_FALSE(flag.isBusy());
  EXPECT_TRUE(flag.tryEnter());
}

TEST(BusyFlagTest, NeverLetsTwoCallersInAtOnce) {
  // Callers race for the flag as fast as they can: a flag that tested and then set in two steps lets
  // a second one in between, which the count of callers inside shows.
  constexpr int kCallers = 4;
  constexpr int kTries = 200000;
  BusyFlag flag;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> entries{0};
  std::latch start(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      start.arrive_and_wait();
      for (int k = 0; k < kTries; ++k) {
        if (!flag.tryEnter()) continue;
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++entries;
        inside.fetch_sub(1);
        flag.leave();
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(entries.load(), 0);
  EXPECT_FALSE(flag.isBusy());
}

}  // namespace
