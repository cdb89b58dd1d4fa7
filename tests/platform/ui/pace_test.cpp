/*
 * Checks the global pace: under the instant pace every nonzero length given to paced or
 * pacedMilliseconds becomes 1 ms, while the natural pace keeps each length as it is. A ScopedPace
 * sets the pace for its own lifetime and gives the earlier pace back when it is destroyed. An
 * Animation started under a pace keeps running at that pace.
 */
#include "platform/ui/Pace.h"
#include "MainQueue.h"
#include "UiTestHelpers.h"
#include "platform/ui/Animation.h"

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using platform::ui::Animation;
using platform::ui::Pace;

TEST(PaceTest, InstantShortensEveryLengthToAMomentAndNaturalKeepsIt) {
  struct Case {
    Pace pace;
    std::chrono::milliseconds natural;
    std::chrono::milliseconds expected;
  };
  // Zero stays zero under both paces, so the instant pace shortens only nonzero lengths, and each
  // of those becomes exactly 1 ms.
  const Case cases[] = {
      {Pace::Natural, 300ms, 300ms}, {Pace::Natural, 0ms, 0ms}, {Pace::Instant, 300ms, 1ms},
      {Pace::Instant, 5000ms, 1ms},  {Pace::Instant, 1ms, 1ms}, {Pace::Instant, 0ms, 0ms},
  };
  for (const Case& c : cases) {
    // Declared inside the loop body, so it is destroyed at the end of each case and the next case
    // starts from the earlier pace.
    const platform::ui::ScopedPace pace(c.pace);
    EXPECT_EQ(platform::ui::paced(c.natural), c.expected) << c.natural.count();
    // The int form must give the same count as the chrono form for every case.
    EXPECT_EQ(platform::ui::pacedMilliseconds(static_cast<int>(c.natural.count())), c.expected.count());
  }
}

TEST(PaceTest, AScopedPaceGivesTheEarlierOneBack) {
  // The outer scope pins Natural, so what is restored does not depend on the pace earlier tests
  // left behind.
  const platform::ui::ScopedPace natural(Pace::Natural);
  {
    const platform::ui::ScopedPace instant(Pace::Instant);
    EXPECT_EQ(platform::ui::pace(), Pace::Instant);
  }
  EXPECT_EQ(platform::ui::pace(), Pace::Natural);
}

// A minute-long animation: at the natural pace it is still running once the
// queue has drained; at the instant pace it ends, on a later turn of the loop.
TEST(PaceTest, AnAnimationRunsAtThePaceInForceWhenItStarts) {
  for (const Pace pace : {Pace::Natural, Pace::Instant}) {
    const platform::ui::ScopedPace scoped(pace);
    QObject owner;
    double last = -1;
    bool done = false;
    // 60000 ms at the natural pace outlasts draining the queue by far; at the instant pace it
    // becomes 1 ms.
    Animation animation = Animation::start(
        &owner, 60000, 0.0, 1.0, [&last](double value) { last = value; }, [&done] { done = true; });
    EXPECT_FALSE(done) << "an animation never ends inside its start";
    if (pace == Pace::Natural) {
      ASSERT_TRUE(tunora::test::waitForMainQueue());
      EXPECT_TRUE(animation.isRunning());
      EXPECT_FALSE(done);
      EXPECT_LT(last, 1.0);
      // Stopped here so the natural-pace animation is not left running into the instant-pace
      // iteration.
      animation.stop();
    } else {
      // waitUntil keeps turning the event loop until the completion callback has set done.
      ASSERT_TRUE(tunora::test::waitUntil([&done] { return done; }));
      EXPECT_EQ(last, 1.0) << "the last step is the end value";
    }
  }
}

}  // namespace
