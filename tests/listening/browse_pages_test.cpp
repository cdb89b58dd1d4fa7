/*
 * Opens tune, singer and event pages by route against a loopback API server and checks the
 * requests they send, their titles and headers, when the create button works, which creation
 * screen it opens and with what, and how song taps open the song page. SetUp registers the
 * listening routes, the test routes and two creation flow routes that lead to CreationStartScreen,
 * plus canned answers for songs and the three objects. open builds a fresh navigation stack in the
 * window for each page, so opening a second page takes the first one's place. startedSong and
 * wayBack then read the creation screen on top.
 */
#include "CreationStartScreen.h"
#include "LoopbackApiServer.h"
#include "QtPrinters.h"
#include "RoutingTestScreens.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "listening/ListeningRoutes.h"
#include "listening/QVEventVC.h"
#include "listening/QVSingerVC.h"
#include "listening/QVTuneVC.h"
#include "listening_support.h"
#include "model/QVEventModel.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "network/QVAPIQueue.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"

#include <gtest/gtest.h>

namespace {

using tunora::test::ApiReply;
using tunora::test::CreationStartScreen;
using tunora::test::ReceivedRequest;
using tunora::test::routeOf;
using tunora::test::waitUntil;

class BrowsePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    registerListeningRoutes();
    tunora::test::registerTestRoutes();
    auto& router = ScreenRouter::shared();
    // Both creation flow steps resolve to a test screen that keeps the start it was given and its
    // way back.
    router.registerRoute<CreationStartScreen>("/create.flow/tune.select/", "QVTuneSelectVC");
    router.registerRoute<CreationStartScreen>("/create.flow/singer.select/", "QVSingerSelectVC");
    // Any song list gets 12 songs on its first page and an empty later page.
    server_.reply("GET", "song", [](const ReceivedRequest& request) {
      return ApiReply::envelope(request.param("page") ? nlohmann::json::array()
                                                      : tunora::test::songPage(0, 12));
    });
    // Canned objects for the route ids used below; single tests replace some of them with delayed
    // answers.
    server_.reply("GET", "tune/t9",
                  ApiReply::envelope({{"_id", "t9"}, {"name", "山海之间"}, {"songCount", 2}}));
    server_.reply("GET", "singer/g9", ApiReply::envelope({{"_id", "g9"}, {"name", "星野"}}));
    server_.reply("GET", "event/e9", ApiReply::envelope({{"_id", "e9"}, {"name", "夏日歌会"}}));
  }

  // The song the creation screen on top was begun with, once it is there.
  const QVCreationStart* startedSong(const QString& route) {
    // Waiting out the transition means the top screen has fully arrived; on timeout the result is
    // null.
    if (!waitUntil([&] { return routeOf(stack_->topScreen()) == route && !stack_->isTransitioning(); }))
      return nullptr;
    auto* next = dynamic_cast<CreationStartScreen*>(stack_->topScreen());
    // The result is null too when the screen was given no start.
    return next != nullptr && next->start ? &*next->start : nullptr;
  }
  std::function<void()> wayBack() const {
    auto* next = dynamic_cast<CreationStartScreen*>(stack_->topScreen());
    // The creation screen's callback for going back, or an empty function when the top screen is
    // not one.
    return next != nullptr ? next->backToStart : nullptr;
  }

  template <class Page>
  Page* open(const QString& route) {
    auto screen = ScreenRouter::shared().screenForRoute(route);
    // The cast checks that the router built the expected kind of page; release passes ownership on
    // only once the type is right.
    auto* page = dynamic_cast<Page*>(screen.get());
    if (page == nullptr) return nullptr;
    screen.release();
    // A new stack with a plain root screen is made for each call, so the page is pushed above it
    // and can be popped back to.
    stack_ = new QVPortraitNavigationController(new QVBaseVC);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
    stack_->pushScreen(page, false);
    return page;
  }
  // Every request so far with exactly this path, in arrival order.
  std::vector<ReceivedRequest> requestsTo(const std::string& path) const {
    std::vector<ReceivedRequest> found;
    for (const auto& request : server_.received()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  tunora::test::LoopbackApiServer server_;
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  QVPortraitNavigationController* stack_ = nullptr;
};

TEST_F(BrowsePagesTest, TheRouteIdNamesTheObjectAndFiltersTheLists) {
  struct Case {
    QString route;
    std::string objectPath;
    std::string filter;
    const char* title;
  };
  // Each case gives the route, the object request it should cause, the song list's filter
  // parameter and the title the page should show.
  for (const Case& c :
       {Case{"/tune/t9", "tune/t9", "tuneId", "原曲"}, Case{"/singer/g9", "singer/g9", "singerId", "歌手"},
        Case{"/event/e9", "event/e9", "eventId", "夏日歌会"}}) {
    // The last page's requests may still be arriving.
    const std::size_t songsBefore = requestsTo("song").size();
    auto* page = open<QVEntityPageVC>(c.route);
    ASSERT_NE(page, nullptr) << c.route.toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !requestsTo(c.objectPath).empty() && requestsTo("song").size() > songsBefore; }));
    // The first song request after songsBefore is this page's, and its filter must be the route's
    // id: section 2 of "/tune/t9" is "t9".
    const auto songs = requestsTo("song")[songsBefore];
    EXPECT_EQ(songs.param(c.filter), c.route.section(QLatin1Char('/'), 2).toStdString())
        << c.route.toStdString();
    EXPECT_EQ(songs.param("orderBy"), "playCount DESC");
    EXPECT_EQ(page->tabView()->tabs(), (QStringList{"热门", "最新"}));
    ASSERT_TRUE(waitUntil([&] {
      // Tune and singer pages show a fixed title, while the event page shows the event's name.
      auto* title = tunora::test::findByName<QLabel>(page->navigationItem().titleView(), "titleLabel");
      return title != nullptr && title->text() == c.title;
    })) << c.route.toStdString();

    // The second tab asks for the newest songs with the same filter.
    page->tabView()->setSelectedIndex(1);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("song").back().param("orderBy") == "createTime DESC"; }));
    EXPECT_EQ(requestsTo("song").back().param(c.filter), c.route.section(QLatin1Char('/'), 2).toStdString());
    // Clearing the root closes this page before the next case opens its own.
    window_.setRootScreen(nullptr);
  }
}

TEST_F(BrowsePagesTest, TuneHeaderFillsWhenTheTuneArrivesAndOnlyThenCanTheFlowStart) {
  // The tune answer comes 400 ms late, so the page can be checked before the tune is known.
  server_.reply("GET", "tune/t9",
                ApiReply{200, ApiReply::envelope({{"_id", "t9"}, {"name", "山海之间"}}).body,
                         std::chrono::milliseconds(400)});
  auto* page = open<QVTuneVC>("/tune/t9");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->tuneHeaderView() != nullptr; }));
  // The header already exists before the tune arrives, with an empty name.
  EXPECT_EQ(page->tuneHeaderView()->nameLabel()->text(), "");
  EXPECT_FALSE(page->createSongBtn()->isEnabled()) << "no tune to hand over yet";
  // Calling createSong directly, not through the disabled button, still must not start anything.
  page->createSong();
  EXPECT_EQ(stack_->topScreen(), page) << "nothing starts";

  ASSERT_TRUE(waitUntil([&] { return page->tuneHeaderView()->nameLabel()->text() == "山海之间"; }));
  EXPECT_TRUE(page->createSongBtn()->isEnabled());
  tunora::test::click(page->createSongBtn());
  // From a tune page the flow goes on to singer selection, carrying the tune alone.
  const QVCreationStart* song = startedSong("/create.flow/singer.select/");
  ASSERT_NE(song, nullptr);
  ASSERT_NE(song->tune, nullptr);
  EXPECT_EQ(song->tune->_id, "t9");
  EXPECT_EQ(song->singer, nullptr);
  EXPECT_FALSE(song->eventId);
  // Starting also leaves a tune_create tracking record.
  EXPECT_TRUE(waitUntil([] { return !tunora::test::trackedRecords("tune_create").empty(); }));

  // Refusing the download brings the stack back to the page.
  const auto back = wayBack();
  ASSERT_TRUE(back);
  back();
  // The page is on top again once the pop has finished.
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == page && !stack_->isTransitioning(); }));
}

TEST_F(BrowsePagesTest, ACancelCallbackOutlivingItsPageDoesNothing) {
  // A singer page starts the flow at tune selection with the singer alone.
  auto* page = open<QVSingerVC>("/singer/g9");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->createSongBtn()->isEnabled(); }));
  page->createSong();
  const QVCreationStart* song = startedSong("/create.flow/tune.select/");
  ASSERT_NE(song, nullptr);
  ASSERT_NE(song->singer, nullptr);
  EXPECT_EQ(song->singer->_id, "g9");
  EXPECT_EQ(song->tune, nullptr);
  const auto cancel = wayBack();
  ASSERT_TRUE(cancel);
  // The QPointer turns null once the page is deleted, which clearing the root brings about.
  QPointer<QVSingerVC> gone = page;
  window_.setRootScreen(nullptr);
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
  cancel();  // must neither crash nor touch the deleted page
}

TEST_F(BrowsePagesTest, EventShowsFromTheCacheFirstAndItsBarSlidesWithTheHeadersButton) {
  {
    // The first visit fetches the event, so the second visit can show it from the cache.
    auto* first = open<QVEventVC>("/event/e9");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitUntil([&] { return first->eventViewModel()->object() != nullptr; }));
    // Lets the queued API work finish before the page is closed.
    QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
    window_.setRootScreen(nullptr);
  }
  // The second answer has a new name and comes 500 ms late, so the cached name shows first.
  server_.reply("GET", "event/e9",
                ApiReply{200, ApiReply::envelope({{"_id", "e9"}, {"name", "夏日歌会·二"}}).body,
                         std::chrono::milliseconds(500)});
  auto* page = open<QVEventVC>("/event/e9");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->eventViewModel()->object() != nullptr; }));
  EXPECT_EQ(page->eventViewModel()->objectAs<QVEventModel>()->name, "夏日歌会") << "the cached event";
  ASSERT_TRUE(
      waitUntil([&] { return page->eventViewModel()->objectAs<QVEventModel>()->name == "夏日歌会·二"; }));

  auto* grid = page->collectionView();
  ASSERT_TRUE(
      waitUntil([&] { return page->eventHeaderView() != nullptr && grid->numberOfItemsInSection(1) == 12; }));
  platform::ui::Button* bar = page->createSongBtn();
  EXPECT_EQ(bar->y(), page->view()->height()) << "hidden while the header's button shows";
  EXPECT_EQ(bar->currentTitle(), "立即参与");

  // One point past 462 - 182 the bar is in, and its slide ends within 600 ms.
  grid->setContentOffset({0, 462 - 182 + 1});
  EXPECT_TRUE(page->isCreateBarIn());
  ASSERT_TRUE(
      waitUntil([&] { return bar->y() == page->view()->height() - 49; }, std::chrono::milliseconds(600)));
  // At exactly 462 - 182 it slides out again.
  grid->setContentOffset({0, 462 - 182});
  EXPECT_FALSE(page->isCreateBarIn());
  ASSERT_TRUE(waitUntil([&] { return bar->y() == page->view()->height(); }, std::chrono::milliseconds(600)));

  // The event page cannot be pulled down to refresh.
  grid->setContentOffset({0, -60});
  EXPECT_EQ(grid->contentOffset(), QPointF(0, 0)) << "no pull past the top";
  EXPECT_EQ(page->loadingCircleView(), nullptr) << "nothing to refresh";

  // The bar starts the flow at tune selection with only the event id.
  tunora::test::click(bar);
  const QVCreationStart* song = startedSong("/create.flow/tune.select/");
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->eventId, "e9");
  EXPECT_EQ(song->tune, nullptr);
  EXPECT_EQ(song->singer, nullptr);
}

TEST_F(BrowsePagesTest, EventSongsOpenByRouteAloneOthersHandTheSongOver) {
  auto* page = open<QVEventVC>("/event/e9");
  ASSERT_NE(page, nullptr);
  auto* grid = page->collectionView();
  ASSERT_TRUE(waitUntil([&] { return grid->numberOfItemsInSection(1) == 12; }));
  grid->setContentOffset({0, 400});
  ASSERT_TRUE(waitUntil([&] { return grid->cellForItemAtIndexPath({1, 0}) != nullptr; }));
  // Tapping an event song opens the route of its id and leaves an event_song.click record.
  tunora::test::click(grid->cellForItemAtIndexPath({1, 0}));
  ASSERT_TRUE(waitUntil([&] { return routeOf(stack_->topScreen()) == "/song/s0"; }));
  auto* song = dynamic_cast<tunora::test::RoutedSongScreen*>(stack_->topScreen());
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->song(), nullptr) << "loaded by the song page itself";
  EXPECT_TRUE(waitUntil([] { return !tunora::test::trackedRecords("event_song.click").empty(); }));

  // open puts a tune page in place of the event page.
  auto* tunePage = open<QVTuneVC>("/tune/t9");
  grid = tunePage->collectionView();
  ASSERT_TRUE(waitUntil([&] { return grid->numberOfItemsInSection(1) == 12; }));
  grid->setContentOffset({0, 200});
  ASSERT_TRUE(waitUntil([&] { return grid->cellForItemAtIndexPath({1, 1}) != nullptr; }));
  // From a tune page the tapped song itself is handed to the song page, and the first tab's
  // tracking record has the type hot.
  tunora::test::click(grid->cellForItemAtIndexPath({1, 1}));
  ASSERT_TRUE(waitUntil([&] { return routeOf(stack_->topScreen()) == "/song/s1"; }));
  song = dynamic_cast<tunora::test::RoutedSongScreen*>(stack_->topScreen());
  ASSERT_NE(song, nullptr);
  ASSERT_NE(song->song(), nullptr);
  EXPECT_EQ(song->song()->_id, "s1");
  EXPECT_EQ(tunora::test::waitForTracked("tune_song.click").value("type").toString(), "hot");
}

}  // namespace
