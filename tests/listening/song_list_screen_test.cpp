/*
 * Opens the song list screen through the router for a tag route and checks what it asks the
 * server, how it sits under the navigation bar, and what a tap reports. SetUp registers the
 * listening routes and primes the loopback server with five songs before the route is resolved. It
 * then puts the screen under a QVPortraitNavigationController in a visible window, so the screen's
 * first request meets that reply.
 */
#include "LoopbackApiServer.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "listening/ListeningRoutes.h"
#include "listening/QVSongListVC.h"
#include "listening_support.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/ScreenRouter.h"
#include "songgrid/QVSongCollectionViewCell.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using tunora::test::ApiReply;
using tunora::test::waitUntil;

class SongListScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    registerListeningRoutes();
    server_.reply("GET", "song", ApiReply::envelope(tunora::test::songPage(0, 5)));
    auto screen = ScreenRouter::shared().screenForRoute("/song/?tagName=古风");
    ASSERT_NE(screen, nullptr);
    // qobject_cast gives null, not a wrong pointer, if the route resolved to another kind of
    // screen.
    page_ = qobject_cast<QVSongListVC*>(screen.release());
    ASSERT_NE(page_, nullptr);
    stack_ = new QVPortraitNavigationController(page_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
  }

  tunora::test::LoopbackApiServer server_;
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  QVSongListVC* page_ = nullptr;
  QVPortraitNavigationController* stack_ = nullptr;
};

TEST_F(SongListScreenTest, ListsTheTagsSongsMostRecommendedFirstUnderTheTag) {
  ASSERT_TRUE(server_.waitForRequests(1));
  const auto request = server_.received().front();
  EXPECT_EQ(request.path, "song");
  EXPECT_EQ(request.param("tagName"), "古风");
  // The route carries only the tag; the order and page size come from the screen itself.
  EXPECT_EQ(request.param("orderBy"), "recommendValue DESC");
  EXPECT_EQ(request.param("limit"), "20");

  auto* title = tunora::test::findByName<QLabel>(page_->navigationItem().titleView(), "titleLabel");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "古风");
  EXPECT_EQ(stack_->navigationBar()->backgroundOverlayColor(), QColor(0x1A, 0x1B, 0x1F));
  EXPECT_FALSE(stack_->navigationBar()->isShadowLineVisible());

  auto* grid = page_->collectionView();
  ASSERT_TRUE(waitUntil([&] { return grid->numberOfItemsInSection(0) == 5; }));
  // The exact frame of item {0, 1} pins the grid's item size and spacing.
  EXPECT_EQ(grid->collectionViewLayout().frameOf({platform::ui::ElementKind::Cell, {0, 1}}),
            QRectF(193, 12, 169, 219));
  auto* cell = qobject_cast<QVSongCollectionViewCell*>(grid->cellForItemAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), "歌s0");
  // The first cell's top must lie between 64 and 64 + 12 in the page view, below the bars.
  EXPECT_LE(cell->mapTo(page_->view(), QPoint(0, 0)).y(), 64 + 12) << "the grid starts below the bars";
  EXPECT_GE(cell->mapTo(page_->view(), QPoint(0, 0)).y(), 64);
}

TEST_F(SongListScreenTest, ATapReportsTheSongsPosition) {
  auto* grid = page_->collectionView();
  ASSERT_TRUE(waitUntil([&] { return grid->numberOfItemsInSection(0) == 5; }));
  tunora::test::click(grid->cellForItemAtIndexPath({0, 2}));
  const QJsonObject parameters = tunora::test::waitForTracked("home_song.click");
  EXPECT_EQ(parameters.value("type").toString(), "recommend");
  // The position is 1-based, so the item at index 2 reports "3".
  EXPECT_EQ(parameters.value("position").toString(), "3");
}

}  // namespace
