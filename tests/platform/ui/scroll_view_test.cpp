/*
 * Drives a ScrollView with synthetic drags, wheel events and offset changes, then checks both the
 * resulting offsets and the order of delegate calls. RecordingDelegate logs each scroll offset
 * together with whether a drag was under way, and logs the other callbacks as named events. The
 * fixture puts a 375 x 667 view over 2000 points of content. The tests cover the resting range set
 * by content size and insets, the start threshold of a drag, pulling past the top at half the
 * finger's speed, turning bounce off, flick deceleration, content that fits, drags over buttons,
 * animated offsets, the wheel and paging.
 */
#include "platform/ui/ScrollView.h"

#include "UiTestHelpers.h"

#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

using tunora::test::drag;
using tunora::test::waitUntil;

// Writes what the scroll view reports, with the dragging state at the time.
class RecordingDelegate : public ScrollViewDelegate {
 public:
  std::vector<std::string> events;
  std::vector<double> offsets;
  // Runs in step with offsets, one entry for each scrollViewDidScroll call, so a shared index
  // pairs an offset with its dragging state.
  std::vector<bool> draggingAtScroll;
  void scrollViewDidScroll(ScrollView& view) override {
    offsets.push_back(view.contentOffset().y());
    draggingAtScroll.push_back(view.isDragging());
    // A run of scroll calls is logged as one event, so the expected sequences do not depend on how
    // many move steps a drag sends.
    if (events.empty() || events.back() != "scroll") events.push_back("scroll");
  }
  void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndAnimation"); }
};

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(375, 667);
    view = new ScrollView(&host);
    view->setGeometry(host.rect());
    view->setContentSize({375, 2000});
    view->setScrollDelegate(&delegate);
    host.show();
  }

  QWidget host;
  ScrollView* view = nullptr;
  RecordingDelegate delegate;
};

// The content size and insets to set, and the resting offsets they must produce.
struct RangeCase {
  QSizeF content;
  EdgeInsets inset;
  QPointF minimum;
  QPointF maximum;
};

TEST_F(ScrollViewTest, RestingRangeFollowsContentAndInsets) {
  const std::vector<RangeCase> cases = {
      {{375, 2000}, {}, {0, 0}, {0, 1333}},
      {{375, 2000}, {64, 0, 49, 0}, {0, -64}, {0, 1382}},
      {{375, 300}, {64, 0, 0, 0}, {0, -64}, {0, -64}},  // shorter than the view
      {{800, 667}, {0, 10, 0, 20}, {-10, 0}, {445, 0}},
  };
  // 2000 - 667 = 1333. Insets of 64 top and 49 bottom give -64 and 1333 + 49 = 1382. Content
  // shorter than the view makes the maximum equal the minimum. 800 wide with insets of 10 left and
  // 20 right gives -10 and 800 - 375 + 20 = 445.
  for (const auto& c : cases) {
    view->setContentSize(c.content);
    view->setContentInset(c.inset);
    EXPECT_EQ(view->minimumOffset(), c.minimum);
    EXPECT_EQ(view->maximumOffset(), c.maximum);
  }
}

TEST_F(ScrollViewTest, SlowDragMovesTheContentWithTheFingerAndStops) {
  auto* child = new QWidget(view->contentView());
  child->setGeometry(0, 500, 375, 50);
  drag(view, {100, 400}, {100, 200}, 40, 60);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"willBeginDragging", "scroll", "didEndDragging"}));
  // The drag starts once the finger has moved a few points, and then follows it.
  EXPECT_NEAR(view->contentOffset().y(), 200 - 10, 1.0);
  EXPECT_FALSE(view->isDragging());
  // The child sits at 500 in the content, so on the host it shows at 500 minus the offset.
  EXPECT_EQ(child->mapTo(&host, QPoint(0, 0)).y(), 500 - static_cast<int>(view->contentOffset().y()));
}

TEST_F(ScrollViewTest, PullPastTheTopMovesHalfTheFingerAndSpringsBack) {
  view->setContentInset({64, 0, 0, 0});
  view->setContentOffset({0, -64});
  // Replaced after setContentOffset so that call's own scroll report is not part of the log.
  delegate = RecordingDelegate();
  drag(view, {100, 100}, {100, 200}, 40, 60);
  ASSERT_FALSE(delegate.offsets.empty());
  const double deepest = *std::min_element(delegate.offsets.begin(), delegate.offsets.end());
  // The finger moves 100 points, 10 go to the threshold, and the remaining 90 move the content
  // half as far: -64 - 45 = -109.
  EXPECT_NEAR(deepest, -64 - (100 - 10) / 2.0, 1.0);
  // On release past the top, the view springs back as a deceleration.
  EXPECT_TRUE(view->isDecelerating());
  ASSERT_TRUE(waitUntil([&] { return !view->isDecelerating(); }));
  EXPECT_DOUBLE_EQ(view->contentOffset().y(), -64);
  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"willBeginDragging", "scroll", "didEndDragging(decelerate)", "scroll",
                                      "didEndDecelerating"}));
  // Once the finger is off, the released position is reported again before the spring back.
  const auto released = std::find(delegate.draggingAtScroll.begin(), delegate.draggingAtScroll.end(), false);
  ASSERT_NE(released, delegate.draggingAtScroll.end());
  EXPECT_NEAR(delegate.offsets[static_cast<std::size_t>(released - delegate.draggingAtScroll.begin())],
              deepest, 1.0);
}

TEST_F(ScrollViewTest, WithoutBounceThePullStopsAtTheTop) {
  view->setBounces(false);
  // alwaysBounceVertical still allows the drag, but with bounces off the offset stays at the
  // minimum, 0.
  view->setAlwaysBounceVertical(true);
  drag(view, {100, 100}, {100, 300}, 20, 60);
  EXPECT_DOUBLE_EQ(view->contentOffset().y(), 0);
}

TEST_F(ScrollViewTest, FlickGlidesOnWithinTheContent) {
  // A fast 300-point drag leaves the view decelerating when it is released, and it then keeps
  // moving on within the maximum offset.
  drag(view, {100, 600}, {100, 300}, 10, 5);
  EXPECT_TRUE(view->isDecelerating());
  const double released = view->contentOffset().y();
  ASSERT_TRUE(waitUntil([&] { return !view->isDecelerating(); }));
  EXPECT_GT(view->contentOffset().y(), released);
  EXPECT_LE(view->contentOffset().y(), view->maximumOffset().y());
}

TEST_F(ScrollViewTest, ContentThatFitsIsNotDraggedUnlessAskedTo) {
  // 300 points of content fit inside the 667-point view, so a drag sends no callbacks until
  // alwaysBounceVertical is set.
  view->setContentSize({375, 300});
  drag(view, {100, 400}, {100, 200}, 20, 60);
  EXPECT_TRUE(delegate.events.empty());
  view->setAlwaysBounceVertical(true);
  drag(view, {100, 400}, {100, 200}, 20, 60);
  EXPECT_EQ(delegate.events.front(), "willBeginDragging");
}

TEST_F(ScrollViewTest, DragOverAButtonScrollsWithoutPressingItButATapPressesIt) {
  auto* button = new QPushButton("按钮", view->contentView());
  button->setGeometry(50, 300, 200, 100);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  // The 70-point drag, less the 10-point threshold, scrolls about 60 points, which is past the 50
  // checked below, and the button is never clicked or left down.
  drag(button, {100, 80}, {100, 10}, 20, 60);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isDown());
  EXPECT_GT(view->contentOffset().y(), 50);
  // The button's point is mapped to the host after the scroll, so the click lands on the button
  // wherever it has moved.
  QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    button->mapTo(&host, QPoint(100, 50)));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, AnimatedOffsetReportsTheEndOfTheAnimation) {
  view->setContentOffset({0, 500}, true);
  ASSERT_TRUE(
      waitUntil([&] { return !delegate.events.empty() && delegate.events.back() == "didEndAnimation"; }));
  EXPECT_DOUBLE_EQ(view->contentOffset().y(), 500);
}

TEST_F(ScrollViewTest, WheelScrollsWithinTheRestingRange) {
  // An angle delta of +120 would scroll up, but the view is already at the minimum of 0, so the
  // offset stays there.
  QWheelEvent up(QPointF(100, 100), host.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &up);
  EXPECT_DOUBLE_EQ(view->contentOffset().y(), 0);
  QWheelEvent down(QPointF(100, 100), host.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &down);
  EXPECT_GT(view->contentOffset().y(), 0);
}

TEST_F(ScrollViewTest, PagingSettlesOnTheNearestPage) {
  // Five pages, each 375 points wide.
  view->setContentSize({375 * 5, 667});
  view->setPagingEnabled(true);
  // A 250-point drag is more than half of 375, so the view settles on the next page at 375.
  drag(view, {300, 300}, {50, 300}, 25, 60);  // past half a page
  ASSERT_TRUE(waitUntil([&] { return !view->isDecelerating(); }));
  EXPECT_DOUBLE_EQ(view->contentOffset().x(), 375);
  // 50 points is less than half a page and slow, so the offset settles back on 375.
  drag(view, {300, 300}, {250, 300}, 10, 60);  // a little, slowly: stays
  ASSERT_TRUE(waitUntil([&] { return !view->isDecelerating(); }));
  EXPECT_DOUBLE_EQ(view->contentOffset().x(), 375);
  // The horizontal scroll bar moves with the offset.
  EXPECT_GT(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->minimum());
}

}  // namespace
}  // namespace platform::ui
