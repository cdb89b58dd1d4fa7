/*
 * Tests an IntroView built from a page count and a callback that returns each page's picture. The
 * fixture gives it five pages, the third a null pixmap, and records in `requested` every page
 * index the callback is asked for, so tests can check when pictures are fetched. Tests check that
 * the view covers its host window, that swipes, arrow keys and wheel notches turn pages with the
 * dots following, and that moving past the last page emits finished and hides the view. The last
 * test checks PageControl's class-wide default colours and how it clamps the current page.
 */
#include "platform/ui/ImageView.h"
#include "platform/ui/IntroView.h"
#include "platform/ui/PageControl.h"

#include "UiTestHelpers.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace platform::ui {
namespace {

using tunora::test::drag;
using tunora::test::waitUntil;

// A flat colour makes the centre pixel of the grabbed window show which page's picture is drawn.
QPixmap solid(QColor colour) {
  QPixmap pixmap(75, 133);
  pixmap.fill(colour);
  return pixmap;
}

class IntroViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(375, 667);
    window.show();
    // The null QPixmap at index 2 gives one page no picture; the tests expect that page to be
    // reached like any other.
    const std::vector<QPixmap> pictures = {solid(Qt::red), solid(Qt::green), QPixmap(), solid(Qt::blue),
                                           solid(Qt::yellow)};
    // The lambda copies `pictures` because the local vector is gone once SetUp returns; at()
    // throws for an index outside 0..4.
    intro = new IntroView(static_cast<int>(pictures.size()), [this, pictures](int page) {
      requested.push_back(page);
      return pictures.at(static_cast<std::size_t>(page));
    });
    // Test CoversTheWindow... expects the control's top at 667 - 30 = 637, so this value counts up
    // from the bottom edge.
    intro->setPageControlY(30);
    intro->showIn(&window, 0);
  }

  void swipeLeft() {
    drag(intro, {320, 300}, {40, 300}, 28, 40);
    // An ASSERT in a void helper returns only from the helper, so a failed wait here still lets
    // the calling test go on to its own checks.
    ASSERT_TRUE(waitUntil([&] { return !intro->scrollView()->isDecelerating(); }));
  }

  QWidget window;
  IntroView* intro = nullptr;
  std::vector<int> requested;  // the pages whose picture was asked for, in order
};

TEST_F(IntroViewTest, CoversTheWindowWithTheFirstPageAtOnce) {
  EXPECT_TRUE(intro->isVisible());
  EXPECT_EQ(intro->geometry(), window.rect());
  EXPECT_EQ(intro->graphicsEffect(), nullptr);  // fully opaque, no fade-in
  EXPECT_EQ(intro->pageCount(), 5);
  EXPECT_EQ(intro->currentPage(), 0);
  EXPECT_EQ(intro->pageControl()->numberOfPages(), 5);
  EXPECT_EQ(intro->pageControl()->geometry().top(), 667 - 30);
  // Page views carry object names numbered from 1, so "introPage1" is the view for page index 0.
  auto* first = tunora::test::findByName<ImageView>(intro, "introPage1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->geometry(), QRect(0, 0, 375, 667));
  EXPECT_EQ(first->contentMode(), ContentMode::AspectFill);
  // (187, 333) is the middle of the 375x667 window, which the aspect-filled red picture covers.
  EXPECT_EQ(window.grab().toImage().pixelColor(187, 333), QColor(Qt::red));
}

TEST_F(IntroViewTest, SwipesTurnThePagesAndTheDotsFollow) {
  swipeLeft();
  EXPECT_EQ(intro->currentPage(), 1);
  EXPECT_EQ(intro->pageControl()->currentPage(), 1);
  // Each page is one window width, so page 1 sits at an offset of 1 x 375.
  EXPECT_DOUBLE_EQ(intro->scrollView()->contentOffset().x(), 375);
  EXPECT_EQ(window.grab().toImage().pixelColor(187, 333), QColor(Qt::green));
  swipeLeft();
  EXPECT_EQ(intro->currentPage(), 2);  // the page without a picture
  // Reaching a page without a picture does not end the intro.
  EXPECT_FALSE(intro->isFinished());
}

TEST_F(IntroViewTest, EachPictureIsDecodedOnceWhenItsPageComesIntoView) {
  EXPECT_EQ(requested, std::vector<int>{0}) << "the first frame needs the first picture only";
  swipeLeft();
  // A swipe asks only for the page that has just come into view.
  EXPECT_EQ(requested, (std::vector<int>{0, 1}));
  swipeLeft();
  EXPECT_EQ(intro->currentPage(), 2);
  EXPECT_EQ(requested, (std::vector<int>{0, 1, 2}));
  intro->scrollToPage(0, false);
  // Going back to page 0 asks for nothing, so a picture is fetched at most once per page.
  EXPECT_EQ(requested, (std::vector<int>{0, 1, 2}));
}

TEST_F(IntroViewTest, SwipingOnPastTheLastPageClosesTheIntro) {
  // The spy is connected before the jump to page 4, so any emission during the jump would also be
  // counted.
  QSignalSpy finished(intro, &IntroView::finished);
  intro->scrollToPage(4, false);
  EXPECT_EQ(intro->currentPage(), 4);
  EXPECT_TRUE(finished.isEmpty());
  swipeLeft();
  EXPECT_EQ(finished.size(), 1);
  EXPECT_TRUE(intro->isFinished());
  EXPECT_FALSE(intro->isVisible());
}

TEST_F(IntroViewTest, ArrowKeysAndTheWheelTurnOnePageAtATime) {
  // One step of the table below: a label for failure messages, the input to send, and the page
  // expected once it settles.
  struct Turn {
    const char* what;
    std::function<void(IntroView*)> act;
    int page;
  };
  const auto key = [](Qt::Key which) { return [which](IntroView* view) { QTest::keyClick(view, which); }; };
  // The angle is in Qt's wheel units, where 120 is one standard notch; a negative y (wheel down)
  // turns forward, and the half-notch rows show that partial deltas add up.
  const auto notch = [](QPoint angle) {
    return [angle](IntroView* view) { tunora::test::turnWheel(view, {187, 300}, angle); };
  };
  // The steps run in order on one view, each starting where the last ended: 1, 0, stays 0, 1,
  // stays 1, 2, 1, 2, then 4.
  const std::vector<Turn> turns = {
      {"right arrow", key(Qt::Key_Right), 1},
      {"left arrow", key(Qt::Key_Left), 0},
      {"left arrow on the first page", key(Qt::Key_Left), 0},
      {"wheel down", notch({0, -120}), 1},
      {"half a notch does nothing yet", notch({0, -60}), 1},
      {"the other half turns", notch({0, -60}), 2},
      {"wheel up", notch({0, 120}), 1},
      {"sideways wheel", notch({-120, 0}), 2},
      {"two keys at once go two pages",
       [](IntroView* view) {
         QTest::keyClick(view, Qt::Key_Right);
         QTest::keyClick(view, Qt::Key_Right);
       },
       4},
  };
  ASSERT_EQ(window.focusWidget(), intro) << "keys reach the intro as soon as it shows";
  for (const Turn& turn : turns) {
    turn.act(intro);
    // Turns may animate, so the loop waits until both the scroll offset and the current page match
    // the expected page.
    EXPECT_TRUE(waitUntil([&] {
      return intro->scrollView()->contentOffset().x() == turn.page * 375.0 &&
             intro->currentPage() == turn.page;
    })) << turn.what
        << ": on page " << intro->currentPage();
    EXPECT_EQ(intro->pageControl()->currentPage(), turn.page) << turn.what;
  }
  QSignalSpy finished(intro, &IntroView::finished);
  // After the loop the view is on page 4, the last page, so one more right arrow must close it.
  QTest::keyClick(intro, Qt::Key_Right);
  EXPECT_TRUE(waitUntil([&] { return finished.size() == 1; })) << "past the last page the intro closes";
  EXPECT_FALSE(intro->isVisible());
}

TEST(PageControlTest, NewControlsTakeTheDefaultColoursAndClampThePage) {
  const auto saved = PageControl::defaultColors();
  // The defaults are set just before construction and restored just after, so only this control
  // picks them up and later tests see the saved colours.
  PageControl::setDefaultColors({Qt::lightGray, Qt::darkGray});
  PageControl control;
  PageControl::setDefaultColors(saved);
  EXPECT_EQ(control.colors().pageIndicator, QColor(Qt::lightGray));
  EXPECT_EQ(control.colors().currentPageIndicator, QColor(Qt::darkGray));
  control.setNumberOfPages(5);
  control.setCurrentPage(9);
  // Page 9 is out of range for five pages and is clamped to 4, the last index.
  EXPECT_EQ(control.currentPage(), 4);
  control.resize(375, 20);
  QImage image(control.size(), QImage::Format_ARGB32);
  // Starting from transparent means any colour found at a dot centre was painted by the control.
  image.fill(Qt::transparent);
  control.render(&image, {}, {}, QWidget::DrawChildren);
  const QPoint current = control.dotCentre(4).toPoint();
  const QPoint other = control.dotCentre(0).toPoint();
  EXPECT_EQ(image.pixelColor(current), QColor(Qt::darkGray));
  EXPECT_EQ(image.pixelColor(other), QColor(Qt::lightGray));
}

}  // namespace
}  // namespace platform::ui
