/*
 * Drives a browse page through a loopback API server in a window 375 points wide and 667 high, as
 * the frames below show. It checks the page's layout, the navigation bar fade, the tab strip
 * sticking, each tab's list and offset, song taps, and reloading after a memory warning. The
 * fixture builds the page, its navigation stack and the window for each test, then waits for the
 * first tab's 30 songs, so every test starts from a loaded grid. The last test checks the fade
 * rules on their own.
 */
#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "listening/QVBrowseCollectionVC.h"
#include "listening_support.h"
#include "model/QVSongModel.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "screens/QVNavigationBarFade.h"
#include "screens/QVPortraitNavigationController.h"
#include "songgrid/QVSongCollectionViewCell.h"

#include <gtest/gtest.h>

namespace {

using platform::ui::CollectionView;
using platform::ui::ElementKind;
using platform::ui::IndexPath;
using tunora::test::ApiReply;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

// A page of the browse layout with a plain 300-point header.
class PlainBrowseVC : public QVBrowseCollectionVC {
 public:
  // Each tapped song as its id, or an empty string when it has none, with its row, in tap order.
  std::vector<std::pair<QString, int>> selected;
  // How many times the bottom bar was pressed.
  int pressed = 0;

 protected:
  QStringList tabTitles() const override { return {"热门", "最新"}; }
  void configureSongList(QVSongListViewModel& list, int tab) override {
    // The tab index picks the order the list asks the server for, and the fixture's server keys
    // its answer on this value.
    list.orderBy = tab == 0 ? "playCount DESC" : "createTime DESC";
  }
  // Section 0 gets a 300-point header, which also sets the sticking threshold of 300 - 64 checked
  // below.
  double headerHeight() const override { return 300; }
  void registerHeaderClass(CollectionView& grid) override {
    grid.registerSupplementaryViewClass<platform::ui::ReusableView>(ElementKind::SectionHeader, "Header");
  }
  platform::ui::ReusableView* headerView(CollectionView& grid, const IndexPath& indexPath) override {
    return grid.dequeueReusableSupplementaryView(ElementKind::SectionHeader, "Header", indexPath);
  }
  void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) override {
    selected.emplace_back(song->_id.value_or(""), row);
  }
  BottomBar bottomBar() const override { return {"选此歌曲进行创作", QColor(0, 213, 250)}; }
  void bottomBarPressed() override { ++pressed; }
};

class BrowseLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    // 30 songs on each tab; each answer says which order it was for.
    server_.reply("GET", "song", [](const ReceivedRequest& request) {
      // Tab 1's order gets songs numbered from 100 and tab 0's from 0, so a test can tell which
      // list a cell shows.
      const bool latest = request.param("orderBy") == "createTime DESC";
      // Any page parameter means a later page, which comes back empty, so each list stops at 30.
      const bool firstPage = !request.param("page");
      return ApiReply::envelope(firstPage ? tunora::test::songPage(latest ? 100 : 0, 30)
                                          : nlohmann::json::array());
    });
    stack_ = new QVPortraitNavigationController(page_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
    grid_ = page_->collectionView();
    // Section 1 holds the songs, so 30 items there means the first tab's first page has arrived.
    ASSERT_TRUE(waitUntil([&] { return grid_->numberOfItemsInSection(1) == 30; }));
  }
  // Counts every request received so far whose orderBy equals the given order, whatever its path.
  std::size_t requestsFor(const std::string& order) const {
    std::size_t count = 0;
    for (const auto& request : server_.received()) count += request.param("orderBy") == order ? 1 : 0;
    return count;
  }
  // The overlay's alpha is the bar's fade: 0 over the header and 255 once the strip sticks.
  QColor barOverlay() const { return stack_->navigationBar()->backgroundOverlayColor(); }

  tunora::test::LoopbackApiServer server_;
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  PlainBrowseVC* page_ = new PlainBrowseVC;
  QVPortraitNavigationController* stack_ = nullptr;
  CollectionView* grid_ = nullptr;
};

TEST_F(BrowseLayoutTest, TwoSectionsHeaderThenStripThenTheGridUnderTheBottomBar) {
  EXPECT_EQ(grid_->numberOfSections(), 2);
  EXPECT_EQ(grid_->numberOfItemsInSection(0), 0);
  const auto& layout = grid_->collectionViewLayout();
  EXPECT_EQ(layout.frameOf({ElementKind::SectionHeader, {0, 0}}), QRectF(0, 0, 375, 300));
  EXPECT_EQ(layout.frameOf({ElementKind::SectionHeader, {1, 0}}), QRectF(0, 300, 375, 44));
  // Cells start 12 points below the 44-point strip, at 300 + 44 + 12 = 356; columns of 169 with
  // 12-point margins and gap put the second at 12 + 169 + 12 = 193, and the next row 219 + 12
  // lower, at 587.
  EXPECT_EQ(layout.frameOf({ElementKind::Cell, {1, 0}}), QRectF(12, 356, 169, 219));
  EXPECT_EQ(layout.frameOf({ElementKind::Cell, {1, 1}}), QRectF(193, 356, 169, 219));
  EXPECT_EQ(layout.frameOf({ElementKind::Cell, {1, 2}}), QRectF(12, 587, 169, 219));
  EXPECT_EQ(page_->tabView()->parentWidget(), page_->tabReusableView());
  // The bottom inset matches the 49-point bar, so the last row can scroll clear of it.
  EXPECT_EQ(grid_->contentInset(), (platform::ui::EdgeInsets{0, 0, 49, 0}));

  auto* bar = page_->createSongBtn();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(0, 667 - 49, 375, 49));
  EXPECT_EQ(bar->currentTitle(), "选此歌曲进行创作");
  tunora::test::click(bar);
  EXPECT_EQ(page_->pressed, 1);
  page_->view()->resize(375, 600);
  EXPECT_EQ(bar->geometry(), QRect(0, 600 - 49, 375, 49)) << "the bar keeps to the bottom edge";
}

TEST_F(BrowseLayoutTest, BarFadesInAndTheStripSticksFromTheThreshold) {
  // The threshold is the header height less the bar: 300 - 64 = 236.
  ASSERT_EQ(page_->barHeight(), 64);
  ASSERT_EQ(page_->offsetYThresHold(), 300 - 64);
  EXPECT_EQ(barOverlay().alpha(), 0) << "clear over the header at rest";
  EXPECT_FALSE(stack_->navigationBar()->isShadowLineVisible());

  // Halfway to the threshold, 118 of 236, the overlay is half opaque.
  grid_->setContentOffset({0, 118});
  EXPECT_NEAR(barOverlay().alphaF(), 0.5, 0.01);
  EXPECT_FALSE(page_->shouldStickTabView());

  // Sticking starts exactly at the threshold, not half a point before it.
  grid_->setContentOffset({0, 235.5});
  EXPECT_FALSE(page_->shouldStickTabView());
  grid_->setContentOffset({0, 236});
  EXPECT_TRUE(page_->shouldStickTabView());
  EXPECT_EQ(barOverlay().alpha(), 255);
  // Once it sticks, the strip moves out of the grid into the page's view, just under the 64-point
  // bar.
  EXPECT_EQ(page_->tabView()->parentWidget(), page_->view());
  EXPECT_EQ(page_->tabView()->geometry(), QRect(0, 64, 375, 44));

  grid_->setContentOffset({0, 900});
  EXPECT_EQ(page_->tabView()->geometry(), QRect(0, 64, 375, 44)) << "it stays while the grid scrolls";

  // Scrolling back under the threshold returns the strip to its reusable view, at that view's
  // origin.
  grid_->setContentOffset({0, 100});
  EXPECT_FALSE(page_->shouldStickTabView());
  EXPECT_EQ(page_->tabView()->parentWidget(), page_->tabReusableView());
  EXPECT_EQ(page_->tabView()->pos(), QPoint(0, 0));
}

TEST_F(BrowseLayoutTest, EachTabKeepsItsListAndOffsetAndLoadsOnlyOnItsFirstShowing) {
  // Only the first tab has loaded during SetUp.
  ASSERT_EQ(requestsFor("playCount DESC"), 1U);
  ASSERT_EQ(requestsFor("createTime DESC"), 0U);
  // Tab 0 is scrolled so its offset can be checked on the way back.
  grid_->setContentOffset({0, 500});

  page_->tabView()->setSelectedIndex(1);
  EXPECT_EQ(page_->selectedTabIndex(), 1);
  EXPECT_EQ(page_->shownSongList(), page_->latestSongListViewModel());
  EXPECT_EQ(grid_->contentOffset(), QPointF(0, 0)) << "a new list starts at its top";
  ASSERT_TRUE(waitUntil([&] { return page_->latestSongListViewModel()->objects()->size() == 30; }));
  EXPECT_EQ(requestsFor("createTime DESC"), 1U);
  ASSERT_TRUE(waitUntil([&] { return grid_->numberOfItemsInSection(1) == 30; }));
  EXPECT_EQ(page_->latestSongListViewModel()->songAt(0)->_id, "s100");
  grid_->setContentOffset({0, 40});

  // Going back restores each tab's own offset and sends no request, since its list already holds
  // songs.
  page_->tabView()->setSelectedIndex(0);
  EXPECT_EQ(grid_->contentOffset(), QPointF(0, 500)) << "back to where the list was";
  EXPECT_EQ(requestsFor("playCount DESC"), 1U) << "no request for a list that has songs";
  page_->tabView()->setSelectedIndex(1);
  EXPECT_EQ(grid_->contentOffset(), QPointF(0, 40));
  EXPECT_EQ(requestsFor("createTime DESC"), 1U);
}

TEST_F(BrowseLayoutTest, TappingASongTellsThePageWhichSongOfTheShownTab) {
  grid_->setContentOffset({0, 300});
  // Scrolling first puts the fourth song's cell on screen for the lookup.
  auto* cell = grid_->cellForItemAtIndexPath({1, 3});
  ASSERT_NE(cell, nullptr);
  tunora::test::click(cell);
  ASSERT_EQ(page_->selected.size(), 1U);
  EXPECT_EQ(page_->selected[0], std::make_pair(QString("s3"), 3));
}

TEST_F(BrowseLayoutTest, OutOfSightAMemoryWarningDropsThePageAndTheNextShowingLoadsAfresh) {
  // Covering the page with another screen puts it out of sight, so the memory warning can unload
  // its view.
  stack_->pushScreen(new QVBaseVC, false);
  const std::size_t before = server_.receivedCount();
  window_.receiveMemoryWarning();
  EXPECT_FALSE(page_->isViewLoaded());
  stack_->popScreen(false);
  ASSERT_TRUE(page_->isViewLoaded());
  // Showing it again rebuilds the view and sends at least one new request.
  ASSERT_TRUE(server_.waitForRequests(before + 1));
  // The old grid went with the unloaded view, so it is read again.
  grid_ = page_->collectionView();
  ASSERT_TRUE(waitUntil([&] { return grid_->numberOfItemsInSection(1) == 30; }));
  EXPECT_EQ(page_->tabView()->parentWidget(), page_->tabReusableView());
}

TEST(NavigationBarFadeTest, HomeAndPageRules) {
  // The home page at 375 points with a 64-point bar: banner 250, threshold 186.
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::homeAlpha(0, 186, 64), 192.0 / 378);
  // At and past the threshold the home alpha is 1, and far above the top it clamps to 0.
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::homeAlpha(186, 186, 64), 1);
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::homeAlpha(400, 186, 64), 1);
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::homeAlpha(-500, 186, 64), 0);
  // Here 93 of a 186 threshold gives 0.5, and offsets outside the range clamp to 0 and 1.
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::pageAlpha(93, 186), 0.5);
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::pageAlpha(-20, 186), 0);
  EXPECT_DOUBLE_EQ(QVNavigationBarFade::pageAlpha(500, 186), 1);
}

}  // namespace
