/*
 * Drives the song page QVSongVC inside a real navigation stack and window, against a loopback API
 * server and the shared audio player. SetUp writes a sine-wave file into a temporary folder so
 * songs have playable local audio. It also installs in-memory credentials and the routes, stops
 * any audio, and primes song/s1 and the song list. TearDown detaches the stack, stops audio and
 * signs out, because the player, credentials and user are shared by every test. Helpers open a
 * route with or without a handed song, wait for the info cell, title, presented sheets and overlay
 * status, and count requests per method and path.
 */
#include "LoopbackApiServer.h"
#include "QtPrinters.h"
#include "RoutingTestScreens.h"
#include "ScreenWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "listening/ListeningRoutes.h"
#include "listening/QVBulletModel.h"
#include "listening/QVSongAPIs.h"
#include "listening/QVSongFirstCreateView.h"
#include "listening/QVSongListVC.h"
#include "listening/QVSongVC.h"
#include "listening/QVVoteModel.h"
#include "listening_support.h"
#include "model/QVSongModel.h"
#include "model/QVSuccessModel.h"
#include "network/QVAPIQueue.h"
#include "network/QVRequestGroup.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewAlpha.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVProgressSlider.h"
#include "screens/QVRouting.h"
#include "services/QVAudioPlayer.h"
#include "services/QVRateHelper.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ui::AlertController;
using platform::ui::ProgressOverlay;
using tunora::test::ApiReply;
using tunora::test::click;
using tunora::test::ReceivedRequest;
using tunora::test::routeOf;
using tunora::test::waitUntil;

class SongPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    audioPath_ = folder_.filePath("song.wav");
    // The file path becomes the audio URL of every song songJson builds, so the player always gets
    // this local file.
    ASSERT_TRUE(tunora::test::writeSineWave(audioPath_, 30));
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    tunora::test::registerTestRoutes();
    registerListeningRoutes();
    QVAudioPlayer::sharedPlayer()->stop();
    // By default song/s1 answers with the name 晚风 (新), so a page can tell the server's copy from
    // the handed 晚风; the list answers empty.
    server_.reply("GET", "song/s1", ApiReply::envelope(songJson("晚风 (新)")));
    server_.reply("GET", "song", ApiReply::envelope(nlohmann::json::array()));
    // A plain root page gives navigationBack somewhere to return to.
    root_ = new QVBaseVC;
    stack_ = new QVPortraitNavigationController(root_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
  }
  void TearDown() override {
    // Detaching the stack from the window ends the pages before the shared player and user are
    // reset for the next test.
    window_.setRootScreen(nullptr);
    QVAudioPlayer::sharedPlayer()->stop();
    QVUserModel::removeCurrentUser();
  }

  // Every song is s1, with 4 votes, owner u1, one tag and the local audio file; `fields` override
  // or add keys.
  nlohmann::json songJson(const std::string& name, nlohmann::json fields = nlohmann::json::object()) const {
    nlohmann::json song = {{"_id", "s1"},
                           {"name", name},
                           {"voteCount", 4},
                           {"audio", {{"_id", "a1"}, {"url", audioPath_.toStdString()}}},
                           {"owner", {{"_id", "u1"}, {"nickname", "阿青"}}},
                           {"tagNames", {"古风"}}};
    song.update(fields);
    return song;
  }
  std::shared_ptr<QVSongModel> handedSong(const std::string& name) const {
    return QVModelFromJSON<QVSongModel>(songJson(name));
  }

  // Opens `route` the way the app does; a song handed in is set before the
  // page loads. Null (and a failure) when the page is not shown.
  [[nodiscard]] QVSongVC* open(const QString& route, std::shared_ptr<QVSongModel> song = nullptr) {
    // Only a non-null song is passed on, so the form with a handed song is used just when there is
    // one.
    if (song) {
      pushViewControllerWithRoute(*stack_, route, std::move(song));
    } else {
      pushViewControllerWithRoute(*stack_, route);
    }
    auto* page = qobject_cast<QVSongVC*>(stack_->topScreen());
    // A page that is on top but never appears counts as not shown, with a failure added, so
    // callers can ASSERT on null.
    if (page == nullptr || !tunora::test::waitUntilAppeared(*page)) {
      ADD_FAILURE() << route.toStdString() << " was not shown";
      return nullptr;
    }
    return page;
  }
  QVSongInfoCell* infoCell(QVSongVC& page) {
    // Row 0 of section 0 holds the info cell; a row not yet created gives null.
    return static_cast<QVSongInfoCell*>(page.tableView()->cellForRowAtIndexPath({0, 0}));
  }
  [[nodiscard]] bool shows(QVSongVC& page, const QString& name) {
    // This polls because the cell and its name both change as answers arrive.
    return waitUntil([&] {
      QVSongInfoCell* cell = infoCell(page);
      return cell != nullptr && cell->songNameLabel()->text() == name;
    });
  }
  QString title(QVSongVC& page) {
    auto* label = tunora::test::findByName<QLabel>(page.navigationItem().titleView(), "titleLabel");
    return label != nullptr ? label->text() : QString();
  }
  std::size_t requestsTo(const std::string& method, const std::string& path) const {
    std::size_t count = 0;
    // Counting uses the exact method and path, so song/s1 and song/s1/report are tallied apart.
    for (const auto& request : server_.received()) count += request.method == method && request.path == path;
    return count;
  }
  void signIn() {
    auto user = std::make_shared<QVUserModel>();
    user->_id = "me";
    user->token = "tok-1";
    user->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
    QVUserModel::saveCurrentUser(user);
    // The loopback server is given the same id and token as the saved user.
    server_.addUser("me", "tok-1");
  }
  [[nodiscard]] bool waitForPresented(const std::function<bool(platform::ui::ScreenController*)>& match) {
    return waitUntil([&] {
      auto* shown = stack_->presentedScreen();
      // A presented screen counts only once it is in the window, so a sheet is not clicked before
      // it is shown.
      return shown != nullptr && match(shown) && shown->isViewInWindow();
    });
  }
  // Chooses `row` in the action sheet presented over the page.
  void choose(const QString& row) {
    AlertController* sheet = nullptr;
    ASSERT_TRUE(waitForPresented([&](platform::ui::ScreenController* shown) {
      sheet = qobject_cast<AlertController*>(shown);
      return sheet != nullptr;
    }));
    // The QPointer turns null when the sheet is destroyed, which is how the wait below knows the
    // choice closed it.
    const QPointer<AlertController> shown(sheet);
    click(tunora::test::findByText(sheet->view(), row));
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
  }
  static QString overlayStatus() {
    auto* overlay = ProgressOverlay::current();
    // Gives empty text when no overlay is showing, so the status of a dismissed overlay is never
    // read.
    return overlay != nullptr && ProgressOverlay::isShowing() ? overlay->status() : QString();
  }
  bool playing() const { return QVAudioPlayer::sharedPlayer()->isPlaying(); }

  QTemporaryDir folder_;
  QString audioPath_;
  tunora::test::LoopbackApiServer server_;
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  QVBaseVC* root_ = nullptr;
  platform::ui::NavigationController* stack_ = nullptr;
};

TEST(SongRequestsTest, EachRequestGoesToItsSongsPathAndMapsItsAnswer) {
  tunora::test::LoopbackApiServer server;
  tunora::test::UseLoopbackApi api{server};
  server.reply("GET", "song/s1", ApiReply::envelope({{"_id", "s1"}, {"name", "晚风"}}));
  server.reply("POST", "song/s1/vote", ApiReply::envelope({{"_id", "v1"}, {"owner", {{"_id", "me"}}}}));
  server.reply("POST", "song/s1/unvote", ApiReply::envelope({{"_id", "v1"}}));
  server.reply("POST", "song/s1/report", ApiReply::envelope({{"success", true}}));
  // A reply is primed at the path the .. id leads to, so that case succeeds and its path can be
  // compared.
  server.reply("POST", "song/../vote", ApiReply::envelope({{"_id", "v2"}}));
  struct Case {
    std::shared_ptr<QVPageObjectAPI> api;
    const char* id;
    const char* method;
    const char* path;
  };
  // Each API class is given an id and must reach song/<id> with its own suffix and method.
  const std::vector<Case> cases = {
      {std::make_shared<QVSongAPI>(), "s1", "GET", "song/s1"},
      {std::make_shared<QVSongVoteAPI>(), "s1", "POST", "song/s1/vote"},
      {std::make_shared<QVSongUnvoteAPI>(), "s1", "POST", "song/s1/unvote"},
      {std::make_shared<QVSongReportAPI>(), "s1", "POST", "song/s1/report"},
      // The server sees the id decoded, still inside the song path.
      {std::make_shared<QVSongVoteAPI>(), "..", "POST", "song/../vote"},
  };
  for (const Case& c : cases) {
    c.api->_id = QString(c.id);
    QVRequestGroup requests;
    // waitUntilFinished blocks until the request is done, so server.received() already holds it.
    requests.send(c.api);
    c.api->waitUntilFinished();
    EXPECT_FALSE(c.api->error().has_value()) << c.path;
    const auto last = server.received().back();
    EXPECT_EQ(last.method, c.method);
    EXPECT_EQ(last.path, c.path) << "an id can't step out of its song";
  }
  // mappedResponse gives each answer as its own model type: a song, a vote with its owner, and a
  // success flag.
  EXPECT_EQ(cases[0].api->mappedResponse().object<QVSongModel>()->name, "晚风");
  const auto vote = cases[1].api->mappedResponse().object<QVVoteModel>();
  ASSERT_NE(vote, nullptr);
  ASSERT_NE(vote->owner, nullptr);
  EXPECT_EQ(vote->owner->_id, "me");
  EXPECT_TRUE(cases[3].api->mappedResponse().object<QVSuccessModel>()->success);
}

TEST_F(SongPageTest, AHandedSongShowsAtOnceAndTheServersCopyReplacesIt) {
  // Held until the handed song has been seen, however slow the machine.
  tunora::test::HeldReply held(ApiReply::envelope(songJson("晚风 (新)", {{"voteCount", 9}})));
  server_.reply("GET", "song/s1", held.responder());
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(title(*page), "晚风");
  // The player view is the table header and carries the handed song before any answer arrives.
  EXPECT_EQ(page->tableView()->tableHeaderView(), page->songPlayerView());
  ASSERT_NE(page->songPlayerView()->song(), nullptr);
  EXPECT_EQ(page->songPlayerView()->song()->name, "晚风");
  // The input bar lies along the bottom, and the table scrolls clear of it.
  ASSERT_NE(page->footerInputView(), nullptr);
  EXPECT_EQ(page->footerInputView()->geometry().bottom(), page->view()->rect().bottom());
  EXPECT_EQ(page->tableView()->contentInset().bottom, QVFooterInputView::kHeight);
  ASSERT_TRUE(shows(*page, "晚风"));
  EXPECT_TRUE(waitUntil([&] { return playing(); })) << "the handed song plays";

  held.release();
  ASSERT_TRUE(shows(*page, "晚风 (新)"));
  EXPECT_EQ(title(*page), "晚风 (新)");
  EXPECT_EQ(infoCell(*page)->voteBtn()->currentTitle(), "9");
  // After the server's copy lands, the player view holds the page's current song object.
  EXPECT_EQ(page->songPlayerView()->song(), page->song()) << "the player is set up again";
  // Handing a song in does not skip the fetch, and the fetch is made only once.
  EXPECT_EQ(requestsTo("GET", "song/s1"), 1u);
}

TEST_F(SongPageTest, ARouteAloneShowsNothingUntilTheSongArrives) {
  // A 500 with no delay makes the first page's load fail.
  server_.reply("GET", "song/s1", ApiReply{500, "{}", std::chrono::milliseconds(0)});
  QVSongVC* page = open("/song/s1");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(
      waitUntil([&] { return requestsTo("GET", "song/s1") == 1 && !page->songViewModel()->isLoading(); }));
  // Lets queued UI updates run after loading has ended and before the empty state is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0) << "a failed load leaves the page empty";
  EXPECT_EQ(page->tableView()->tableHeaderView(), nullptr);
  EXPECT_EQ(title(*page), "");

  server_.reply("GET", "song/s1", ApiReply::envelope(songJson("晚风")));
  // A second page on the same route, now with a good reply, fills in its title, cell and header
  // from the answer alone.
  QVSongVC* second = open("/song/s1");
  ASSERT_TRUE(shows(*second, "晚风"));
  EXPECT_EQ(title(*second), "晚风");
  EXPECT_NE(second->tableView()->tableHeaderView(), nullptr);
}

TEST_F(SongPageTest, CoveringPausesAndUncoveringResumesOnlyWhatWasPlaying) {
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return playing(); }));

  // The first pass covers the page while it plays; the second pauses first. isPreviousPlaying
  // records which case applies, and only a song that was playing resumes.
  for (const bool pauseFirst : {false, true}) {
    if (pauseFirst) {
      QVAudioPlayer::sharedPlayer()->pause();
      ASSERT_TRUE(waitUntil([&] { return !playing(); }));
    }
    pushViewControllerWithRoute(*stack_, "/user/u1");
    ASSERT_TRUE(
        waitUntil([&] { return routeOf(stack_->topScreen()) == "/user/u1" && !stack_->isTransitioning(); }));
    EXPECT_FALSE(playing()) << "covered";
    EXPECT_EQ(page->isPreviousPlaying(), !pauseFirst);
    navigationBack(*stack_);
    ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == page && !stack_->isTransitioning(); }));
    if (pauseFirst) {
      // Waiting for the main queue gives any resume a chance to run before checking that none
      // happened.
      ASSERT_TRUE(tunora::test::waitForMainQueue());
      EXPECT_FALSE(playing()) << "paused before, paused after";
    } else {
      EXPECT_TRUE(waitUntil([&] { return playing(); })) << "resumed";
    }
  }

  QVAudioPlayer::sharedPlayer()->play();
  ASSERT_TRUE(waitUntil([&] { return playing(); }));
  const QPointer<QVSongVC> leaving(page);
  navigationBack(*stack_);
  // Going back to the root removes the page, and its song stops with it.
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == root_ && !stack_->isTransitioning(); }));
  EXPECT_FALSE(playing()) << "leaving the stack stops the song";
}

TEST_F(SongPageTest, APlayIsCountedOncePerPage) {
  const quint64 before = QVRateHelper::shared().playCount();
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  // Opening the page counts one play at once.
  EXPECT_EQ(QVRateHelper::shared().playCount(), before + 1);
  // Two trips away and back do not add to the count.
  for (int i = 0; i < 2; ++i) {
    pushViewControllerWithRoute(*stack_, "/user/u1");
    ASSERT_TRUE(waitUntil([&] { return !stack_->isTransitioning() && stack_->topScreen() != page; }));
    navigationBack(*stack_);
    ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == page && !stack_->isTransitioning(); }));
  }
  EXPECT_EQ(QVRateHelper::shared().playCount(), before + 1);
  ASSERT_NE(open("/song/s1", handedSong("晚风")), nullptr);
  EXPECT_EQ(QVRateHelper::shared().playCount(), before + 2) << "a new page counts again";
}

TEST_F(SongPageTest, TheCreationHintShowsOnceAndOnlyAfterPublishing) {
  platform::UserDefaults::remove(QVSongFirstCreateView::kShownKey);
  // A route with no isCreate, with 0, or with a non-numeric value leaves isCreate false, shows no
  // hint and stores nothing.
  for (const char* route : {"/song/s1", "/song/s1/?isCreate=0", "/song/s1/?isCreate=yes"}) {
    QVSongVC* page = open(route, handedSong("晚风"));
    ASSERT_NE(page, nullptr) << route;
    EXPECT_FALSE(page->isCreate()) << route;
    EXPECT_EQ(page->songFirstCreateView(), nullptr) << route;
  }
  EXPECT_FALSE(platform::UserDefaults::contains(QVSongFirstCreateView::kShownKey));

  // Only isCreate=1 shows the hint over the whole page view and stores kShownKey straight away.
  QVSongVC* published = open("/song/s1/?isCreate=1", handedSong("晚风"));
  ASSERT_NE(published, nullptr);
  EXPECT_TRUE(published->isCreate());
  ASSERT_NE(published->songFirstCreateView(), nullptr);
  EXPECT_TRUE(published->songFirstCreateView()->isVisible());
  EXPECT_EQ(published->songFirstCreateView()->geometry(), published->view()->rect());
  EXPECT_TRUE(platform::UserDefaults::value(QVSongFirstCreateView::kShownKey).toBool());
  click(published->songFirstCreateView());
  EXPECT_TRUE(waitUntil([&] { return published->songFirstCreateView() == nullptr; })) << "a tap hides it";

  // With the key stored, a second publish shows no hint; the key was removed at the start so
  // earlier runs cannot interfere.
  QVSongVC* again = open("/song/s1/?isCreate=1", handedSong("晚风"));
  EXPECT_EQ(again->songFirstCreateView(), nullptr) << "once per device";
}

TEST_F(SongPageTest, ReportSaysSuccessOnlyWhenTheServerTookIt) {
  struct Case {
    const char* name;
    ApiReply reply;
    const char* status;
  };
  // The success reply is delayed 300 ms so the status can be seen not to claim success before it
  // arrives. A 429 shows the server's own message, and success false shows 举报失败.
  const std::vector<Case> cases = {
      {"taken", ApiReply{200, ApiReply::envelope({{"success", true}}).body, std::chrono::milliseconds(300)},
       "举报成功"},
      {"refused", ApiReply::envelope(nullptr, 429, std::string("操作太频繁")), "操作太频繁"},
      {"not confirmed", ApiReply::envelope({{"success", false}}), "举报失败"},
  };
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  for (const Case& c : cases) {
    // The previous case's overlay is dismissed so its status cannot satisfy this case.
    ProgressOverlay::dismiss();
    server_.reply("POST", "song/s1/report", c.reply);
    const std::size_t before = requestsTo("POST", "song/s1/report");
    // more() opens the action sheet that choose then taps.
    page->more();
    choose("举报");
    EXPECT_NE(overlayStatus(), "举报成功") << c.name << ": not before the answer";
    EXPECT_TRUE(waitUntil([&] { return overlayStatus() == c.status; })) << c.name;
    EXPECT_EQ(requestsTo("POST", "song/s1/report"), before + 1) << c.name;
  }
}

// A report is the user's own change: it is not dropped with the page, and
// its outcome still shows once the service has taken it.
TEST_F(SongPageTest, AReportSentJustBeforeThePageClosesStillSaysItWasTaken) {
  tunora::test::HeldReply held(ApiReply::envelope({{"success", true}}));
  server_.reply("POST", "song/s1/report", held.responder());
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  ProgressOverlay::dismiss();
  page->more();
  choose("举报");
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", "song/s1/report") == 1; }));
  // The page is popped without animation and waited on until destroyed, while the report is still
  // held.
  const QPointer<QVSongVC> gone = page;
  ASSERT_TRUE(stack_->popScreen(false));
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));

  // Only now does the server answer, after the page is already gone.
  held.release();
  ASSERT_TRUE(waitUntil([&] { return overlayStatus() == "举报成功"; })) << overlayStatus().toStdString();
}

TEST_F(SongPageTest, ATagOpensItsListWithTheNameAsItStands) {
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  // The tag holds &, ?, #, /, a space and %, and all of them must reach the list's tagName and the
  // request parameter unchanged.
  const QString tag = "a&b?c#d/e 古风%";
  // Called on the page directly, as the info cell's delegate call would be.
  page->tagPressWithName(tag);
  QVSongListVC* list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = qobject_cast<QVSongListVC*>(stack_->topScreen());
    return list != nullptr;
  }));
  EXPECT_EQ(list->tagName(), tag);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& request : server_.received()) {
      if (request.path == "song" && request.param("tagName") == tag.toStdString()) return true;
    }
    return false;
  }));
}

TEST_F(SongPageTest, VotesAndFollowsGoOutAndARefusalPutsThemBack) {
  signIn();
  // The served song is already voted with 0 votes. Unvote succeeds, vote fails with 500, and
  // following u1 fails with 403.
  server_.reply("GET", "song/s1",
                ApiReply::envelope(songJson("晚风", {{"hasVoted", true}, {"voteCount", 0}})));
  server_.reply("POST", "song/s1/unvote", ApiReply::envelope({{"_id", "v1"}}));
  server_.reply("POST", "song/s1/vote", ApiReply::envelope(nullptr, 500, std::string("服务器开小差了")));
  server_.reply("POST", "user/u1/follow", ApiReply::envelope(nullptr, 403, std::string("不能关注")));
  QVSongVC* page = open("/song/s1");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(shows(*page, "晚风"));
  ASSERT_TRUE(waitUntil([&] { return infoCell(*page)->voteBtn()->isSelected(); }));

  // The first click is an unvote, because the song arrived with hasVoted true.
  click(infoCell(*page)->voteBtn());
  EXPECT_EQ(infoCell(*page)->voteBtn()->currentTitle(), "0") << "unvoting at 0 stays at 0";
  EXPECT_TRUE(waitUntil([&] { return requestsTo("POST", "song/s1/unvote") == 1; })) << "and is still sent";
  tunora::test::waitForTracked("song_unlike");

  // The vote shows 1 at once, before its request; the 500 answer then restores both the unselected
  // state and the count of 0.
  click(infoCell(*page)->voteBtn());
  EXPECT_EQ(infoCell(*page)->voteBtn()->currentTitle(), "1");
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", "song/s1/vote") == 1; }));
  EXPECT_TRUE(waitUntil([&] {
    QVSongInfoCell* cell = infoCell(*page);
    return cell != nullptr && !cell->voteBtn()->isSelected() && cell->voteBtn()->currentTitle() == "0";
  })) << "the refused vote is taken back";
  EXPECT_FALSE(page->song()->hasVoted);

  // Follow selects at once, and the 403 answer clears both the button and the owner's hasFollowed.
  click(infoCell(*page)->followBtn());
  EXPECT_TRUE(infoCell(*page)->followBtn()->isSelected());
  ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", "user/u1/follow") == 1; }));
  EXPECT_TRUE(waitUntil([&] {
    QVSongInfoCell* cell = infoCell(*page);
    return cell != nullptr && !cell->followBtn()->isSelected();
  })) << "the refused follow is taken back";
  EXPECT_FALSE(page->song()->owner->hasFollowed);
}

TEST_F(SongPageTest, SignedOutVotesOpenSignInAndChangeNothing) {
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  // Waits for the server's copy so the vote click lands on the final cell.
  ASSERT_TRUE(shows(*page, "晚风 (新)"));
  click(infoCell(*page)->voteBtn());
  // While signed out, the click presents a navigation stack whose top screen has the /login route.
  EXPECT_TRUE(waitForPresented([](platform::ui::ScreenController* shown) {
    auto* presented = qobject_cast<platform::ui::NavigationController*>(shown);
    return presented != nullptr && routeOf(presented->topScreen()) == "/login";
  }));
  // The count stays at the song's 4, and hasVoted stays false.
  EXPECT_EQ(infoCell(*page)->voteBtn()->currentTitle(), "4");
  EXPECT_FALSE(page->song()->hasVoted);
}

TEST_F(SongPageTest, TheUserPagesFollowShowsOnTheOwner) {
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(shows(*page, "晚风 (新)"));
  EXPECT_FALSE(infoCell(*page)->followBtn()->isSelected());
  auto owner = std::make_shared<QVUserModel>();
  owner->_id = "u1";
  owner->hasFollowed = true;
  // A posted user with the owner's id replaces the song's owner object, and with it the follow
  // state.
  platform::NotificationCenter::defaultCenter().post(QVSongVC::kUserNotification, owner);
  ASSERT_TRUE(waitUntil([&] { return infoCell(*page)->followBtn()->isSelected(); }));
  EXPECT_EQ(page->song()->owner, owner);

  // Another user's change leaves the owner as it is.
  auto other = std::make_shared<QVUserModel>();
  other->_id = "u9";
  other->hasFollowed = false;
  platform::NotificationCenter::defaultCenter().post(QVSongVC::kUserNotification, other);
  // Waiting on the main queue lets the notification be handled before checking that it changed
  // nothing.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(page->song()->owner, owner);
  EXPECT_TRUE(infoCell(*page)->followBtn()->isSelected());
}

TEST_F(SongPageTest, CopyingTheLinkPutsItOnTheClipboard) {
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  page->share();
  choose("复制链接");
  // The copied link is the web base URL plus /song/s1, and a 复制成功 overlay confirms it.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), platform::BuildSettings::current().webBaseUrl + "/song/s1");
  EXPECT_TRUE(waitUntil([&] { return overlayStatus() == "复制成功"; }));
}

TEST_F(SongPageTest, TheBarFadesInAsThePlayerScrollsAwayAndThePageStopsAtItsTop) {
  std::string lrc;
  // Forty timed lines make the table tall enough to scroll past the threshold.
  for (int i = 0; i < 40; ++i) lrc += "[" + std::to_string(i) + " " + std::to_string(i + 1) + " 0 2]天空\n";
  server_.reply("GET", "song/s1", ApiReply::envelope(songJson("晚风", {{"lrc", lrc}})));
  QVSongVC* page = open("/song/s1");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(shows(*page, "晚风"));
  // The threshold is the window width less 64.
  EXPECT_EQ(page->offsetYThresHold(), platform::BuildSettings::current().windowWidth - 64);
  auto* table = page->tableView();
  const auto alpha = [&] { return stack_->navigationBar()->backgroundOverlayColor().alphaF(); };
  // The title fades with the bar.
  const auto titleAlpha = [&] { return platform::ui::viewAlpha(page->navigationItem().titleView()); };
  table->setContentOffset({0, 0});
  EXPECT_DOUBLE_EQ(alpha(), 0);
  EXPECT_DOUBLE_EQ(titleAlpha(), 0);
  // At half the threshold, the bar background and the title are both at alpha 0.5; past the
  // threshold both are 1.
  table->setContentOffset({0, page->offsetYThresHold() / 2});
  EXPECT_NEAR(alpha(), 0.5, 0.01);
  EXPECT_NEAR(titleAlpha(), 0.5, 0.01);
  table->setContentOffset({0, page->offsetYThresHold() + 10});
  EXPECT_DOUBLE_EQ(alpha(), 1);
  EXPECT_DOUBLE_EQ(titleAlpha(), 1);
  // A negative offset is clamped back to 0.
  table->setContentOffset({0, -40});
  EXPECT_EQ(table->contentOffset(), QPointF(0, 0)) << "no pulling below the top";
}

}  // namespace

namespace {

TEST_F(SongPageTest, TheBarSwitchesBulletsAndTheFirstBlockLoadsWhenTheyAreOn) {
  server_.reply("GET", "bullet", ApiReply::envelope(nlohmann::json::array()));
  const auto bulletLoads = [&] { return requestsTo("GET", "bullet"); };
  // Removing the key makes bullets start switched on.
  platform::UserDefaults::remove(QVSongBulletController::kBulletCloseKey);
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return bulletLoads() == 1; })) << "on by default";
  // Finds the first bullet request, which must ask for block 0 of s1 with limit 500.
  const auto load = [&] {
    for (const auto& request : server_.received()) {
      if (request.path == "bullet") return request;
    }
    return ReceivedRequest{};
  }();
  EXPECT_EQ(load.param("songId"), "s1");
  EXPECT_EQ(load.param("block"), "0");
  EXPECT_EQ(load.param("limit"), "500");
  EXPECT_EQ(tunora::test::shownText(page->navigationItem().rightItem()), "关闭");

  // The right bar item switches bullets off, retitles itself to 打开 and stores kBulletCloseKey.
  click(page->navigationItem().rightItem());
  EXPECT_FALSE(page->bulletController()->isBulletOpen());
  EXPECT_EQ(tunora::test::shownText(page->navigationItem().rightItem()), "打开");
  EXPECT_TRUE(platform::UserDefaults::value(QVSongBulletController::kBulletCloseKey).toBool());

  QVSongVC* closed = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(closed, nullptr);
  EXPECT_FALSE(closed->bulletController()->isBulletOpen()) << "the switch is remembered";
  EXPECT_EQ(tunora::test::shownText(closed->navigationItem().rightItem()), "打开");
  click(closed->navigationItem().rightItem());
  EXPECT_TRUE(waitUntil([&] { return bulletLoads() == 2; })) << "switching on loads the block";
  // Calling the drag-ended callback directly, with a null slider, reloads the current block.
  closed->songPlayerViewProgressSliderDragEnded(closed->songPlayerView(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return bulletLoads() == 3; })) << "and so does every slider drag";
}

// The page's bullets as the server keeps them: one in each of the seconds 50
// to 52, all in block 1. The tick shows only the bucket of its own second, so
// an answer that lands after the tick of second 50 still flies the one of 51.
ApiReply bulletsOfBlock(const ReceivedRequest& request) {
  nlohmann::json bullets = nlohmann::json::array();
  // Any other block, including block 0 loaded at the start, answers empty.
  if (request.param("block") == "1") {
    for (const int second : {50, 51, 52}) {
      // timepoint is second * 1000 + 400, so second 50 gives 50400, inside second 50.
      bullets.push_back({{"_id", "b" + std::to_string(second)},
                         {"content", "高潮来了"},
                         {"timepoint", second * 1000 + 400},
                         {"songId", "s1"}});
    }
  }
  return ApiReply::envelope(bullets);
}

TEST_F(SongPageTest, DraggingTheSliderLoadsAndFliesTheBulletsOfTheNewPlace) {
  const QString longAudio = folder_.filePath("long.wav");
  QFile file(longAudio);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_GT(file.write(tunora::test::sineWave(100, 8000)), 0);
  file.close();
  const nlohmann::json audio = {{"audio", {{"_id", "a2"}, {"url", longAudio.toStdString()}}}};
  server_.reply("GET", "song/s1", ApiReply::envelope(songJson("晚风", audio)));
  server_.reply("GET", "bullet", bulletsOfBlock);
  platform::UserDefaults::remove(QVSongBulletController::kBulletCloseKey);
  QVSongVC* page = open("/song/s1", QVModelFromJSON<QVSongModel>(songJson("晚风", audio)));
  ASSERT_NE(page, nullptr);
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // The long file must play for over 99 seconds so that dragging to the middle lands past second
  // 50.
  ASSERT_TRUE(waitUntil([&] { return playing() && player->duration() > 99; }));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "bullet") == 1; }));
  QVSongPlayerView* view = page->songPlayerView();
  // Block 0 is empty, so no bullet is showing before the drag.
  EXPECT_TRUE(view->bulletListView()->showingBullets().empty());

  QWidget* slider = view->progressSlider();
  const int y = slider->height() / 2;
  // Dragging to the middle of a track of about 100 seconds lands near second 50, which is in block
  // 1.
  tunora::test::drag(slider, QPoint(20, y), QPoint(slider->width() / 2, y));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "bullet") == 2; }));
  EXPECT_EQ(server_.received().back().param("block"), "1") << "the block of second 50, not of the start";
  EXPECT_TRUE(waitUntil([&] {
    const auto& showing = view->bulletListView()->showingBullets();
    // Any of the three counts, since the answer may land after the tick of second 50.
    if (showing.empty() || !showing.front()->isShowing()) return false;
    const QString id = showing.front()->bullet()->_id.value_or(QString());
    return id == "b50" || id == "b51" || id == "b52";
  })) << "a bullet of the seconds after 50 flies over the cover";
}

TEST_F(SongPageTest, OutOfSightAMemoryWarningDropsTheTableAndThePlayerHeadsTheNewOne) {
  const nlohmann::json bullet = {{"_id", "b1"}, {"content", "好听"}, {"timepoint", 1500}};
  server_.reply("GET", "bullet", ApiReply::envelope(nlohmann::json::array({bullet})));
  platform::UserDefaults::remove(QVSongBulletController::kBulletCloseKey);
  QVSongVC* page = open("/song/s1", handedSong("晚风"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(shows(*page, "晚风 (新)"));
  // Waits for prepared bullets so the player has some to carry across the table swap.
  ASSERT_TRUE(waitUntil([&] { return playing() && page->bulletController()->preparedBullets() != nullptr; }));
  const QPointer<platform::ui::TableView> firstTable(page->tableView());
  const QPointer<QVSongPlayerView> player(page->songPlayerView());

  // A warning while the page is visible leaves its table alone.
  window_.receiveMemoryWarning();
  EXPECT_FALSE(firstTable.isNull()) << "a page on screen keeps its table";

  pushViewControllerWithRoute(*stack_, "/user/u1");
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() != page && !stack_->isTransitioning(); }));
  // Once a user page covers it, the same warning drops the table but not the player view, which
  // the page keeps.
  window_.receiveMemoryWarning();
  EXPECT_TRUE(firstTable.isNull()) << "out of sight the table goes";
  ASSERT_FALSE(player.isNull()) << "the player stays with the page";
  navigationBack(*stack_);
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == page && !stack_->isTransitioning(); }));

  platform::ui::TableView* table = page->tableView();
  // Back on screen, a new table is built with the same player view as header, a top inset of 0,
  // the footer's height as bottom inset, and offset 0.
  EXPECT_EQ(table->tableHeaderView(), player.data());
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(table->contentInset().top, 0) << "the player runs under the bar";
  EXPECT_EQ(table->contentInset().bottom, QVFooterInputView::kHeight);
  EXPECT_EQ(table->contentOffset(), QPointF(0, 0));
  ASSERT_TRUE(shows(*page, "晚风 (新)"));
  QVFooterInputView* bar = page->footerInputView();
  // The widget at the bar's centre must be the bar or one of its children, so the new table was
  // not stacked over it.
  QWidget* onTop = page->view()->childAt(bar->geometry().center());
  EXPECT_TRUE(onTop == bar || bar->isAncestorOf(onTop)) << "the input bar stays above the new table";

  EXPECT_TRUE(waitUntil([&] { return playing(); })) << "playback resumes";
  EXPECT_TRUE(waitUntil([&] {
    return player->playBtn()->isSelected() && player->bulletListView()->isScheduling();
  })) << "the player still hears the playback and runs the bullets";
  // After the swap, the player and the bullet controller must share the same prepared bullets.
  EXPECT_EQ(player->preparedBullets(), page->bulletController()->preparedBullets());
}

}  // namespace
