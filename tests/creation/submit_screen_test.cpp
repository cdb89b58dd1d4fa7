/*
 * Tests QVSongSubmitVC on a navigation stack with a QVCreationFlow. The flow's state holds a tune,
 * a singer, two edited lyric lines, a red cover and a 0.5 s mix, and a saved draft carries tune
 * t9. The loopback API answers upload tokens and song posts, with switches to refuse picture
 * tokens, fail publishes once, or answer without a song or without its id. Routes for the song
 * page, login and user edit resolve to test screens. Tests press submit and check the
 * ProgressOverlay's status and kind, the post's parameters, the stored files, tracked "next"
 * events, state and draft cleanup, and where the stack ends up.
 */
#include "CreationFixtures.h"
#include "Gate.h"
#include "LoopbackApiServer.h"
#include "LoopbackStorageServer.h"
#include "QtPrinters.h"
#include "RequestWaits.h"
#include "RoutingTestScreens.h"
#include "TrackedRecords.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVSongCreateHelper.h"
#include "creation/QVSongSubmitVC.h"
#include "making/QVDownloadHelper.h"
#include "making/QVDraftHelper.h"
#include "model/QVLrcHelper.h"
#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "services/QVQiniuUploadHelper.h"
#include "services/QVRateHelper.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <QTest>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using platform::ui::ProgressOverlay;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::LoopbackStorageServer;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;

const std::string kToken = "upload-token-7";
const QString kSubmitNextEvent = QStringLiteral("create.flow_fill.info_next");

// Expiry is now plus 86400 seconds. isNew is set to the opposite of profileDone, and signIn(false)
// is what sends the gate test to the user-edit route.
void signIn(bool profileDone) {
  const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
  QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(
      {{"_id", "u1"}, {"token", "tk"}, {"expire", now + 86400}, {"isNew", !profileDone}}));
}

// Each line runs two seconds from start, and its length is the word count as a QString. "三四五"
// gives 3, and line(2.5, 2, ...) starts at position 2, right after the two characters of "一二".
std::shared_ptr<QVLyricModel> line(double start, quint64 position, const QString& words,
                                   const QString& draft) {
  auto lyric = std::make_shared<QVLyricModel>();
  lyric->startTime = start;
  lyric->endTime = start + 2;
  lyric->startPosition = position;
  lyric->length = static_cast<quint64>(words.size());
  lyric->lyric = words;
  lyric->draft = draft;
  return lyric;
}

class SubmitScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& router = ScreenRouter::shared();
    router.registerRoute<tunora::test::RoutedSongScreen>("/song/:songId", "QVSongVC");
    router.registerRoute<tunora::test::RoutedScreen>("/login", "QVLoginVC");
    router.registerRoute<tunora::test::RoutedScreen>("/user/:userId/edit", "QVUserEditVC");
    api_.addUser("u1", "tk");
    api_.reply("GET", "common/upload_token", [this](const ReceivedRequest& request) {
      if (request.param("bucket") == "qelvo-media") mediaTokens_.pass();
      if (request.param("bucket") == "qelvo-picture" && refusePictureTokens_ > 0) {
        --refusePictureTokens_;
        return ApiReply::envelope(nullptr, 500, "token refused");
      }
      return ApiReply::envelope(kToken);
    });
    // A pending failPublishing_ answers first and is used up one press at a time. Otherwise
    // songAnswer_ picks a null answer, a song without an id, or the full song with id s42.
    api_.reply("POST", "song", [this](const ReceivedRequest&) {
      if (failPublishing_ > 0) {
        --failPublishing_;
        return ApiReply::envelope(nullptr, 500, "发布出错");
      }
      switch (songAnswer_.load()) {
        case SongAnswer::None:
          return ApiReply::envelope(nullptr);
        case SongAnswer::WithoutId:
          return ApiReply::envelope({{"name", "新歌"}});
        case SongAnswer::Song:
          break;
      }
      return ApiReply::envelope({{"_id", "s42"}, {"name", "新歌"}});
    });

    submitState().setTune(tunora::test::tuneFixture("t9"));
    submitState().setSinger(tunora::test::singerFixture("g3"));
    submitState().setEditLyrics({line(0, 0, "一二", "我们"), line(2.5, 2, "三四五", "唱歌吧")});
    QImage cover(32, 32, QImage::Format_RGB32);
    cover.fill(Qt::red);
    submitState().coverImage = cover;
    ASSERT_TRUE(folder_.isValid());
    const QString mix = folder_.filePath("song.m4a");
    ASSERT_TRUE(tunora::test::writeSineWave(mix, 0.5));
    submitState().audio = std::make_shared<QVFileModel>();
    submitState().audio->url = mix;
    submitState().hasMixed = true;
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    signIn(true);
    // The flow's draft, which publishing removes.
    QVDraftHelper::shared().clearCurrentDraft();
    QVDraftHelper::shared().setTune(*submitState().tune());
    QVDraftHelper::shared().setSinger(*submitState().singer());
    QVDraftHelper::shared().saveEditLyrics(submitState().editLyrics());

    root_ = new QVBaseVC();
    stack_ = new QVPortraitNavigationController(root_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
    // screen_ is a QPointer, so tests can tell when a successful publish has deleted the submit
    // screen.
    screen_ = new QVSongSubmitVC(flow_);
    stack_->pushScreen(screen_, false);
  }

  QVSongCreateHelper& submitState() { return flow_->state(); }

  void TearDown() override {
    mediaTokens_.release();
    ProgressOverlay::dismiss();
    QVUserModel::removeCurrentUser();
    // A successful publish removes the draft, so it is removed here only if it is still present.
    if (draftKept()) QVDraftHelper::shared().removeCurrentDraft();
  }

  bool draftKept() {
    for (const auto& draft : QVDraftHelper::shared().drafts()) {
      // The setup's draft is recognised by its tune id "t9".
      if (draft->tune && draft->tune->_id == "t9") return true;
    }
    return false;
  }

  std::vector<ReceivedRequest> requests(const std::string& path) const {
    std::vector<ReceivedRequest> found;
    for (const auto& request : api_.received()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  QString overlay() const {
    // An empty string stands for no overlay, so status comparisons work whether or not one is
    // showing.
    return ProgressOverlay::isShowing() ? ProgressOverlay::current()->status() : QString();
  }

  std::size_t tokenRequestsFor(const std::string& bucket) const {
    std::size_t count = 0;
    for (const auto& request : requests("common/upload_token")) count += request.param("bucket") == bucket;
    return count;
  }

  // Presses "发布" and waits for the attempt to end.
  void press() {
    screen_->submitBtnPressed();
    // A successful publish deletes the screen, so the wait also ends when the QPointer becomes
    // null.
    ASSERT_TRUE(waitUntil([&] { return !screen_ || !screen_->isCreating(); }, std::chrono::seconds(10)));
  }

  platform::ui::Window window_;
  QVBaseVC* root_ = nullptr;
  platform::ui::NavigationController* stack_ = nullptr;
  QPointer<QVSongSubmitVC> screen_;
  LoopbackApiServer api_;
  tunora::test::UseLoopbackApi useApi_{api_};
  LoopbackStorageServer storage_{QString::fromStdString(kToken)};
  QVQiniuUploadHelper uploader_{storage_.url()};
  std::shared_ptr<QVCreationFlow> flow_ =
      std::make_shared<QVCreationFlow>(QVDownloadHelper::shared(), QVDraftHelper::shared(), uploader_);
  QTemporaryDir folder_;
  std::atomic<int> refusePictureTokens_{0};
  std::atomic<int> failPublishing_{0};
  enum class SongAnswer { Song, None, WithoutId };
  std::atomic<SongAnswer> songAnswer_{SongAnswer::Song};
  // While held, the media bucket's token requests wait on the server.
  tunora::test::Gate mediaTokens_;
};

// Without a name, nothing is uploaded, creating never starts, the overlay asks for the name, focus
// moves from the intro to the title and a fail.reason is tracked. With a name, one POST carries
// the draft words. The stack ends as root plus the song page with isCreate "1", state and draft
// are cleared, the song count rises by one and the submit screen is deleted.
TEST_F(SubmitScreenTest, PublishesTheSongAndOpensItsPage) {
  // Without a name nothing goes out, and the name field takes the focus.
  screen_->introTextView()->setFocus();
  std::size_t seen = tunora::test::trackedRecords(kSubmitNextEvent).size();
  screen_->submitBtnPressed();
  EXPECT_EQ(overlay(), "请填写歌曲名");
  EXPECT_FALSE(screen_->isCreating());
  EXPECT_TRUE(storage_.uploads().empty());
  EXPECT_TRUE(waitUntil([&] { return screen_->titleTextView()->hasFocus(); }));
  EXPECT_EQ(tunora::test::waitForTrackedAfter(kSubmitNextEvent, seen).value("fail.reason").toString(),
            "未填写歌曲名");

  screen_->titleTextView()->setPlainText("新歌");
  screen_->introTextView()->setPlainText("第一首");
  const quint64 songsBefore = QVRateHelper::shared().songCount();
  ASSERT_TRUE(draftKept());
  seen = tunora::test::trackedRecords(kSubmitNextEvent).size();
  press();
  ASSERT_EQ(requests("song").size(), 1u);
  const ReceivedRequest song = requests("song").front();
  EXPECT_EQ(song.method, "POST");
  EXPECT_EQ(song.param("name"), "新歌");
  EXPECT_EQ(song.param("intro"), "第一首");
  EXPECT_EQ(song.param("tuneId"), "t9");
  EXPECT_EQ(song.param("singerId"), "g3");
  EXPECT_FALSE(song.param("eventId").has_value());
  const auto lines = QVLrcHelper::parseLyric(QString::fromStdString(song.param("lrc").value_or("")));
  ASSERT_TRUE(lines && lines->size() == 2);
  EXPECT_EQ(lines->at(0)->lyric, "我们");
  EXPECT_EQ(lines->at(1)->lyric, "唱歌吧");

  // Both files reached the storage under the keys the request names.
  const auto cover = storage_.stored(QString::fromStdString(song.param("coverPath").value_or("")));
  const auto audio = storage_.stored(QString::fromStdString(song.param("audioPath").value_or("")));
  ASSERT_TRUE(cover && audio);
  EXPECT_EQ(*audio, tunora::test::sineWave(0.5));
  EXPECT_EQ(storage_.uploads().size(), 2u);

  EXPECT_EQ(overlay(), "创建成功");
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2 && stack_->screens()[0] == root_; }));
  auto* page = dynamic_cast<tunora::test::RoutedSongScreen*>(stack_->topScreen());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->song()->_id, "s42");
  EXPECT_EQ(page->routeParameters().value("isCreate"), "1");
  EXPECT_EQ(submitState().tune(), nullptr);
  EXPECT_TRUE(submitState().editLyrics().empty());
  EXPECT_FALSE(draftKept());
  EXPECT_EQ(QVRateHelper::shared().songCount(), songsBefore + 1);
  EXPECT_EQ(tunora::test::waitForTrackedAfter(kSubmitNextEvent, seen).value("result").toString(), "success");
  EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); }));
}

// How an attempt failed is the publisher's to say; the screen shows it as an
// error, tracks its reason when it has one, and stays with the song and its
// draft for the next press.
TEST_F(SubmitScreenTest, AFailedAttemptShowsItsErrorAndKeepsTheSong) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    QString shown;
    QString tracked;  // empty: the failure is not tracked
  };
  // Uploaded files are kept for the next press: an upload fails first.
  const std::vector<Case> cases = {
      {"the cover's upload fails", [&] { refusePictureTokens_ = 1; },
       QVQiniuUploadHelper::kUploadFailedStatus, "token refused"},
      {"the service refuses the song", [&] { failPublishing_ = 1; }, "发布出错", "发布出错"},
      {"an answer without a song", [&] { songAnswer_ = SongAnswer::None; }, "创建失败", ""},
  };
  screen_->titleTextView()->setPlainText("新歌");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fail();
    const std::size_t seen = tunora::test::trackedRecords(kSubmitNextEvent).size();
    press();
    songAnswer_ = SongAnswer::Song;
    ASSERT_TRUE(ProgressOverlay::isShowing());
    EXPECT_EQ(overlay(), c.shown);
    // Every failure shows an Error overlay, keeps the submit screen on top and leaves the tune and
    // draft in place. A case whose tracked reason is empty skips the tracking check.
    EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Error);
    if (!c.tracked.isEmpty()) {
      EXPECT_EQ(tunora::test::waitForTrackedAfter(kSubmitNextEvent, seen).value("fail.reason").toString(),
                c.tracked);
    }
    EXPECT_EQ(stack_->topScreen(), screen_);
    EXPECT_NE(submitState().tune(), nullptr);
    EXPECT_TRUE(draftKept());
  }
  press();
  EXPECT_EQ(overlay(), "创建成功");
}

TEST_F(SubmitScreenTest, EachFieldShowsAWholeLineOfWords) {
  for (QPlainTextEdit* field : {screen_->titleTextView(), screen_->introTextView()}) {
    SCOPED_TRACE(field->objectName().toStdString());
    // Each field's viewport is at least one font line high and starts 12 pixels from the left.
    EXPECT_GE(field->viewport()->height(), field->fontMetrics().height());
    EXPECT_EQ(field->viewport()->geometry().left(), 12);
  }
}

// "返回" while "正在发布..." shows: the song is still published, and its end
// takes down the creation screens whichever shows by then. A submit screen
// opened again meanwhile publishes nothing of its own.
TEST_F(SubmitScreenTest, LeavingWhilePublishingStillPublishesTheSongOnce) {
  // The song answer is held, so the submit screen can be popped while "正在发布..." shows. A new
  // submit screen on the same flow starts creating but posts nothing of its own. When the answer
  // is released, the stack drops both the extra screen and the new one and ends as root plus the
  // song page. There is still one post and there are two uploads.
  tunora::test::HeldReply answer(ApiReply::envelope({{"_id", "s42"}, {"name", "新歌"}}));
  api_.reply("POST", "song", answer.responder());
  auto* cover = new tunora::test::RoutedScreen();
  stack_->setScreens({root_, cover, screen_}, false);
  screen_->titleTextView()->setPlainText("新歌");
  screen_->submitBtnPressed();
  ASSERT_TRUE(waitUntil([&] { return overlay() == "正在发布..." && requests("song").size() == 1; },
                        std::chrono::seconds(10)));
  ASSERT_TRUE(stack_->popScreen(false));
  ASSERT_TRUE(waitUntil([&] { return screen_.isNull(); }));

  const QPointer<QVSongSubmitVC> again = new QVSongSubmitVC(flow_);
  stack_->pushScreen(again, false);
  again->titleTextView()->setPlainText("新歌");
  again->submitBtnPressed();
  EXPECT_TRUE(again->isCreating());

  answer.release();
  ASSERT_TRUE(waitUntil([&] { return stack_->screens().size() == 2 && stack_->screens()[0] == root_; },
                        std::chrono::seconds(10)));
  EXPECT_EQ(overlay(), "创建成功");
  auto* page = dynamic_cast<tunora::test::RoutedSongScreen*>(stack_->topScreen());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->song()->_id, "s42");
  EXPECT_EQ(submitState().tune(), nullptr);
  EXPECT_FALSE(draftKept());
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(requests("song").size(), 1u);
  EXPECT_EQ(storage_.uploads().size(), 2u);
}

TEST_F(SubmitScreenTest, AStorageFailureTakesTheStatusDownWithAnErrorThatOutlivesTheOtherUpload) {
  screen_->titleTextView()->setPlainText("新歌");
  // Every storage upload now fails with 500. The media token is held, so the cover's failure ends
  // the attempt before the audio starts.
  storage_.answerWith(500, "{}");
  // The picture's failure ends the attempt before the audio starts uploading.
  mediaTokens_.hold();
  press();
  ASSERT_TRUE(ProgressOverlay::isShowing());
  EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Error);

  // The audio is stored after the failure; neither its progress nor its end
  // covers the failure.
  storage_.answerNormally();
  mediaTokens_.release();
  // The audio is stored once storage answers normally and the token is released, and the screen
  // records its URL. The overlay stays an Error rather than going back to a preparing or uploading
  // status, and no song is posted.
  ASSERT_TRUE(waitUntil([&] { return screen_->mediaUrl().has_value(); }));
  ASSERT_TRUE(ProgressOverlay::isShowing());
  EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Error);
  EXPECT_NE(overlay(), "准备上传...");
  EXPECT_NE(overlay(), QVQiniuUploadHelper::kUploadingStatus);
  EXPECT_TRUE(requests("song").empty());
}

// Signed out, the press presents the login route; with an incomplete profile, it presents the
// user-edit route for u1. Either way creating never starts and "未登录" is tracked. Each presented
// screen is dismissed before the next case, and no API request is ever sent.
TEST_F(SubmitScreenTest, TheSignInGateComesFirst) {
  struct Case {
    const char* what;
    std::function<void()> user;
    QString route;
  };
  const std::vector<Case> cases = {
      {"signed out", [] { QVUserModel::removeCurrentUser(); }, "/login"},
      {"profile incomplete", [] { signIn(false); }, "/user/u1/edit"},
  };
  screen_->titleTextView()->setPlainText("新歌");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.user();
    const std::size_t seen = tunora::test::trackedRecords(kSubmitNextEvent).size();
    screen_->submitBtnPressed();
    EXPECT_FALSE(screen_->isCreating());
    EXPECT_EQ(tunora::test::waitForTrackedAfter(kSubmitNextEvent, seen).value("fail.reason").toString(),
              "未登录");
    ASSERT_TRUE(waitUntil([&] { return stack_->presentedScreen() != nullptr; }));
    auto* presented = qobject_cast<platform::ui::NavigationController*>(stack_->presentedScreen());
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(qobject_cast<QVBaseVC*>(presented->topScreen())->routeParameters().value("route"), c.route);
    bool gone = false;
    stack_->dismissScreen(false, [&] { gone = true; });
    ASSERT_TRUE(waitUntil([&] { return gone && stack_->presentedScreen() == nullptr; }));
  }
  EXPECT_EQ(api_.receivedCount(), 0u);
}

}  // namespace
