// The publication of the song being made as the creation flow runs it,
// without a screen: what a published song leaves behind, one publication at
// a time, and the whole-song mix it waits for or makes again.

#include "CreationFixtures.h"
#include "Gate.h"
#include "LoopbackApiServer.h"
#include "LoopbackStorageServer.h"
#include "QtPrinters.h"
#include "RequestWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDownloadHelper.h"
#include "making/QVDraftHelper.h"
#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "platform/CredentialStore.h"
#include "services/QVQiniuUploadHelper.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::LoopbackStorageServer;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;
using Stage = QVSongPublisher::Stage;

const std::string kFlowToken = "flow-upload-token";

// A whole-song mixer that answers as the test says. It runs on a worker,
// possibly after the test has ended, so it holds what it shares.
struct FakeMixer {
  struct Shared {
    std::atomic<bool> succeed{true};
    std::atomic<int> calls{0};
    tunora::test::Gate answers;  // held: the mix is still on its way
    QString song;                // the mixed file it answers with
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  QVSynthesisTask::Synthesizer synthesizer() const {
    return [shared = shared](const QVLirraHelper::Request&, QVLirraHelper::SuccessBlock success,
                             QVLirraHelper::FailBlock fail) {
      ++shared->calls;
      shared->answers.pass();
      if (shared->succeed) {
        success(shared->song);
      } else {
        fail(LirraError{});
      }
      return true;
    };
  }
};

struct FlowReports {
  std::vector<Stage> stages;
  std::vector<QVSongPublisher::Outcome> outcomes;

  std::shared_ptr<QVSongModel> song() const {
    const auto* song =
        outcomes.empty() ? nullptr : std::get_if<std::shared_ptr<QVSongModel>>(&outcomes.back());
    return song ? *song : nullptr;
  }
  std::optional<QVSongPublisher::Failure> failure() const {
    const auto* failure =
        outcomes.empty() ? nullptr : std::get_if<QVSongPublisher::Failure>(&outcomes.back());
    return failure ? std::optional(*failure) : std::nullopt;
  }
};

class CreationFlowPublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    mixer_.shared->song = folder_.filePath("mixed.m4a");
    ASSERT_TRUE(tunora::test::writeSineWave(mixer_.shared->song, 0.3));
    api_.addUser("u1", "tk");
    api_.reply("GET", "common/upload_token", ApiReply::envelope(kFlowToken));
    api_.reply("POST", "song", [this](const ReceivedRequest& request) { return songAnswer_(request); });
    api_.reply("GET", "user/u1", ApiReply::envelope({{"_id", "u1"}, {"songCount", 3}}));
    platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    QVUserModel::saveCurrentUser(QVModelFromJSON<QVUserModel>(
        {{"_id", "u1"}, {"token", "tk"}, {"expire", now + 86400}, {"songCount", 2}}));

    startSong(*flow_, "t9", "g3");
    // The song's mix, as the cover screen leaves it.
    const QString mix = folder_.filePath("cover-mix.m4a");
    ASSERT_TRUE(tunora::test::writeSineWave(mix, 0.5));
    flowState().audio = std::make_shared<QVFileModel>();
    flowState().audio->url = mix;
    flowState().hasMixed = true;
  }

  void TearDown() override { QVUserModel::removeCurrentUser(); }

  QVSongCreateHelper& flowState() { return flow_->state(); }

  // `flow` makes a new song of the tune and singer, with its draft current,
  // as the lyric editor leaves them.
  void startSong(QVCreationFlow& flow, const QString& tune, const QString& singer) {
    QVSongCreateHelper& state = flow.state();
    state.clear();
    state.setTune(tunora::test::tuneFixture(tune));
    state.setSinger(tunora::test::singerFixture(singer));
    auto line = std::make_shared<QVLyricModel>();
    line->startTime = 1;
    line->endTime = 3;
    line->lyric = QStringLiteral("一二");
    line->draft = QStringLiteral("我们");
    state.setEditLyrics({line});
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::green);
    state.coverImage = cover;
    drafts_.clearCurrentDraft();
    drafts_.setTune(*state.tune());
    drafts_.setSinger(*state.singer());
    drafts_.saveEditLyrics(state.editLyrics());
  }

  std::shared_ptr<QVCreationFlow> makeFlow() {
    return std::make_shared<QVCreationFlow>(QVDownloadHelper::shared(), drafts_, uploader_,
                                            mixer_.synthesizer());
  }

  bool publish(FlowReports& reports) {
    return flow_->publish(
        QStringLiteral("新歌"), QString(),
        [&reports](const QVSongPublisher::Progress& step) {
          if (reports.stages.empty() || reports.stages.back() != step.stage)
            reports.stages.push_back(step.stage);
        },
        [&reports](const QVSongPublisher::Outcome& outcome) { reports.outcomes.push_back(outcome); });
  }

  // Publishes into `reports` and waits until the service has the song,
  // whose answer `answer` holds.
  void publishHeld(tunora::test::HeldReply& answer, FlowReports& reports) {
    songAnswer_ = answer.responder();
    ASSERT_TRUE(publish(reports));
    ASSERT_TRUE(waitUntil([&] { return requestsTo("song") == 1; }, std::chrono::seconds(10)));
  }

  // The own page's song count comes from the signed-in user, fetched afresh.
  static bool userRefreshed() {
    return waitUntil([] {
      const auto user = QVUserModel::currentUser();
      return user && user->songCount == 3;
    });
  }

  FlowReports publishToTheEnd() {
    FlowReports reports;
    EXPECT_TRUE(publish(reports));
    EXPECT_TRUE(waitUntil([&] { return !reports.outcomes.empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(flow_->isPublishing());
    return reports;
  }

  bool draftListed(const QString& tune, const QString& singer) {
    return std::any_of(drafts_.drafts().begin(), drafts_.drafts().end(), [&](const auto& draft) {
      return draft->tune->_id == tune && draft->singer->_id == singer;
    });
  }

  std::size_t requestsTo(const std::string& path) const {
    const auto received = api_.received();
    return std::count_if(received.begin(), received.end(),
                         [&](const auto& request) { return request.path == path; });
  }

  QTemporaryDir folder_;
  QTemporaryDir draftFolder_;
  QVDraftHelper drafts_{draftFolder_.path()};
  LoopbackApiServer api_;
  tunora::test::UseLoopbackApi useApi_{api_};
  LoopbackStorageServer storage_{QString::fromStdString(kFlowToken)};
  QVQiniuUploadHelper uploader_{storage_.url()};
  std::function<ApiReply(const ReceivedRequest&)> songAnswer_ = [](const ReceivedRequest&) {
    return ApiReply::envelope({{"_id", "s42"}, {"name", "新歌"}});
  };
  FakeMixer mixer_;
  std::shared_ptr<QVCreationFlow> flow_ = makeFlow();
};

TEST_F(CreationFlowPublishTest, APublishedSongIsNoLongerBeingMade) {
  const FlowReports reports = publishToTheEnd();
  ASSERT_NE(reports.song(), nullptr);
  EXPECT_EQ(reports.song()->_id, "s42");
  EXPECT_EQ(reports.stages, (std::vector{Stage::PreparingUploads, Stage::UploadingAudio, Stage::Publishing}));
  EXPECT_EQ(mixer_.shared->calls, 0) << "the cover screen's mix went out";
  EXPECT_EQ(flowState().tune(), nullptr);
  EXPECT_TRUE(flowState().editLyrics().empty());
  EXPECT_FALSE(draftListed("t9", "g3"));
  ASSERT_TRUE(userRefreshed());
  EXPECT_EQ(QVUserModel::currentUser()->token, "tk") << "still signed in";

  // Nothing is left to publish a second time.
  FlowReports again;
  EXPECT_FALSE(publish(again));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(requestsTo("song"), 1u);
  EXPECT_TRUE(again.outcomes.empty());
}

// The screens that shared the flow may all go while the song goes out: the
// publication keeps its flow to the end, and then lets it go.
TEST_F(CreationFlowPublishTest, APublicationOutlivesEveryScreenOfItsSong) {
  tunora::test::HeldReply answer(ApiReply::envelope({{"_id", "s42"}}));
  FlowReports reports;
  ASSERT_NO_FATAL_FAILURE(publishHeld(answer, reports));
  const std::weak_ptr<QVCreationFlow> published = flow_;
  flow_.reset();
  ASSERT_FALSE(published.expired());
  answer.release();
  ASSERT_TRUE(waitUntil([&] { return !reports.outcomes.empty(); }, std::chrono::seconds(10)));
  ASSERT_NE(reports.song(), nullptr);
  EXPECT_FALSE(draftListed("t9", "g3"));
  EXPECT_TRUE(waitUntil([&] { return published.expired(); }));
  EXPECT_TRUE(userRefreshed()) << "the user's refresh outlives the flow";
}

TEST_F(CreationFlowPublishTest, OnePublicationAtATime) {
  tunora::test::HeldReply answer(ApiReply::envelope({{"_id", "s42"}}));
  FlowReports first;
  ASSERT_NO_FATAL_FAILURE(publishHeld(answer, first));
  FlowReports second;
  EXPECT_FALSE(publish(second));
  EXPECT_TRUE(flow_->isPublishing());
  answer.release();
  ASSERT_TRUE(waitUntil([&] { return !first.outcomes.empty(); }, std::chrono::seconds(10)));
  EXPECT_NE(first.song(), nullptr);
  EXPECT_EQ(first.outcomes.size(), 1u);
  EXPECT_TRUE(second.outcomes.empty());
  EXPECT_EQ(requestsTo("song"), 1u);
}

// A song published while the user has begun another one: the new song stays
// as it is, and the draft that goes is the published song's.
TEST_F(CreationFlowPublishTest, ASongBegunMeanwhileIsKept) {
  tunora::test::HeldReply answer(ApiReply::envelope({{"_id", "s42"}}));
  FlowReports reports;
  ASSERT_NO_FATAL_FAILURE(publishHeld(answer, reports));
  const auto next = makeFlow();
  startSong(*next, "t10", "g4");
  answer.release();
  ASSERT_TRUE(waitUntil([&] { return !reports.outcomes.empty(); }, std::chrono::seconds(10)));
  ASSERT_NE(reports.song(), nullptr);
  EXPECT_EQ(flowState().tune(), nullptr);
  ASSERT_NE(next->state().tune(), nullptr);
  EXPECT_EQ(next->state().tune()->_id, "t10");
  EXPECT_FALSE(next->state().editLyrics().empty());
  EXPECT_FALSE(draftListed("t9", "g3"));
  EXPECT_TRUE(draftListed("t10", "g4"));
  ASSERT_TRUE(drafts_.currentDraft()->tune);
  EXPECT_EQ(drafts_.currentDraft()->tune->_id, "t10");
}

// The whole-song mix failed (say its M4A could not be encoded): a press says
// so only once making it again failed too, and the next press makes it again.
TEST_F(CreationFlowPublishTest, AMixThatFailedIsMadeAgainOnTheNextPress) {
  flowState().audio.reset();
  flowState().hasMixed = false;
  mixer_.shared->succeed = false;
  const FlowReports failed = publishToTheEnd();
  ASSERT_TRUE(failed.failure());
  EXPECT_EQ(failed.failure()->shown, "歌曲合成失败，请重试");
  EXPECT_EQ(failed.failure()->reason, "歌曲未合成");
  EXPECT_EQ(mixer_.shared->calls, 1);
  EXPECT_TRUE(storage_.uploads().empty());
  EXPECT_EQ(requestsTo("song"), 0u);

  mixer_.shared->succeed = true;
  const FlowReports published = publishToTheEnd();
  ASSERT_NE(published.song(), nullptr);
  EXPECT_EQ(mixer_.shared->calls, 2);
  ASSERT_EQ(requestsTo("song"), 1u);
  const auto received = api_.received();
  const auto song = std::find_if(received.begin(), received.end(),
                                 [](const auto& request) { return request.path == "song"; });
  ASSERT_NE(song, received.end());
  const auto stored = storage_.stored(QString::fromStdString(song->param("audioPath").value_or("")));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, tunora::test::sineWave(0.3)) << "the mix made again";
}

// Pressed while the cover screen's mix is still being encoded: the upload
// waits for it, and takes the encoded file, or says that it failed.
TEST_F(CreationFlowPublishTest, PublishingWaitsForTheMixOnItsWay) {
  struct Case {
    const char* what;
    bool encoded;
  };
  for (const Case& c : {Case{"encoding failed", false}, Case{"encoded", true}}) {
    SCOPED_TRACE(c.what);
    startSong(*flow_, "t9", "g3");
    mixer_.shared->succeed = c.encoded;
    mixer_.shared->answers.hold();
    const int callsBefore = mixer_.shared->calls;
    flow_->mix().start();
    FlowReports reports;
    ASSERT_TRUE(publish(reports));
    EXPECT_EQ(reports.stages, std::vector{Stage::PreparingUploads});
    EXPECT_TRUE(flow_->isPublishing());
    ASSERT_TRUE(waitUntil([&] { return mixer_.shared->calls == callsBefore + 1; }));
    EXPECT_TRUE(storage_.uploads().empty()) << "nothing goes out before the mix is encoded";

    mixer_.shared->answers.release();
    ASSERT_TRUE(waitUntil([&] { return !reports.outcomes.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(mixer_.shared->calls, callsBefore + 1) << "the mix on its way is not made twice";
    if (c.encoded) {
      ASSERT_NE(reports.song(), nullptr);
      EXPECT_EQ(storage_.uploads().size(), 2u);
    } else {
      ASSERT_TRUE(reports.failure());
      EXPECT_EQ(reports.failure()->shown, "歌曲合成失败，请重试");
      EXPECT_TRUE(storage_.uploads().empty());
    }
  }
}

}  // namespace
