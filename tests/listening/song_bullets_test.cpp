/*
 * Drives the song page's bullet parts (player view, footer input bar and QVSongBulletController)
 * against the loopback API server and the shared audio player playing a generated tone. Each test
 * builds the views in SetUp and creates the controller only on its first controller() call, with a
 * sign-in gate that reads gateOpen_ on every call. Requests are read back from the server's log,
 * filtered by method on the "bullet" path. The tests cover the stored on/off switch, loading a
 * block into QVBulletBuckets and merging it, when the overlay schedules, the time point taken on
 * focus, the echo of a sent bullet, and failures. TearDown drops the controller before it stops
 * the player and clears the overlay and the user.
 */
#include "LoopbackApiServer.h"
#include "QtPrinters.h"
#include "RequestWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "listening/QVBulletBuckets.h"
#include "listening/QVBulletListView.h"
#include "listening/QVBulletModel.h"
#include "listening/QVBulletView.h"
#include "listening/QVSongBulletController.h"
#include "model/QVSongModel.h"
#include "platform/CredentialStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "screens/QVBaseVC.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace {

using platform::ui::ProgressOverlay;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

// The time point is in milliseconds and the content is "弹幕" followed by the id, so each bullet's
// second and text follow from its arguments; 65200 lands in second 65.
nlohmann::json bulletJson(const std::string& id, double milliseconds) {
  return {{"_id", id}, {"content", "弹幕" + id}, {"timepoint", milliseconds}, {"songId", "s1"}};
}

// The song page's parts for bullets: the player view, the input bar and the
// controller between them, in a key window so that the overlay texts show.
class SongBulletsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets an empty in-memory credential store, so no sign-in carries over from an
    // earlier test.
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    // The player is shared across tests, so it is stopped here to keep a song from a previous test
    // from playing under this one.
    QVAudioPlayer::sharedPlayer()->stop();
    window_.setRootScreen(new QVBaseVC());
    window_.makeKeyAndVisible();
    host_.resize(375, 667);
    playerView_ = new QVSongPlayerView({}, &host_);
    inputView_ = new QVFooterInputView(&host_);
    // Places the input bar flush with the bottom of the 375×667 host.
    inputView_->move(0, 667 - QVFooterInputView::kHeight);
    host_.show();
    // Default answer for any bullet load, so a load started by a test that sets no reply of its
    // own still gets an empty answer.
    server_.reply("GET", "bullet", ApiReply::envelope(nlohmann::json::array()));
  }
  void TearDown() override {
    // The controller is destroyed before the player stops and the overlay is dismissed, so it is
    // gone before the state it watches is torn down.
    controller_.reset();
    QVAudioPlayer::sharedPlayer()->stop();
    ProgressOverlay::dismiss();
    QVUserModel::removeCurrentUser();
  }

  // Built lazily, so each test decides when the controller starts; the gate lambda reads gateOpen_
  // on every call, so a test can close it after construction.
  QVSongBulletController& controller() {
    if (!controller_) {
      controller_ = std::make_unique<QVSongBulletController>(QStringLiteral("s1"), playerView_, inputView_,
                                                             [this] { return gateOpen_; });
    }
    return *controller_;
  }

  // Only requests on the "bullet" path with the given method, in the order the server received
  // them.
  std::vector<ReceivedRequest> requestsFor(const std::string& method) const {
    std::vector<ReceivedRequest> found;
    for (const auto& request : server_.received()) {
      if (request.path == "bullet" && request.method == method) found.push_back(request);
    }
    return found;
  }

  // Plays a local tone of `seconds` (8 kHz, to keep the file small) and moves
  // to `at` seconds.
  void playAt(double seconds, double at) {
    ASSERT_TRUE(folder_.isValid());
    const QString path = folder_.filePath("song.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes a tone sampled at 8000 Hz into the fixture's temporary folder, which is removed along
    // with the fixture.
    const QByteArray wave = tunora::test::sineWave(seconds, 8000);
    ASSERT_EQ(file.write(wave), wave.size());
    file.close();
    auto song = std::make_shared<QVSongModel>();
    song->audio = std::make_shared<QVFileModel>();
    song->audio->url = path;
    playerView_->setUpWithSong(song);
    QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
    // Waits until the player knows a duration within one second of the tone's length, taken as the
    // sign that the file has loaded, before seeking.
    ASSERT_TRUE(waitUntil([&] { return player->duration() > seconds - 1; }));
    player->seekToTime(at);
    // The seek is only done once the current time has reached `at`, so the time point a test reads
    // later is at or after it.
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() >= at; }));
  }

  // Sets the text and presses send; any wait for the request or the overlay is left to the caller.
  void sendAndWait(const QString& text) {
    inputView_->inputTextField()->setText(text);
    inputView_->sendBtnPressed();
  }

  static QString overlayText() {
    // Empty when no overlay is showing, so a test can check that nothing was shown.
    return ProgressOverlay::isShowing() ? ProgressOverlay::current()->status() : QString();
  }

  LoopbackApiServer server_;
  // Declared after server_, so it is built after the server and destroyed before it.
  tunora::test::UseLoopbackApi api_{server_};
  platform::ui::Window window_;
  QWidget host_;
  QVSongPlayerView* playerView_ = nullptr;
  QVFooterInputView* inputView_ = nullptr;
  std::unique_ptr<QVSongBulletController> controller_;
  // Read by the controller's gate; tests set it to false to act as if no one is signed in.
  bool gateOpen_ = true;
  QTemporaryDir folder_;
};

// Turning on starts scheduling and one load; the button then turns bullets off, stops scheduling
// and stores true under the close key; a load asked while off sends nothing; the button turns
// bullets back on and loads again, so the count ends at 2.
TEST_F(SongBulletsTest, TheSwitchIsOnAtFirstAndIsRememberedEitherWay) {
  EXPECT_TRUE(QVSongBulletController::storedIsBulletOpen());
  controller().setIsBulletOpen(QVSongBulletController::storedIsBulletOpen());
  EXPECT_TRUE(playerView_->bulletListView()->isScheduling());
  ASSERT_TRUE(waitUntil([&] { return requestsFor("GET").size() == 1; }));

  controller().bulletBtnPressed();
  EXPECT_FALSE(controller().isBulletOpen());
  EXPECT_FALSE(playerView_->bulletListView()->isScheduling());
  EXPECT_EQ(platform::UserDefaults::value(QVSongBulletController::kBulletCloseKey).toBool(), true);
  EXPECT_FALSE(QVSongBulletController::storedIsBulletOpen());
  // Asked while off; the final count of 2 shows that no request went out for it.
  controller().loadBullets();

  controller().bulletBtnPressed();
  EXPECT_TRUE(QVSongBulletController::storedIsBulletOpen());
  ASSERT_TRUE(waitUntil([&] { return requestsFor("GET").size() == 2; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(requestsFor("GET").size(), 2u) << "no load while bullets are off";
}

TEST_F(SongBulletsTest, LoadsTheBlockOfThePlaybackTimeAndMergesTheAnswer) {
  // Holds two good bullets, one time point far beyond the song, one negative, and a repeat of "a"
  // at the same time point.
  server_.reply("GET", "bullet",
                ApiReply::envelope(nlohmann::json::array({bulletJson("b", 66500), bulletJson("a", 65200),
                                                          bulletJson("far", 1e15), bulletJson("neg", -5000),
                                                          bulletJson("a", 65200)})));
  ASSERT_NO_FATAL_FAILURE(playAt(70, 65));
  controller().setIsBulletOpen(true);
  ASSERT_TRUE(waitUntil([&] { return controller().preparedBullets() != nullptr; }));
  const auto request = requestsFor("GET").at(0);
  EXPECT_EQ(request.param("songId"), "s1");
  // The test expects block 2 for playback at 65 s, with a limit of 500 and page 0.
  EXPECT_EQ(request.param("block"), "2");
  EXPECT_EQ(request.param("limit"), "500");
  EXPECT_EQ(request.param("page"), "0");

  const QVBulletBuckets* buckets = controller().preparedBullets();
  EXPECT_EQ(buckets->size(), 67u) << "the hostile time points are skipped";
  // The repeated "a" is merged into one bullet: 65200 ms gives second 65, and 66500 ms gives
  // second 66.
  ASSERT_EQ(buckets->bucket(65).size(), 1u);
  EXPECT_EQ(buckets->bucket(65)[0]->_id, "a");
  EXPECT_EQ(buckets->bucket(66).size(), 1u);
  EXPECT_EQ(playerView_->preparedBullets(), buckets) << "the overlay reads the page's buckets";

  // Loads the same answer a second time; second 65 still holds a single bullet afterwards.
  controller().loadBullets();
  ASSERT_TRUE(waitUntil([&] { return requestsFor("GET").size() == 2; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(controller().preparedBullets()->bucket(65).size(), 1u) << "a repeated load adds nothing";
}

TEST_F(SongBulletsTest, ALoadedBlockRunsTheOverlayOnlyWhileTheSongPlays) {
  ASSERT_NO_FATAL_FAILURE(playAt(70, 5));
  controller().setIsBulletOpen(true);
  ASSERT_TRUE(waitUntil([&] { return requestsFor("GET").size() == 1; }));
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  QVBulletListView* overlay = playerView_->bulletListView();
  struct Case {
    const char* name;
    bool playing;
    qint64 second;
  };
  // Each case pauses or plays and stops the overlay, then loads a bullet in its own second (6 or
  // 7), so waiting for that bucket shows that this case's load has merged.
  for (const Case& test : {Case{"paused", false, 6}, Case{"playing", true, 7}}) {
    if (test.playing) {
      player->play();
    } else {
      player->pause();
    }
    // Stopped whichever way the song goes, so only the load can start it.
    overlay->pauseBullet();
    server_.reply("GET", "bullet",
                  ApiReply::envelope(nlohmann::json::array({bulletJson(test.name, test.second * 1000.0)})));
    controller().loadBullets();
    ASSERT_TRUE(waitUntil([&] {
      const QVBulletBuckets* buckets = controller().preparedBullets();
      return buckets != nullptr && !buckets->bucket(test.second).empty();
    })) << test.name;
    // After the load merges, the overlay is scheduling only in the case where the song is playing.
    EXPECT_EQ(overlay->isScheduling(), test.playing) << test.name;
  }
}

TEST_F(SongBulletsTest, AFailedLoadLeavesTheBucketsAlone) {
  server_.reply("GET", "bullet", ApiReply::envelope(nlohmann::json::array({bulletJson("a", 1500)})));
  controller().setIsBulletOpen(true);
  ASSERT_TRUE(waitUntil([&] { return controller().preparedBullets() != nullptr; }));
  // The second load is answered with a 500 error.
  server_.reply("GET", "bullet", ApiReply::envelope(nullptr, 500, "服务器错误"));
  controller().loadBullets();
  ASSERT_TRUE(waitUntil([&] { return requestsFor("GET").size() == 2; }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // The bullet from the first load (1500 ms, second 1) is still there after the failed load.
  EXPECT_EQ(controller().preparedBullets()->bucket(1).size(), 1u);
  // The failed load shows no overlay text.
  EXPECT_EQ(overlayText(), "");
}

TEST_F(SongBulletsTest, TheTimePointIsTakenWhenTheInputGetsTheFocus) {
  controller();
  // Before any focus the placeholder is the plain prompt, with no time in it.
  EXPECT_EQ(inputView_->inputTextField()->placeholderText(), "点击输入弹幕...");
  ASSERT_NO_FATAL_FAILURE(playAt(70, 65));
  inputView_->inputTextField()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return inputView_->inputTextField()->hasFocus(); }));
  // At 65 s of playback the time point taken on focus is between 65000 and 67000 ms, and the
  // placeholder shows it as 01:05.
  EXPECT_GE(controller().bulletTimepoint(), 65000);
  EXPECT_LT(controller().bulletTimepoint(), 67000);
  EXPECT_EQ(inputView_->inputTextField()->placeholderText(), "在 01:05 发射弹幕...");

  // The answer's time point is 0; the request must still carry the time point the controller took
  // on focus.
  server_.reply("POST", "bullet", ApiReply::envelope(bulletJson("new", 0)));
  sendAndWait(QStringLiteral("好听"));
  ASSERT_TRUE(waitUntil([&] { return requestsFor("POST").size() == 1; }));
  const auto sent = requestsFor("POST")[0];
  EXPECT_EQ(sent.param("content"), "好听");
  EXPECT_EQ(sent.param("songId"), "s1");
  // Sent as the decimal string of the whole-millisecond time point.
  EXPECT_EQ(sent.param("timepoint"), std::to_string(static_cast<qint64>(controller().bulletTimepoint())));
}

TEST_F(SongBulletsTest, ASentBulletEchoesFiveSecondsLaterInTheFirstRow) {
  auto user = std::make_shared<QVUserModel>();
  user->_id = QStringLiteral("me");
  // The user expires one day after now, and is saved so that the echo can carry an owner.
  user->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
  QVUserModel::saveCurrentUser(user);
  ASSERT_NO_FATAL_FAILURE(playAt(70, 12));
  // With bullets switched off, the echo must still show.
  controller().setIsBulletOpen(false);
  controller().recordBulletTimepoint();
  const double writtenAt = controller().bulletTimepoint();
  ASSERT_GE(writtenAt, 12000);
  server_.reply("POST", "bullet", ApiReply::envelope(bulletJson("new", 0)));
  sendAndWait(QStringLiteral("前方高能"));
  ASSERT_TRUE(waitUntil([&] { return overlayText() == "弹幕发送成功喵~"; }));
  const auto& showing = playerView_->bulletListView()->showingBullets();
  ASSERT_EQ(showing.size(), 1u) << "the echo shows even with bullets off";
  // The echo's time point is in seconds: a write at 12000 ms echoes at 17.
  EXPECT_DOUBLE_EQ(showing[0]->bullet()->timepoint(), (writtenAt + 5000) / 1000)
      << "five seconds after where it was written, whatever the answer says";
  ASSERT_TRUE(showing[0]->bullet()->owner);
  EXPECT_EQ(showing[0]->bullet()->owner->_id, "me");
  // Enters at the right edge of the 375-wide host, in the row at y 64.
  EXPECT_EQ(showing[0]->geometry().topLeft(), QPoint(375, 64));
  EXPECT_TRUE(inputView_->inputTextField()->text().isEmpty());
}

// Sent with the song paused, the echo waits at the edge; switching bullets
// off and on (or a drag) loads the block that now holds the bullet. When
// the song plays on, the bullet flies once, not as its echo and its copy.
TEST_F(SongBulletsTest, ASentBulletFliesOnceWhenItsBlockIsLoadedAgain) {
  auto user = std::make_shared<QVUserModel>();
  user->_id = QStringLiteral("me");
  user->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
  QVUserModel::saveCurrentUser(user);
  ASSERT_NO_FATAL_FAILURE(playAt(70, 12));
  // Paused, so the echo waits at the edge instead of flying past.
  QVAudioPlayer::sharedPlayer()->pause();
  controller().setIsBulletOpen(false);
  controller().recordBulletTimepoint();
  const double writtenAt = controller().bulletTimepoint();
  nlohmann::json sent = bulletJson("sent", writtenAt);
  // The stored copy carries the same id and owner as the echo, so the overlay can match the loaded
  // copy to the echo.
  sent["owner"] = {{"_id", "me"}};
  server_.reply("POST", "bullet", ApiReply::envelope(sent));
  sendAndWait(QStringLiteral("弹幕sent"));
  ASSERT_TRUE(waitUntil([&] { return overlayText() == "弹幕发送成功喵~"; }));

  server_.reply("GET", "bullet",
                ApiReply::envelope(nlohmann::json::array({sent, bulletJson("other", writtenAt)})));
  controller().setIsBulletOpen(true);
  // The second that holds the bullet, in whole seconds: for example, 12040 ms gives 12.
  const auto second = static_cast<qint64>(writtenAt / 1000);
  ASSERT_TRUE(waitUntil([&] {
    const QVBulletBuckets* buckets = controller().preparedBullets();
    return buckets != nullptr && buckets->bucket(second).size() == 2;
  }));
  QVBulletListView* overlay = playerView_->bulletListView();
  overlay->showBulletListView();
  std::map<QString, int> flying;
  for (const QVBulletView* view : overlay->showingBullets())
    ++flying[view->bullet()->_id.value_or(QString())];
  EXPECT_EQ(flying["sent"], 1) << "the echo flies; its loaded copy does not fly beside it";
  EXPECT_EQ(flying["other"], 1) << "the rest of the second still flies";
}

TEST_F(SongBulletsTest, NothingIsSentForBlankTextOrWithoutSignIn) {
  controller();
  // A null string, spaces only, and a tab with a newline: none of them may send.
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) sendAndWait(blank);
  // Closes the sign-in gate for an otherwise valid text.
  gateOpen_ = false;
  sendAndWait(QStringLiteral("好听"));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_TRUE(requestsFor("POST").empty());
}

TEST_F(SongBulletsTest, AFailedSendShowsWhyAndKeepsTheText) {
  struct Case {
    const char* name;
    ApiReply reply;
    QString shown;
  };
  // A null result shows the generic failure text; a refusal shows the service's own message.
  const std::vector<Case> cases = {
      {"no bullet in the answer", ApiReply::envelope(nullptr), QStringLiteral("弹幕发送失败 >.<")},
      {"refused", ApiReply::envelope(nullptr, 403, "内容违规"), QStringLiteral("内容违规")},
  };
  controller();
  for (const Case& test : cases) {
    // Clears the previous case's overlay, so that the wait sees only this case's text.
    ProgressOverlay::dismiss();
    server_.reply("POST", "bullet", test.reply);
    sendAndWait(QStringLiteral("好听"));
    EXPECT_TRUE(waitUntil([&] { return overlayText() == test.shown; })) << test.name;
    // The text stays in the field after a failure, so it can be sent again.
    EXPECT_EQ(inputView_->inputTextField()->text(), "好听") << test.name;
    EXPECT_TRUE(playerView_->bulletListView()->showingBullets().empty()) << test.name;
  }
}

}  // namespace
