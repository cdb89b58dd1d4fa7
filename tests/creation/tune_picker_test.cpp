/*
 * Drives the tune picker screen against a fake server that answers the "tune" endpoint. It covers
 * each tab's first request and its paged follow-up, and the scroll position kept when returning to
 * a loaded tab. It also covers the one-time tip view, what a pick opens depending on whether a
 * singer is already chosen, and the cancel closure left on the shared creation state. Each screen
 * test starts from the picker already showing twenty rows of the first tab, and a last test lays
 * out a single tune cell for several difficulties.
 */
#include "PickerFixtures.h"
#include "RequestWaits.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSingerListVC.h"
#include "creation/QVTuneListFirstShowView.h"
#include "creation/QVTuneListVC.h"
#include "creation/QVTuneListViewModel.h"
#include "creation/QVTuneTableViewCell.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "screens/QVTabButton.h"
#include "screens/Routes.h"

#include <QLabel>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::PickerScreenTest;
using tunora::test::ReceivedRequest;
using tunora::test::tunePage;
using tunora::test::waitUntil;

// Full pages on page 0 of every tab; later pages empty.
ApiReply pagedTunes(const ReceivedRequest& request) {
  // A request with a page parameter gets an empty list, which ends the list. A request without one
  // gets twenty tunes named from the tab's filter value plus a hyphen and an index, e.g. "hot
  // DESC-0" to "hot DESC-19" for the first tab.
  if (request.param("page")) return ApiReply::envelope(json::array());
  // difficulty takes precedence over orderBy when both are sent. With neither, the prefix is just
  // "-".
  const std::string tab = request.param("difficulty").value_or(request.param("orderBy").value_or(""));
  return ApiReply::envelope(tunePage(tab + "-", 0, 20));
}

class TunePickerTest : public PickerScreenTest {
 protected:
  void SetUp() override {
    PickerScreenTest::SetUp();
    server.reply("GET", "tune", pagedTunes);
    picker = open<QVTuneListVC>(Routes::kTuneSelect);
    ASSERT_NE(picker, nullptr);
    // Waiting for the first page here means every test begins with the first tab loaded.
    ASSERT_TRUE(waitUntil([&] { return rows() == 20; }));
  }
  int rows() { return picker->tableView()->numberOfRowsInSection(0); }

  QVTuneListVC* picker = nullptr;
};

TEST_F(TunePickerTest, EachTabAsksForItsOwnFilterAndPagesWithoutPageZero) {
  struct Case {
    int tab;
    std::optional<std::string> orderBy;
    std::optional<std::string> difficulty;
  };
  // The first two tabs sort by orderBy and send no difficulty. Tabs 2 to 6 filter on difficulty 1
  // to 5 and send no orderBy.
  const Case cases[] = {
      {0, "hot DESC", {}}, {1, "createTime DESC", {}}, {2, {}, "1"}, {3, {}, "2"}, {4, {}, "3"}, {5, {}, "4"},
      {6, {}, "5"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.tab);
    const std::size_t before = requestsFor("tune").size();
    // Tab 0 is already selected and loaded by SetUp, so its only request is the first one
    // recorded.
    if (test.tab != 0) picker->tabView()->setSelectedIndex(test.tab);
    ASSERT_TRUE(waitForRequestsFor("tune", test.tab == 0 ? 1 : before + 1));
    const ReceivedRequest first = requestsFor("tune").back();
    EXPECT_EQ(first.param("orderBy"), test.orderBy);
    EXPECT_EQ(first.param("difficulty"), test.difficulty);
    EXPECT_EQ(first.param("limit"), "20");
    // The first page is asked for with no page parameter at all, not with page 0.
    EXPECT_FALSE(first.param("page"));
    ASSERT_TRUE(waitUntil([&] { return rows() == 20 && !picker->listViewModel()->isLoading(); }));

    // The next page, asked for here or already by the table nearing its end.
    picker->listViewModel()->tryLoadMoreData();
    EXPECT_TRUE(waitUntil([&] {
      const auto sent = requestsFor("tune");
      return std::any_of(sent.begin(), sent.end(), [&](const ReceivedRequest& next) {
        return next.param("page") == "1" && next.param("orderBy") == test.orderBy &&
               next.param("difficulty") == test.difficulty && next.param("limit") == "20";
      });
    }));
    // The empty page ends the list.
    ASSERT_TRUE(waitUntil([&] { return picker->listViewModel()->isEnd(); }));
    // The empty page adds no rows, leaving the twenty from the first page.
    EXPECT_EQ(rows(), 20);
  }
}

TEST_F(TunePickerTest, SwitchingBackRestoresTheScrollPositionWithoutReloading) {
  auto* table = picker->tableView();
  // Offset 600 on the first tab is what must come back after the round trip through tab 4.
  table->setContentOffset({0, 600});
  picker->tabView()->setSelectedIndex(4);
  ASSERT_TRUE(waitUntil([&] {
    const auto sent = requestsFor("tune");
    return std::any_of(sent.begin(), sent.end(), [](const ReceivedRequest& request) {
      return request.param("difficulty") == "3" && !request.param("orderBy") && !request.param("page");
    });
  }));
  ASSERT_TRUE(waitUntil([&] { return rows() == 20 && !picker->listViewModel()->isLoading(); }));
  EXPECT_EQ(picker->selectedTabIndex(), 4);

  const std::size_t sent = requestsFor("tune").size();
  // Returning to a tab that is already loaded must neither send a request nor reset the offset.
  // Row 8 still shows the first tab's tune, not tab 4's.
  picker->tabView()->setSelectedIndex(0);
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(requestsFor("tune").size(), sent);
  EXPECT_EQ(table->contentOffset(), QPointF(0, 600));
  auto* cell = qobject_cast<QVTuneTableViewCell*>(table->cellForRowAtIndexPath({0, 8}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), "歌曲hot DESC-8");
}

TEST_F(TunePickerTest, TheTipShowsOnTheFirstVisitOnly) {
  // The picker of SetUp may not be the process's first; this one is.
  platform::UserDefaults::remove(QVTuneListFirstShowView::kShownKey);
  window.setRootScreen(nullptr);
  picker = open<QVTuneListVC>(Routes::kTuneSelect);
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(picker->tuneListFirstShowView(), nullptr);
  EXPECT_TRUE(picker->tuneListFirstShowView()->isVisible());
  picker->tabView()->setSelectedIndex(1);  // another tab hides it
  EXPECT_TRUE(waitUntil([&] { return picker->tuneListFirstShowView() == nullptr; }));

  // A picker built after the tip has been shown once does not create the tip again.
  QVTuneListVC second;
  second.view();
  EXPECT_EQ(second.tuneListFirstShowView(), nullptr);
}

TEST_F(TunePickerTest, APickWithoutSingerOpensTheSingerPickerAndTheCancelClosureForgetsTheTune) {
  // Row 2 of the first tab is tune "hot DESC-2". With no singer chosen, the flow moves to the
  // singer picker, which keeps working on the same creation flow.
  tunora::test::click(picker->tableView()->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<QVSingerListVC*>(stack->topScreen()) != nullptr; }));
  EXPECT_EQ(qobject_cast<QVSingerListVC*>(stack->topScreen())->creationFlow(), flow)
      << "the next screen works on the same song";
  auto& state = this->state();
  ASSERT_NE(state.tune(), nullptr);
  EXPECT_EQ(state.tune()->_id, "hot DESC-2");
  // The tracked click carries a one-based position, so row 2 reports "3", along with the tune's
  // title.
  const QJsonObject event = tunora::test::waitForTracked("create.flow_select.tune_tune.click");
  EXPECT_EQ(event.value("type").toString(), "热门");
  EXPECT_EQ(event.value("position").toString(), "3");
  EXPECT_EQ(event.value("name").toString(), "歌曲hot DESC-2");

  ASSERT_TRUE(state.cancelBlock);
  // The cancel closure pops back to the picker and clears the tune set by the pick.
  state.cancelBlock();
  EXPECT_TRUE(waitUntil([&] { return stack->topScreen() == picker; }));
  EXPECT_EQ(state.tune(), nullptr);
}

TEST_F(TunePickerTest, APickWithASingerOpensTheLyricEditorAndComingBackForgetsOnlyTheTune) {
  auto& state = this->state();
  state.setSinger(tunora::test::singerFixture("s1"));
  // With a singer already set, picking row 0 skips the singer picker and opens the lyric editor
  // directly.
  tunora::test::click(picker->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<QVLyricEditVC*>(stack->topScreen()) != nullptr; }));
  EXPECT_NE(state.tune(), nullptr);

  // Cancelling from here clears the tune but must keep the singer that was set before the pick.
  state.cancelBlock();
  ASSERT_TRUE(waitUntil([&] { return stack->topScreen() == picker; }));
  EXPECT_EQ(state.tune(), nullptr);
  ASSERT_NE(state.singer(), nullptr);
  EXPECT_EQ(state.singer()->_id, "s1");
}

TEST_F(TunePickerTest, TheCancelClosureDoesNothingOnceThePickerIsGone) {
  tunora::test::click(picker->tableView()->cellForRowAtIndexPath({0, 0}));
  auto& state = this->state();
  ASSERT_TRUE(state.cancelBlock);
  // The QPointer becomes null once the picker is destroyed, which is what the wait below relies
  // on.
  const QPointer<QVTuneListVC> gone(picker);
  window.setRootScreen(nullptr);
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
  // With the picker gone, the closure must do nothing, so the tune picked earlier stays on the
  // state.
  state.cancelBlock();
  EXPECT_NE(state.tune(), nullptr);
}

TEST(TuneCellTest, StarsFollowTheDifficultyAndTheIntroMovesUpWithoutThem) {
  struct Case {
    quint64 difficulty;
    int stars;
    int introTop;
  };
  QVTuneTableViewCell cell;
  cell.resize(375, 84);
  // Each case gives a difficulty, the expected star count and the intro's top edge. Difficulty 0
  // hides the difficulty label and moves the intro up from 56 to 38, the row where the stars would
  // sit.
  for (const Case& test : {Case{3, 3, 56}, Case{0, 0, 38}, Case{5, 5, 56}}) {
    SCOPED_TRACE(test.difficulty);
    auto tune = tunora::test::tuneFixture("t1");
    tune->difficulty = test.difficulty;
    tune->originalSinger = "周华";
    cell.setUpWithTune(tune);
    ASSERT_EQ(cell.starIcons().size(), test.stars);
    for (int star = 0; star < test.stars; ++star) {
      // Stars are 12-pixel squares at y 38, spaced 14 apart starting at x 120, so star 2 sits at x
      // 148.
      EXPECT_EQ(cell.starIcons()[star]->geometry(), QRect(120 + 14 * star, 38, 12, 12));
    }
    EXPECT_EQ(cell.difficultyLabel()->isHidden(), test.difficulty == 0);
    EXPECT_EQ(cell.introLabel()->text(), "原唱/周华");
    EXPECT_EQ(cell.introLabel()->y(), test.introTop);
  }
  auto noSinger = tunora::test::tuneFixture("t2");
  // A tune with no original singer gets an empty intro, while its title still comes from the
  // fixture.
  cell.setUpWithTune(noSinger);
  EXPECT_EQ(cell.introLabel()->text(), "");
  EXPECT_EQ(cell.titleLabel()->text(), "小星星");
}

}  // namespace
