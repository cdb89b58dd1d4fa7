/*
 * Drives the home screen against a loopback API server: geometry, the banner carousel, the notice
 * badge, sign-in gating of the bar buttons, refreshes, failed answers, the user refresh and song
 * and create navigation. Each test gets a fresh in-memory credential store and a server with user
 * u1. The server answers song lists with six songs, starting at s100 for the createTime order and
 * s0 otherwise, and answers the config with three banners, one without an image. open() builds the
 * screen through the router, wraps it in a navigation stack, shows it and waits for the six songs.
 * requests() counts what the server received, so tests compare counts before and after an action.
 */
#include "LoopbackApiServer.h"
#include "QtPrinters.h"
#include "RequestWaits.h"
#include "RoutingTestScreens.h"
#include "ScreenWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "listening/ListeningRoutes.h"
#include "listening/QVHomeVC.h"
#include "listening_support.h"
#include "model/QVBannerModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "platform/CredentialStore.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using tunora::test::ApiReply;
using tunora::test::ReceivedRequest;
using tunora::test::routeOf;
using tunora::test::waitUntil;

// Wall-clock seconds, the unit the saved user's expire field is compared against.
double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// Saves user u1 with token tk, valid for 86400 s; isNew is the inverse of profileDone, and
// noticeCount feeds the badge.
void signIn(bool profileDone, quint64 noticeCount = 0) {
  QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>({{"_id", "u1"},
                                                             {"token", "tk"},
                                                             {"expire", now() + 86400},
                                                             {"isNew", !profileDone},
                                                             {"noticeCount", noticeCount}}));
}

nlohmann::json banner(const std::string& link, std::optional<std::string> image) {
  nlohmann::json entry = {{"link", link}};
  // Without an image the imageUrl key is left out entirely rather than set to null.
  if (image) entry["imageUrl"] = *image;
  return entry;
}

class HomeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The credential store is replaced before any user is saved, so tests do not share a signed-in
    // state.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    server_.addUser("u1", "tk");
    registerListeningRoutes();
    tunora::test::registerTestRoutes();
    auto& router = ScreenRouter::shared();
    router.registerRoute<tunora::test::RoutedScreen>("/mine", "QVMineVC");
    router.registerRoute<tunora::test::RoutedScreen>("/user/:userId/edit", "QVUserEditVC");
    router.registerRoute<tunora::test::RoutedScreen>("/create.flow/tune.select/", "QVTuneSelectVC");
    // Any request with a page parameter is a later page and gets an empty array.
    server_.reply("GET", "song", [](const ReceivedRequest& request) {
      const bool latest = request.param("orderBy") == "createTime DESC";
      return ApiReply::envelope(request.param("page") ? nlohmann::json::array()
                                                      : tunora::test::songPage(latest ? 100 : 0, 6));
    });
    server_.reply("GET", "common/config",
                  ApiReply::envelope(nlohmann::json::array(
                      {banner("/tune/1", "http://127.0.0.1:1/a.png"), banner("/event/9", std::nullopt),
                       banner("https://example.org/b", "http://127.0.0.1:1/b.png")})));
  }

  // Opens the home page as the app does: the router's screen for "/home".
  void open() {
    auto screen = ScreenRouter::shared().screenForRoute("/home");
    // The screen is released from its unique_ptr and handed to the navigation stack built next.
    home_ = qobject_cast<QVHomeVC*>(screen.release());
    ASSERT_NE(home_, nullptr);
    stack_ = new QVPortraitNavigationController(home_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
    grid_ = home_->collectionView();
    // Every test that calls open starts with the first page of six songs in section 1.
    ASSERT_TRUE(waitUntil([&] { return grid_->numberOfItemsInSection(1) == 6; }));
  }
  std::size_t requests(const std::string& path, const std::string& order = {}) const {
    std::size_t count = 0;
    for (const auto& request : server_.received()) {
      // A non-empty order also requires that orderBy value; an empty order counts every request to
      // the path.
      count += request.path == path && (order.empty() || request.param("orderBy") == order) ? 1 : 0;
    }
    return count;
  }
  QString presentedRoute() const {
    auto* presented = qobject_cast<platform::ui::NavigationController*>(home_->presentedScreen());
    // This is empty when nothing is presented or the presented screen is not a navigation
    // controller.
    return presented ? routeOf(presented->topScreen()) : QString();
  }
  void dismiss() {
    platform::ui::ScreenController* presented = home_->presentedScreen();
    if (presented == nullptr) return;
    // Presenting is animated; dismiss once it is in place.
    ASSERT_TRUE(tunora::test::waitUntilAppeared(*presented)) << "the presented screen never appeared";
    // The dismissal is not animated, and the wait below ensures the next button press presents
    // afresh.
    home_->dismissScreen(false);
    ASSERT_TRUE(waitUntil([&] { return home_->presentedScreen() == nullptr; }));
  }

  tunora::test::LoopbackApiServer server_;
  // api_ is declared after server_, so it is constructed once the server exists.
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  QVHomeVC* home_ = nullptr;
  QVPortraitNavigationController* stack_ = nullptr;
  platform::ui::CollectionView* grid_ = nullptr;
};

// The banner header is 250 high and the bar 64, so the tab view sticks from offset 250 − 64 = 186.
// At 185 it does not stick and the bar overlay is still translucent; at 186 it sticks and the
// alpha reaches 255. At rest the alpha is about 192/378 ≈ 0.51.
TEST_F(HomeTest, GeometryOnA375PointScreenUnderA64PointBar) {
  open();
  EXPECT_EQ(QVBannerScrollView::heightForView(), 250);
  EXPECT_EQ(home_->barHeight(), 64);
  EXPECT_EQ(home_->offsetYThresHold(), 186);
  EXPECT_EQ(grid_->collectionViewLayout().frameOf({platform::ui::ElementKind::SectionHeader, {0, 0}}),
            QRectF(0, 0, 375, 250));
  auto* bar = stack_->navigationBar();
  EXPECT_NEAR(bar->backgroundOverlayColor().alphaF(), 192.0 / 378, 0.01) << "about half at rest";
  grid_->setContentOffset({0, 185});
  EXPECT_FALSE(home_->shouldStickTabView());
  EXPECT_LT(bar->backgroundOverlayColor().alpha(), 255);
  grid_->setContentOffset({0, 186});
  EXPECT_TRUE(home_->shouldStickTabView());
  EXPECT_EQ(bar->backgroundOverlayColor().alpha(), 255);
  EXPECT_EQ(home_->createSongBtn()->currentTitle(), "创作歌曲");
}

// The imageless banner is left out, so the carousel holds two images. Page 1 is then the third
// configured banner: it is tracked with position "2" and opens that banner's own link rather than
// the skipped one's.
TEST_F(HomeTest, BannersWithoutAPictureAreLeftOutAndEachTapOpensItsOwnLink) {
  const auto opener = tunora::test::RecordingUrlOpener::install();
  open();
  ASSERT_TRUE(waitUntil(
      [&] { return home_->bannerScrollView() && home_->bannerScrollView()->urlStrings().size() == 2; }));
  QVBannerScrollView* banners = home_->bannerScrollView();
  EXPECT_EQ(banners->urlStrings(), (QStringList{"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"}));
  EXPECT_EQ(banners->carousel()->imageUrls(), banners->urlStrings());

  tunora::test::click(tunora::test::findByName(banners, "bannerPage1"));
  EXPECT_EQ(tunora::test::waitForTracked("home_banner.click").value("position").toString(), "2");
  ASSERT_EQ(opener->opened().size(), 1);
  EXPECT_EQ(opener->opened().front(), QUrl("https://example.org/b"));
}

// Setting an equal banner list again keeps the page widgets, so the QPointer to page 0 stays set.
// A changed list rebuilds them and deletes the old page, which nulls the pointer.
TEST_F(HomeTest, TheSameBannersAgainLeaveTheCarouselAsItIs) {
  QVBannerScrollView view;
  view.resize(375, 250);
  const auto make = [](std::vector<std::optional<std::string>> images) {
    QVBannerScrollView::Banners banners;
    for (const auto& image : images)
      banners.push_back(QVModelFromJSON<QVBannerModel>(banner("/tune/1", image)));
    return banners;
  };
  view.setUpWithBanners(make({"a.png", "b.png"}));
  QPointer<QWidget> firstPage = tunora::test::findByName(&view, "bannerPage0");
  ASSERT_NE(firstPage, nullptr);
  view.setUpWithBanners(make({"a.png", "b.png"}));
  EXPECT_NE(firstPage, nullptr) << "an equal array is not shown again";
  view.setUpWithBanners(make({"a.png", "c.png"}));
  EXPECT_EQ(firstPage, nullptr) << "a changed array is";
  EXPECT_EQ(view.urlStrings(), (QStringList{"a.png", "c.png"}));
}

// With nobody signed in the badge is hidden and its tag property is 1. Saving a user redraws it:
// one digit gives a square red circle at y 6 and x half the parent width plus 4, three digits make
// it wider than high, and zero hides it again.
TEST_F(HomeTest, BadgeIsHiddenAtZeroACircleForOneDigitAndAPillForMore) {
  open();
  QLabel* badge = home_->badge();
  ASSERT_NE(badge, nullptr);
  EXPECT_FALSE(badge->isVisible()) << "nobody signed in";
  EXPECT_EQ(badge->property("tag").toInt(), 1);

  signIn(true, 7);
  ASSERT_TRUE(waitUntil([&] { return badge->isVisible(); })) << "redrawn when the user is saved";
  EXPECT_EQ(badge->text(), "7");
  EXPECT_EQ(badge->width(), badge->height());
  // Red inside, and round: the corners show what lies behind.
  const QImage drawn = badge->grab().toImage();
  // Red at x 2 half-way down but not at the corners shows the badge is drawn rounded.
  EXPECT_EQ(drawn.pixelColor(2, drawn.height() / 2), QColor(255, 0, 0));
  for (const QPoint corner : {drawn.rect().topLeft(), drawn.rect().bottomRight()})
    EXPECT_NE(drawn.pixelColor(corner), QColor(255, 0, 0)) << corner.x() << "," << corner.y();
  EXPECT_EQ(badge->y(), 6);
  EXPECT_EQ(badge->x(), badge->parentWidget()->width() / 2 + 4);

  signIn(true, 120);
  ASSERT_TRUE(waitUntil([&] { return badge->text() == "120"; }));
  EXPECT_GT(badge->width(), badge->height());

  signIn(true, 0);
  ASSERT_TRUE(waitUntil([&] { return !badge->isVisible(); }));
}

TEST_F(HomeTest, BothBarButtonsGoThroughTheSignInGate) {
  open();
  struct Case {
    const char* state;
    std::function<void()> setUp;
    QString userRoute;
    QString noticeRoute;
  };
  // Signed out, both buttons present the login route; with an incomplete profile, both present the
  // edit page. Only a full sign-in reaches the mine and notification screens. The last notice tap
  // is tracked with unread as the number 3.
  const std::vector<Case> cases = {
      {"signed out", [] { QVUserModel::removeCurrentUser(); }, "/login", "/login"},
      {"profile incomplete", [] { signIn(false); }, "/user/u1/edit", "/user/u1/edit"},
      {"signed in", [] { signIn(true, 3); }, "/mine", "/notification"},
  };
  for (const Case& c : cases) {
    c.setUp();
    home_->userBtnClick();
    EXPECT_EQ(presentedRoute(), c.userRoute) << c.state;
    dismiss();
    home_->noticeBtnClick();
    EXPECT_EQ(presentedRoute(), c.noticeRoute) << c.state;
    dismiss();
  }
  EXPECT_EQ(tunora::test::waitForTracked("home_notification.click").value("unread"), QJsonValue(3))
      << "the unread count goes as a number";
}

// With the latest tab selected, a refresh asks again for the banners and the latest list but not
// the recommended one. It makes no user request, since nobody is signed in.
TEST_F(HomeTest, PullingOnTheLatestTabReloadsThatListAndTheBannersOnly) {
  open();
  home_->tabView()->setSelectedIndex(1);
  ASSERT_TRUE(waitUntil([&] { return home_->latestSongListViewModel()->objects()->size() == 6; }));
  // The opening's banner request may still be on its way; counted before it lands,
  // it would pass for the pull's.
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // The counts are taken once requests have settled, so each wait below expects exactly one more.
  const std::size_t recommended = requests("song", "recommendValue DESC");
  const std::size_t latest = requests("song", "createTime DESC");
  const std::size_t config = requests("common/config");

  home_->refreshBlock();
  ASSERT_TRUE(waitUntil([&] { return requests("common/config") == config + 1; }));
  ASSERT_TRUE(waitUntil([&] { return requests("song", "createTime DESC") == latest + 1; }));
  EXPECT_EQ(requests("song", "recommendValue DESC"), recommended);
  EXPECT_EQ(requests("user/u1"), 0U) << "nobody to refresh";
}

// Failed loads of songs or banners show no message: the grid stays empty
// until a refresh finds the service well again.
TEST_F(HomeTest, BrokenOrHostileAnswersLeaveAQuietEmptyPageThatARefreshFills) {
  // The songs get a 502 HTML body, and the config gets an object where a banner array is expected.
  server_.reply("GET", "song", ApiReply::raw("<html>502 Bad Gateway</html>", 502));
  server_.reply("GET", "common/config", ApiReply::envelope({{"not", "a list"}}));
  // The screen is built by hand because open() would wait for six songs that never come.
  auto screen = ScreenRouter::shared().screenForRoute("/home");
  home_ = qobject_cast<QVHomeVC*>(screen.release());
  ASSERT_NE(home_, nullptr);
  window_.setRootScreen(new QVPortraitNavigationController(home_));
  window_.makeKeyAndVisible();
  grid_ = home_->collectionView();
  ASSERT_TRUE(waitUntil([&] { return requests("song") == 1 && requests("common/config") == 1; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // Both the request and main queues are drained, so anything the failures trigger has happened
  // before the checks.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(grid_->numberOfItemsInSection(1), 0);
  ASSERT_NE(home_->bannerScrollView(), nullptr);
  EXPECT_TRUE(home_->bannerScrollView()->urlStrings().isEmpty()) << "the carousel shows its placeholder";
  EXPECT_FALSE(platform::ui::ProgressOverlay::isShowing());
  EXPECT_EQ(home_->presentedScreen(), nullptr) << "no alert either";

  // Once songs are served again, one refresh fills the grid.
  server_.reply("GET", "song", [](const ReceivedRequest& request) {
    return ApiReply::envelope(request.param("page") ? nlohmann::json::array() : tunora::test::songPage(0, 6));
  });
  home_->refreshBlock();
  EXPECT_TRUE(waitUntil([&] { return grid_->numberOfItemsInSection(1) == 6; }));
}

// The user answer carries no token or expire. The saved session keeps both while the nickname and
// noticeCount are taken, and a later 503 changes nothing.
TEST_F(HomeTest, TheUserRefreshKeepsTheSessionWhenTheAnswerLacksIt) {
  signIn(true, 0);
  server_.reply(
      "GET", "user/u1",
      ApiReply::envelope({{"_id", "u1"}, {"nickname", "小明"}, {"noticeCount", 5}, {"isNew", false}}));
  open();
  ASSERT_TRUE(waitUntil([&] { return home_->badge()->text() == "5"; }));
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn) << "still signed in";
  EXPECT_EQ(QVUserModel::currentUser()->token, "tk");
  EXPECT_GT(QVUserModel::currentUser()->expire, now());
  EXPECT_EQ(QVUserModel::currentUser()->nickname, "小明");

  server_.reply("GET", "user/u1", ApiReply::raw("down", 503));
  home_->refreshBlock();
  // The second request is the refresh's; the first came from opening the page.
  ASSERT_TRUE(waitUntil([&] { return requests("user/u1") == 2; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(home_->badge()->text(), "5") << "a failed refresh changes nothing";
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn);
}

// The user answer is held back until the page is destroyed. After it is released and the queue and
// events have run, the late nickname must not reach the current user.
TEST_F(HomeTest, AClosedPageTakesNoAnswerToItsUserRefresh) {
  signIn(true, 0);
  tunora::test::HeldReply held(ApiReply::envelope({{"_id", "u1"}, {"nickname", "晚到"}, {"noticeCount", 5}}));
  server_.reply("GET", "user/u1", held.responder());
  open();
  ASSERT_TRUE(waitUntil([&] { return requests("user/u1") == 1; }));
  const QPointer<QVHomeVC> page = home_;
  // Clearing the root screen is what destroys the page, and the QPointer waits for that.
  window_.setRootScreen(nullptr);
  ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));

  held.release();
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  QCoreApplication::processEvents();
  EXPECT_NE(QVUserModel::currentUser()->nickname, QString("晚到")) << "the answer came after the page closed";
}

// Tapping item 1 of the latest list is tracked with type latest and position "2". It pushes
// /song/s101, the second song of the page that starts at s100, and hands the listed model to the
// new screen. The create button then pushes the tune-select route and is tracked as home_create.
TEST_F(HomeTest, SongTapsAndTheCreateBarReportAndOpenTheirScreens) {
  open();
  home_->tabView()->setSelectedIndex(1);
  // The grid redraws a while after the answer: tap a cell of the new list.
  ASSERT_TRUE(waitUntil([&] { return home_->latestSongListViewModel()->objects()->size() == 6; }));
  ASSERT_TRUE(waitUntil([&] {
    return grid_->numberOfItemsInSection(1) == 6 && grid_->cellForItemAtIndexPath({1, 1}) != nullptr;
  }));
  tunora::test::click(grid_->cellForItemAtIndexPath({1, 1}));
  const QJsonObject song = tunora::test::waitForTracked("home_song.click");
  EXPECT_EQ(song.value("type").toString(), "latest");
  EXPECT_EQ(song.value("position").toString(), "2");
  ASSERT_TRUE(waitUntil([&] { return routeOf(stack_->topScreen()) == "/song/s101"; }));
  auto* songPage = dynamic_cast<tunora::test::RoutedSongScreen*>(stack_->topScreen());
  ASSERT_NE(songPage, nullptr);
  EXPECT_EQ(songPage->song()->_id, "s101") << "the listed song is handed over";

  stack_->popToRootScreen(false);
  tunora::test::click(home_->createSongBtn());
  ASSERT_TRUE(waitUntil([&] { return routeOf(stack_->topScreen()) == "/create.flow/tune.select/"; }));
  EXPECT_TRUE(waitUntil([] { return !tunora::test::trackedRecords("home_create").empty(); }));
}

}  // namespace
