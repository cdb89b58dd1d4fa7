/*
 * Tests the horizontal tab strip and its buttons. The strip makes one 80-point button per title,
 * centres the row when it fits and lays it out from the left inside a scroll area when it does
 * not; pressing a tab selects it, works out a scroll target that brings a neighbour into view,
 * animates to it and tells the delegate. Helpers build and show a strip of a given width with
 * numbered titles and read the scroll bar's value as the shown offset, which tests await because
 * scrolling animates.
 */
#include "UiTestHelpers.h"
#include "screens/QVTabButton.h"
#include "screens/QVTabView.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records each index the strip reports, in order.
class RecordingDelegate : public QObject, public QVTabViewDelegate {
 public:
  void tabViewDidSelectAtIndex(QVTabView* /*tabView*/, int index) override { selected.push_back(index); }
  std::vector<int> selected;
};

QStringList titles(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QStringLiteral("标签%1").arg(i);
  return list;
}

// Every strip is 40 points tall and shown, so geometry and visibility are real.
std::unique_ptr<QVTabView> shownStrip(int width, int count) {
  auto strip = std::make_unique<QVTabView>(QRect(0, 0, width, 40));
  strip->setUpWithTabs(titles(count));
  strip->show();
  return strip;
}

int shownOffset(const QVTabView& strip) { return strip.scrollView()->horizontalScrollBar()->value(); }

TEST(QVTabView, LaysTabsOutCentredWhenTheyFitAndFromTheLeftWhenTheyScroll) {
  struct Case {
    int width;
    int count;
    int firstX;
    int scrollRange;
  };
  // Three tabs in 320 take 240 and start at (320 − 240) / 2 = 40; four fill it exactly; five need
  // 400, start at 0 and scroll 80; one tab in 375 starts at 147, (375 − 80) / 2 rounded down; no
  // tabs puts the start at the centre, 160.
  const Case cases[] = {
      {320, 3, 40, 0}, {320, 4, 0, 0}, {320, 5, 0, 80}, {375, 1, 147, 0}, {320, 0, 160, 0},
  };
  for (const Case& c : cases) {
    auto strip = shownStrip(c.width, c.count);
    ASSERT_EQ(strip->tabButtons().size(), c.count);
    for (int i = 0; i < c.count; ++i) {
      const QVTabButton* button = strip->tabButtons().at(i);
      EXPECT_EQ(button->geometry(), QRect(c.firstX + 80 * i, 0, 80, 40)) << c.count << " tabs, tab " << i;
      EXPECT_EQ(button->text(), titles(c.count).at(i));
      EXPECT_FALSE(button->isSelected());
    }
    EXPECT_EQ(strip->scrollView()->horizontalScrollBar()->maximum(), c.scrollRange) << c.count << " tabs";
  }
}

TEST(QVTabView, SettingUpAgainReplacesTheTabs) {
  auto strip = shownStrip(320, 5);
  // Setting up again deletes the old buttons, leaving only two, and centres the new pair at (320 −
  // 160) / 2 = 80.
  strip->setUpWithTabs({"最新", "最热"});
  ASSERT_EQ(strip->tabButtons().size(), 2);
  EXPECT_EQ(strip->findChildren<QVTabButton*>().size(), 2);
  EXPECT_EQ(strip->tabButtons().at(0)->x(), 80);
  EXPECT_EQ(strip->tabs(), QStringList({"最新", "最热"}));
}

TEST(QVTabView, PressingATabSelectsItScrollsANeighbourIntoViewAndTellsTheDelegate) {
  auto strip = shownStrip(320, 5);
  RecordingDelegate delegate;
  strip->setDelegate(&delegate);

  struct Press {
    int index;
    int offset;  // where the strip scrolls to
  };
  // Tabs span 0-400 in a 320 strip, so offsets run 0 to 80.
  const Press presses[] = {
      {3, 80},          // right edge 320 + a neighbour - 320
      {4, 80},          // the last tab has no neighbour: 400 - 320
      {1, 0},           // left edge 80 is not left of 80: 160 + 80 - 320 < 0
      {4, 80}, {0, 0},  // left of the offset, and the first tab: its own left edge
      {2, 0},           // 240 + 80 - 320
  };
  // Each press must tell the delegate once; no press here hits the tab already selected.
  std::vector<int> expectedSelections;
  for (const Press& press : presses) {
    tunora::test::click(strip->tabButtons().at(press.index));
    expectedSelections.push_back(press.index);
    EXPECT_EQ(strip->selectedTabIndex(), press.index);
    EXPECT_EQ(strip->contentOffsetTarget(), press.offset) << "tab " << press.index;
    // The target is final at once, but the scroll animates, so the shown offset is awaited.
    ASSERT_TRUE(tunora::test::waitUntil([&] { return shownOffset(*strip) == press.offset; }))
        << "tab " << press.index << " shows offset " << shownOffset(*strip);
    for (int i = 0; i < 5; ++i) {
      const QVTabButton* button = strip->tabButtons().at(i);
      EXPECT_EQ(button->isSelected(), i == press.index);
      // Only the selected button shows its triangle.
      EXPECT_EQ(button->triangleView()->isVisible(), i == press.index);
    }
  }
  EXPECT_EQ(delegate.selected, expectedSelections);
}

// A table gives its section header the table's width, whatever the strip was
// made with; every tab must still be reachable in the final width.
TEST(QVTabView, AResizedStripLaysItsTabsOutAgainAndEveryTabCanBeReached) {
  auto strip = shownStrip(640, 7);
  // Narrowed to 375, the seven tabs span 560 points, start at 0 and scroll up to 560 − 375 = 185.
  strip->resize(375, 40);
  EXPECT_EQ(strip->scrollView()->geometry(), QRect(0, 0, 375, 40));
  EXPECT_EQ(strip->tabButtons().at(0)->x(), 0);
  EXPECT_EQ(strip->scrollView()->horizontalScrollBar()->maximum(), 560 - 375);
  for (int index = 1; index < 7; ++index) {
    tunora::test::click(strip->tabButtons().at(index));
    ASSERT_TRUE(tunora::test::waitUntil([&] { return shownOffset(*strip) == strip->contentOffsetTarget(); }));
    const QVTabButton* pressed = strip->tabButtons().at(index);
    const int left = pressed->x() - shownOffset(*strip);
    // After each press the whole pressed button lies within the 375 points on screen.
    EXPECT_TRUE(left >= 0 && left + 80 <= 375) << "tab " << index << " shows from " << left;
  }
  strip->resize(640, 40);
  // Widened again to 640, the 560 points fit: they are centred at 40 and the offset goes back to
  // 0.
  EXPECT_EQ(strip->tabButtons().at(0)->x(), 40) << "centred again once they fit";
  EXPECT_EQ(shownOffset(*strip), 0);
}

TEST(QVTabView, TheWheelScrollsTheStripSideways) {
  auto strip = shownStrip(375, 7);
  struct Turn {
    QPoint angle;
    int offset;
  };
  // One notch is one tab; the strip stops at both ends.
  const Turn turns[] = {{{0, -120}, 80}, {{-240, 0}, 185}, {{0, 120}, 105}, {{0, 480}, 0}};
  for (const Turn& turn : turns) {
    // Each 120 units of angle move 80 points, on either axis, and the result is held within 0 to
    // 185: 80, then 80 + 160 = 240 held to 185, then 105, then 105 − 320 held to 0.
    tunora::test::turnWheel(strip.get(), {200, 20}, turn.angle);
    EXPECT_EQ(shownOffset(*strip), turn.offset) << turn.angle.x() << "," << turn.angle.y();
  }
  auto fitting = shownStrip(375, 3);
  // turnWheel tells whether the strip took the event; a strip that fits declines it.
  EXPECT_FALSE(tunora::test::turnWheel(fitting.get(), {100, 20}, {0, -120}))
      << "a strip that does not scroll leaves the wheel to its holder";
}

TEST(QVTabView, LeftOfTheOffsetANeighbourOnTheLeftShows) {
  auto strip = shownStrip(160, 5);  // two tabs show; offsets run 0 to 240
  tunora::test::click(strip->tabButtons().at(4));
  ASSERT_TRUE(tunora::test::waitUntil([&] { return shownOffset(*strip) == 240; }));
  tunora::test::click(strip->tabButtons().at(2));  // left edge 160 < 240: 160 - 80
  EXPECT_EQ(strip->contentOffsetTarget(), 80);
  EXPECT_TRUE(tunora::test::waitUntil([&] { return shownOffset(*strip) == 80; }));
}

TEST(QVTabView, PressingTheSelectedTabAgainTellsNothing) {
  auto strip = shownStrip(320, 3);
  RecordingDelegate delegate;
  strip->setDelegate(&delegate);
  // Selecting in code tells the delegate once; selecting the same tab again, by click or by call,
  // tells it nothing.
  strip->setSelectedIndex(1);
  tunora::test::click(strip->tabButtons().at(1));
  strip->setSelectedIndex(1);
  EXPECT_EQ(delegate.selected, std::vector<int>{1});
  EXPECT_TRUE(strip->tabButtons().at(1)->isSelected());
}

TEST(QVTabView, IndexesPastTheTabsAreIgnored) {
  auto strip = shownStrip(320, 3);
  RecordingDelegate delegate;
  strip->setDelegate(&delegate);
  strip->setSelectedIndex(1);
  // Indexes outside the tabs are ignored for both selection and titles; processEvents lets any
  // queued update run before the checks.
  strip->setSelectedIndex(3);
  strip->setSelectedIndex(-1);
  strip->setTitle("新", 3);
  QApplication::processEvents();
  EXPECT_EQ(strip->selectedTabIndex(), 1);
  EXPECT_EQ(delegate.selected, std::vector<int>{1});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(strip->tabButtons().at(i)->text(), titles(3).at(i));
}

TEST(QVTabView, ANewTitleKeepsTheTabsSelection) {
  auto strip = shownStrip(320, 3);
  strip->setSelectedIndex(2);
  // The strip keeps the tab's selection through a new title, although a lone button's setTitle
  // deselects it; the text change may be queued, hence the wait.
  strip->setTitle("热门(3)", 2);
  strip->setTitle("最新(9)", 0);
  ASSERT_TRUE(tunora::test::waitUntil([&] { return strip->tabButtons().at(0)->text() == "最新(9)"; }));
  EXPECT_EQ(strip->tabButtons().at(2)->text(), "热门(3)");
  EXPECT_TRUE(strip->tabButtons().at(2)->isSelected());
  EXPECT_FALSE(strip->tabButtons().at(0)->isSelected());
}

TEST(QVTabView, ADelegateThatWentAwayIsNotCalled) {
  auto strip = shownStrip(320, 3);
  auto delegate = std::make_unique<RecordingDelegate>();
  strip->setDelegate(delegate.get());
  // The delegate is deleted before the click; the click must still select the tab.
  delegate.reset();
  tunora::test::click(strip->tabButtons().at(2));
  EXPECT_EQ(strip->selectedTabIndex(), 2);
}

TEST(QVTabButton, ShowsTheTriangleAtTheBottomCentreOnlyWhileSelectedAndANewTitleDeselects) {
  QVTabButton button(QRect(0, 0, 80, 40));
  button.show();
  // The 10×7 triangle is centred, (80 − 10) / 2 = 35, and sits on the bottom edge, 40 − 7 = 33.
  EXPECT_EQ(button.triangleView()->geometry(), QRect(35, 33, 10, 7));
  EXPECT_FALSE(button.triangleView()->isVisible());
  EXPECT_EQ(button.textColor(), QColor(Qt::lightGray));
  EXPECT_EQ(button.selectedTextColor(), QColor(0, 213, 250));

  button.setSelected(true);
  EXPECT_TRUE(button.triangleView()->isVisible());
  // A new title on the button by itself clears its selection and hides the triangle.
  button.setTitle("歌手");
  EXPECT_FALSE(button.isSelected());
  EXPECT_FALSE(button.triangleView()->isVisible());
}

}  // namespace
