/*
 * Tests QVSongPublisher, which uploads a song's mix and cover through QVQiniuUploadHelper to a
 * loopback storage server and then posts a "song" request to a loopback API. The fixture answers
 * upload-token requests per bucket. It can refuse a set number of picture tokens, hold
 * media-bucket token requests on a Gate, and answer "song" through a replaceable function. Each
 * attempt reports progress steps and one outcome, either a song or a Failure, which Reports
 * collects. The tests check the order of stages, the posted parameters, and the upload keys the
 * publisher keeps between attempts. They also cover a late upload from an ended attempt and a
 * publisher destroyed mid-attempt.
 */
#include "Gate.h"
#include "LoopbackApiServer.h"
#include "LoopbackStorageServer.h"
#include "QtPrinters.h"
#include "RequestWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "WaveFixture.h"
#include "creation/QVSongPublisher.h"
#include "model/QVLrcHelper.h"
#include "model/QVLyricModel.h"
#include "model/QVSongModel.h"
#include "services/QVQiniuUploadHelper.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::LoopbackStorageServer;
using tunora::test::ReceivedRequest;
using tunora::test::waitUntil;
using Stage = QVSongPublisher::Stage;

// The token endpoint hands out this same string, and the storage server is constructed with it.
const std::string kUploadToken = "publish-token";

// Progress and outcomes as the publisher reported them, all on the main thread.
struct Reports {
  std::vector<QVSongPublisher::Progress> progress;
  std::vector<QVSongPublisher::Outcome> outcomes;

  // Consecutive repeats collapse into one entry. Progress of PreparingUploads, then UploadingAudio
  // three times, then Publishing gives three stages; a stage that came back after another would
  // appear twice.
  std::vector<Stage> stages() const {
    std::vector<Stage> stages;
    for (const auto& step : progress) {
      if (stages.empty() || stages.back() != step.stage) stages.push_back(step.stage);
    }
    return stages;
  }
  // Only the last outcome is read. get_if makes song() null, and failure() empty, when the last
  // outcome holds the other alternative or when none has arrived.
  std::shared_ptr<QVSongModel> song() const {
    if (outcomes.empty()) return nullptr;
    const auto* song = std::get_if<std::shared_ptr<QVSongModel>>(&outcomes.back());
    return song ? *song : nullptr;
  }
  std::optional<QVSongPublisher::Failure> failure() const {
    if (outcomes.empty()) return std::nullopt;
    const auto* failure = std::get_if<QVSongPublisher::Failure>(&outcomes.back());
    return failure ? std::optional(*failure) : std::nullopt;
  }
};

class SongPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Media-bucket requests block in pass() while the test holds the gate. Each refused picture
    // token decrements the counter and answers 500 with "token refused", which becomes the
    // failure's reason. The counter is atomic because tests write it while the handler reads it.
    api_.reply("GET", "common/upload_token", [this](const ReceivedRequest& request) {
      if (request.param("bucket") == "qelvo-media") mediaTokens_.pass();
      if (request.param("bucket") == "qelvo-picture" && refusePictureTokens_ > 0) {
        --refusePictureTokens_;
        return ApiReply::envelope(nullptr, 500, "token refused");
      }
      return ApiReply::envelope(kUploadToken);
    });
    // The lambda calls songAnswer_ at request time, so a test can swap the answer between
    // attempts.
    api_.reply("POST", "song", [this](const ReceivedRequest&) { return songAnswer_(); });
    ASSERT_TRUE(folder_.isValid());
    const QString mix = folder_.filePath("mix.m4a");
    // The 0.3 s wave written here is later compared byte for byte with the stored audio through
    // sineWave(0.3).
    ASSERT_TRUE(tunora::test::writeSineWave(mix, 0.3));

    release_.name = QStringLiteral("新歌");
    release_.intro = QStringLiteral("第一首");
    release_.cover = QImage(24, 24, QImage::Format_RGB32);
    release_.cover.fill(Qt::blue);
    release_.audioPath = mix;
    // The line's lyric and draft differ so the first test can show that the posted lrc carries the
    // draft, "我们".
    auto line = std::make_shared<QVLyricModel>();
    line->startTime = 1;
    line->endTime = 3;
    line->lyric = QStringLiteral("一二");
    line->draft = QStringLiteral("我们");
    release_.lines = {line};
    release_.tuneId = QStringLiteral("t9");
    release_.singerId = QStringLiteral("g3");
  }

  // Releasing the gate keeps a held token request from staying blocked on the server after the
  // test.
  void TearDown() override { mediaTokens_.release(); }

  // Starts an attempt that reports into `reports`.
  bool start(Reports& reports) {
    // Both callbacks hold `reports` by reference, so it must outlive the attempt. publish returns
    // false while another attempt is running, as the late-upload test checks.
    return publisher_->publish(
        release_, [&reports](const QVSongPublisher::Progress& step) { reports.progress.push_back(step); },
        [&reports](const QVSongPublisher::Outcome& outcome) { reports.outcomes.push_back(outcome); });
  }

  // Runs one attempt to its outcome.
  Reports attempt() {
    Reports reports;
    EXPECT_TRUE(start(reports));
    // The outcome ends the attempt, so isPublishing() must already be false once it has arrived.
    EXPECT_TRUE(waitUntil([&] { return !reports.outcomes.empty(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(publisher_->isPublishing());
    return reports;
  }

  std::vector<ReceivedRequest> songRequests() const {
    std::vector<ReceivedRequest> found;
    for (const auto& request : api_.received()) {
      if (request.path == "song") found.push_back(request);
    }
    return found;
  }

  // Audio keys start with "m4a/" and cover keys with "jpg/", which is how the tests count each
  // kind of upload.
  std::size_t uploadsStartingWith(const QString& prefix) const {
    const auto uploads = storage_.uploads();
    return std::count_if(uploads.begin(), uploads.end(),
                         [&](const auto& upload) { return upload.key.startsWith(prefix); });
  }

  static ApiReply publishedSong() { return ApiReply::envelope({{"_id", "s42"}, {"name", "新歌"}}); }

  LoopbackApiServer api_;
  tunora::test::UseLoopbackApi useApi_{api_};
  LoopbackStorageServer storage_{QString::fromStdString(kUploadToken)};
  QVQiniuUploadHelper uploader_{storage_.url()};
  QTemporaryDir folder_;
  QVSongRelease release_;
  std::atomic<int> refusePictureTokens_{0};
  std::function<ApiReply()> songAnswer_ = publishedSong;
  // While held, the media bucket's token requests wait on the server.
  tunora::test::Gate mediaTokens_;
  // Declared last, the publisher is destroyed first, before the uploader, servers and folder it
  // relies on.
  std::unique_ptr<QVSongPublisher> publisher_ = std::make_unique<QVSongPublisher>(uploader_);
};

// A full attempt: the stages are PreparingUploads, UploadingAudio and Publishing, one outcome
// arrives, and some UploadingAudio step reaches fraction 1.0. The post names the publisher's own
// keys, and the bytes stored under the audio key equal the mix.
TEST_F(SongPublisherTest, UploadsBothFilesThenPublishesTheSong) {
  const Reports reports = attempt();
  ASSERT_NE(reports.song(), nullptr);
  EXPECT_EQ(reports.song()->_id, "s42");
  EXPECT_EQ(reports.outcomes.size(), 1u);
  EXPECT_EQ(reports.stages(),
            (std::vector{Stage::PreparingUploads, Stage::UploadingAudio, Stage::Publishing}));
  EXPECT_TRUE(std::any_of(reports.progress.begin(), reports.progress.end(), [](const auto& step) {
    return step.stage == Stage::UploadingAudio && step.fraction == 1.0;
  })) << "the audio's whole share";

  ASSERT_EQ(songRequests().size(), 1u);
  const ReceivedRequest song = songRequests().front();
  EXPECT_EQ(song.param("name"), "新歌");
  EXPECT_EQ(song.param("intro"), "第一首");
  EXPECT_EQ(song.param("tuneId"), "t9");
  EXPECT_EQ(song.param("singerId"), "g3");
  EXPECT_FALSE(song.param("eventId").has_value());
  const auto lines = QVLrcHelper::parseLyric(QString::fromStdString(song.param("lrc").value_or("")));
  ASSERT_TRUE(lines && lines->size() == 1);
  EXPECT_EQ(lines->front()->lyric, "我们") << "the user's words";
  EXPECT_EQ(lines->front()->startTime, 1);
  ASSERT_TRUE(publisher_->coverKey() && publisher_->audioKey());
  EXPECT_EQ(song.param("coverPath"), publisher_->coverKey()->toStdString());
  EXPECT_EQ(song.param("audioPath"), publisher_->audioKey()->toStdString());
  EXPECT_EQ(storage_.stored(*publisher_->audioKey()), tunora::test::sineWave(0.3));
  EXPECT_TRUE(storage_.stored(*publisher_->coverKey()).has_value());
}

// The first attempt fails on the refused picture token before any post. The audio upload may
// finish after that failure, hence the wait for its key. The retry skips UploadingAudio, uploads
// one cover, reuses the kept audio key and sends eventId e5.
TEST_F(SongPublisherTest, ARetryAfterAFailedUploadUploadsOnlyWhatIsMissing) {
  release_.eventId = QStringLiteral("e5");
  refusePictureTokens_ = 1;
  const Reports failed = attempt();
  ASSERT_TRUE(failed.failure());
  EXPECT_EQ(failed.failure()->reason, "token refused");
  EXPECT_EQ(failed.failure()->shown, QVQiniuUploadHelper::kUploadFailedStatus);
  EXPECT_TRUE(songRequests().empty());
  // The audio's key is kept, whenever it came.
  ASSERT_TRUE(waitUntil([&] { return publisher_->audioKey().has_value(); }));
  const QString audioKey = *publisher_->audioKey();

  const Reports retried = attempt();
  ASSERT_NE(retried.song(), nullptr);
  EXPECT_EQ(uploadsStartingWith("m4a/"), 1u) << "the audio went up once";
  EXPECT_EQ(uploadsStartingWith("jpg/"), 1u);
  EXPECT_EQ(retried.stages(), (std::vector{Stage::PreparingUploads, Stage::Publishing}));
  ASSERT_EQ(songRequests().size(), 1u);
  EXPECT_EQ(songRequests().front().param("audioPath"), audioKey.toStdString());
  EXPECT_EQ(songRequests().front().param("eventId"), "e5");
}

// The service refuses the post, or answers without a song, or answers with a song that has no _id.
// Only the refusal carries a reason; both other failures show "创建失败". Since both keys survive
// every failure, the final attempt only publishes: two uploads in all and four song requests,
// three failures plus one success.
TEST_F(SongPublisherTest, ARefusedSongKeepsTheUploadsForTheNextAttempt) {
  struct Case {
    const char* what;
    ApiReply answer;
    std::optional<QString> reason;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"refused", ApiReply::envelope(nullptr, 500, "发布出错"), QStringLiteral("发布出错"),
       QStringLiteral("发布出错")},
      {"no song", ApiReply::envelope(nullptr), std::nullopt, QStringLiteral("创建失败")},
      {"a song without an id", ApiReply::envelope({{"name", "新歌"}}), std::nullopt,
       QStringLiteral("创建失败")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    songAnswer_ = [answer = c.answer] { return answer; };
    const Reports reports = attempt();
    ASSERT_TRUE(reports.failure());
    EXPECT_EQ(reports.failure()->reason, c.reason);
    EXPECT_EQ(reports.failure()->shown, c.shown);
  }
  songAnswer_ = publishedSong;
  const Reports published = attempt();
  ASSERT_NE(published.song(), nullptr);
  EXPECT_EQ(published.stages(), std::vector{Stage::Publishing}) << "nothing is uploaded again";
  EXPECT_EQ(storage_.uploads().size(), 2u);
  EXPECT_EQ(songRequests().size(), cases.size() + 1);
}

// A key stands for the file it was uploaded from: a song whose mix was made
// again, or whose cover was picked again, after a failed attempt uploads
// that file and keeps the other key.
TEST_F(SongPublisherTest, AChangedMixOrCoverIsUploadedAgain) {
  // Both files are uploaded by the first attempt, whose post fails. Each case then changes one
  // input, and the next attempt uploads exactly one more file with that prefix and sends the key
  // of the newest upload. At the end, the audio key holds the 0.6 s remade mix.
  const QString remade = folder_.filePath("remade.m4a");
  ASSERT_TRUE(tunora::test::writeSineWave(remade, 0.6));
  QImage recovered(24, 24, QImage::Format_RGB32);
  recovered.fill(Qt::red);
  struct Case {
    const char* what;
    std::function<void()> change;
    QString changedPrefix;
    QString keptPrefix;
    const char* sentKey;
  };
  const std::vector<Case> cases = {
      {"a new mix", [&] { release_.audioPath = remade; }, "m4a/", "jpg/", "audioPath"},
      {"a new cover", [&] { release_.cover = recovered; }, "jpg/", "m4a/", "coverPath"},
  };
  songAnswer_ = [] { return ApiReply::envelope(nullptr, 500, "发布出错"); };
  ASSERT_TRUE(attempt().failure());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t changedBefore = uploadsStartingWith(c.changedPrefix);
    const std::size_t keptBefore = uploadsStartingWith(c.keptPrefix);
    c.change();
    ASSERT_TRUE(attempt().failure());
    EXPECT_EQ(uploadsStartingWith(c.changedPrefix), changedBefore + 1);
    EXPECT_EQ(uploadsStartingWith(c.keptPrefix), keptBefore);
    const auto sent = songRequests().back().param(c.sentKey);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(QString::fromStdString(*sent).startsWith(c.changedPrefix));
    EXPECT_EQ(storage_.uploads().back().key.toStdString(), *sent) << "the newest upload";
  }
  EXPECT_EQ(storage_.stored(*publisher_->audioKey()), tunora::test::sineWave(0.6));
}

// The storage server holds the first attempt's m4a upload, and the refused picture token ends that
// attempt. The wait shows a held upload is already counted. The second attempt's audio token
// request makes two media-bucket requests in all.
TEST_F(SongPublisherTest, ALateUploadOfAnEarlierAttemptStartsNoPublishOfItsOwn) {
  // The first attempt fails on the cover while its audio is held.
  refusePictureTokens_ = 1;
  storage_.holdKeysStartingWith("m4a/");
  const Reports first = attempt();
  ASSERT_TRUE(first.failure());
  ASSERT_TRUE(waitUntil([&] { return uploadsStartingWith("m4a/") == 1; }));

  // The second attempt stores its cover and waits for its own audio's token.
  mediaTokens_.hold();
  Reports second;
  ASSERT_TRUE(start(second));
  EXPECT_FALSE(start(second)) << "one attempt at a time";
  ASSERT_TRUE(waitUntil([&] {
    const auto received = api_.received();
    return publisher_->coverKey().has_value() &&
           std::count_if(received.begin(), received.end(),
                         [](const auto& request) { return request.param("bucket") == "qelvo-media"; }) == 2;
  }));

  // The first attempt's audio arrives now: its key is kept, but publishing
  // is the second attempt's to start.
  storage_.releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return publisher_->audioKey().has_value(); }));
  const QString firstAudio = *publisher_->audioKey();
  // The second attempt is still preparing, because its own media token is held; the first
  // attempt's late audio produced no post and no second outcome.
  EXPECT_EQ(second.stages(), std::vector{Stage::PreparingUploads});
  EXPECT_TRUE(songRequests().empty());
  EXPECT_EQ(first.outcomes.size(), 1u) << "an ended attempt reports no more";

  mediaTokens_.release();
  ASSERT_TRUE(waitUntil([&] { return !second.outcomes.empty(); }, std::chrono::seconds(10)));
  ASSERT_NE(second.song(), nullptr);
  ASSERT_EQ(songRequests().size(), 1u);
  // The second attempt's post names the first attempt's audio key, which arrived while it waited.
  EXPECT_EQ(songRequests().front().param("audioPath"), firstAudio.toStdString());
  EXPECT_EQ(second.outcomes.size(), 1u);
}

// Without an audio path the attempt fails at once, reporting no progress and sending no request at
// all, not even for a token.
TEST_F(SongPublisherTest, NothingGoesOutWithoutTheMix) {
  release_.audioPath.reset();
  const Reports reports = attempt();
  ASSERT_TRUE(reports.failure());
  EXPECT_EQ(reports.failure()->reason, "歌曲未合成");
  EXPECT_EQ(reports.failure()->shown, "歌曲合成失败，请重试");
  EXPECT_TRUE(reports.progress.empty());
  EXPECT_EQ(api_.receivedCount(), 0u);
}

// The publisher is destroyed while its media token request is held and after its cover key exists.
// Once the token arrives, no audio is uploaded, no song is posted and no outcome is reported.
TEST_F(SongPublisherTest, AGonePublisherCancelsItsUploadsAndReportsNothing) {
  mediaTokens_.hold();
  bool reported = false;
  ASSERT_TRUE(publisher_->publish(
      release_, [](const QVSongPublisher::Progress&) {},
      [&reported](const QVSongPublisher::Outcome&) { reported = true; }));
  ASSERT_TRUE(waitUntil([&] { return publisher_->coverKey().has_value(); }));
  publisher_.reset();
  mediaTokens_.release();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(uploadsStartingWith("m4a/"), 0u) << "the audio's token came after the publisher went";
  EXPECT_TRUE(songRequests().empty());
  EXPECT_FALSE(reported);
}

}  // namespace
