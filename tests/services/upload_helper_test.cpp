/*
 * Tests the upload helper against two loopback servers: the API server answers the upload-token
 * request, and the storage server keeps what is uploaded. Each upload reports through an Outcome,
 * whose completion and failure closures record the key or error under a mutex and note whether
 * every report came on the main thread, and tests poll it with waitUntil. The fixture builds a
 * shown window with a navigation stack, answers the token route with kToken, and points the helper
 * at a storage server built with that token. A parameterised suite sets up one failure per case
 * and checks the error's domain, code, text and shown message.
 */
#include "services/QVQiniuUploadHelper.h"

#include "LoopbackApiServer.h"
#include "LoopbackStorageServer.h"
#include "QtPrinters.h"
#include "RefusingLoopbackPort.h"
#include "RequestWaits.h"
#include "UiTestHelpers.h"
#include "UseLoopbackApi.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using platform::ui::ProgressOverlay;
using tunora::test::ApiReply;
using tunora::test::LoopbackApiServer;
using tunora::test::LoopbackStorageServer;
using tunora::test::UseLoopbackApi;
using tunora::test::waitUntil;

namespace {

// Gives the MD5 of the UTF-8 bytes as 32 lowercase hex digits, the form the upload keys end in.
QString md5Hex(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

// Calls the key builders directly. The time is written with only the decimals it needs, so
// 1702540800.25 stays "1702540800.25" and 1702540800 has no decimal point. Image keys hash that
// time text, while audio keys hash the file path exactly as given, with its space and non-ASCII
// name, and then add ".m4a".
TEST(UploadKeys, FollowTheirForms) {
  struct Case {
    double time;
    QString expectedTime;
  };
  for (const Case& entry : {Case{1702540800.25, "1702540800.25"}, Case{1702540800, "1702540800"},
                            Case{1702540800.123456, "1702540800.123456"}}) {
    SCOPED_TRACE(entry.expectedTime.toStdString());
    EXPECT_EQ(QVQiniuUploadHelper::imageKey(entry.time),
              "jpg/" + entry.expectedTime + "/" + md5Hex(entry.expectedTime));
    EXPECT_EQ(QVQiniuUploadHelper::audioKey(entry.time, "/data/歌 曲.m4a"),
              "m4a/" + entry.expectedTime + "/" + md5Hex("/data/歌 曲.m4a") + ".m4a");
  }
}

// What one upload reported, and whether it all came on the main thread.
class Outcome {
 public:
  // Captures this Outcome by pointer. A success stores the key and clears the error, so after any
  // report only one of key() and error() is set.
  QVQiniuUploadHelper::CompletionBlock completion() {
    return [this](const QString& key) { record(key, std::nullopt); };
  }
  QVQiniuUploadHelper::FailureBlock failure() {
    return [this](const QVAPIError& error) { record(std::nullopt, error); };
  }
  bool arrived() const {
    std::lock_guard lock(mutex_);
    return reports_ > 0;
  }
  int reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  std::optional<QString> key() const {
    std::lock_guard lock(mutex_);
    return key_;
  }
  std::optional<QVAPIError> error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  bool allOnMainThread() const {
    std::lock_guard lock(mutex_);
    return allOnMainThread_;
  }

 private:
  // Each report overwrites both key and error and counts itself. It also ANDs in the thread check,
  // so one report off the main thread makes allOnMainThread false for the rest of the test. The
  // lock is needed because the closures and the polling test may run on different threads.
  void record(std::optional<QString> key, std::optional<QVAPIError> error) {
    std::lock_guard lock(mutex_);
    allOnMainThread_ = allOnMainThread_ && platform::isMainThread();
    ++reports_;
    key_ = std::move(key);
    error_ = std::move(error);
  }
  // Marked mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  int reports_ = 0;
  bool allOnMainThread_ = true;
  std::optional<QString> key_;
  std::optional<QVAPIError> error_;
};

// The token the API answers by default, and the one the storage server is built with;
// StorageRefusesTheToken answers another token instead.
const std::string kToken = "upload-token-1";

class UploadHelperTest : public ::testing::Test {
 protected:
  // The window and the token answer are set before each test body, so a failure case's own token
  // reply, set later for the same route, is the one the helper receives.
  void SetUp() override {
    window_ = std::make_unique<platform::ui::Window>();
    window_->setRootScreen(new platform::ui::NavigationController(new platform::ui::ScreenController()));
    window_->makeKeyAndVisible();
    api_.reply("GET", "common/upload_token", ApiReply::envelope(kToken));
  }
  // Dismisses any progress overlay, so an overlay from one test cannot make a later test's
  // isShowing check fail.
  void TearDown() override { ProgressOverlay::dismiss(); }

  // Always writes to the same name, which has a space in it, inside the temporary folder. If the
  // open fails, the test fails but the path is still returned.
  QString audioFile(const QByteArray& content) {
    const QString path = folder_.filePath("song mix.m4a");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  // A solid 64 by 48 image. The JPEG test compares the decoded size with a fresh call to this.
  static QImage picture() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0, 213, 250));
    return image;
  }

  std::unique_ptr<platform::ui::Window> window_;
  LoopbackApiServer api_;
  UseLoopbackApi useApi_{api_};
  LoopbackStorageServer storage_{QString::fromStdString(kToken)};
  // The helper gets the storage URL when it is built; StorageHostDownIsANetworkError builds a
  // second helper that points at a refusing port.
  QVQiniuUploadHelper helper_{storage_.url()};
  // As a screen's: every report comes on the main thread.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
  QTemporaryDir folder_;
  Outcome outcome_;
};

// Takes the key apart with a regex. Group 1 is the time text and group 2 must be its MD5. The time
// must lie within 60 seconds of now, so the key is made when the upload runs.
TEST_F(UploadHelperTest, PictureIsStoredAsJpegUnderATimeKey) {
  helper_.uploadImage(requests_, picture(), "qelvo-picture", outcome_.completion(), outcome_.failure());
  ASSERT_TRUE(waitUntil([this] { return outcome_.arrived(); }, std::chrono::seconds(10)));
  // After arrival, an empty key means error() is set, so its description can be printed.
  ASSERT_TRUE(outcome_.key()) << outcome_.error()->description().toStdString();

  const auto match = QRegularExpression("^jpg/([0-9]+(?:\\.[0-9]+)?)/([0-9a-f]{32})$").match(*outcome_.key());
  ASSERT_TRUE(match.hasMatch()) << outcome_.key()->toStdString();
  EXPECT_EQ(match.captured(2), md5Hex(match.captured(1)));
  EXPECT_NEAR(match.captured(1).toDouble(), QDateTime::currentMSecsSinceEpoch() / 1000.0, 60);

  // The bytes stored under the reported key must decode as a JPEG of the original size.
  const auto stored = storage_.stored(*outcome_.key());
  ASSERT_TRUE(stored);
  QImage decoded;
  ASSERT_TRUE(decoded.loadFromData(*stored, "JPG"));
  EXPECT_EQ(decoded.size(), picture().size());

  // Only the token request reaches the API. It names the bucket and has no path parameter.
  const auto requests = api_.received();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("bucket"), "qelvo-picture");
  EXPECT_FALSE(requests[0].param("path")) << "the token is asked for without a path";
  const auto uploads = storage_.uploads();
  ASSERT_EQ(uploads.size(), 1u);
  // The CRC the storage server received equals the CRC of the stored bytes, so the helper sent a
  // checksum.
  EXPECT_EQ(uploads[0].crc32, LoopbackStorageServer::crc32(*stored)) << "CRC check is on";
  EXPECT_TRUE(outcome_.allOnMainThread());
}

TEST_F(UploadHelperTest, AudioFileIsStoredWithProgress) {
  // A 300000-byte pattern of i*7 truncated to a byte, so the stored copy matches only if every
  // byte arrived in order.
  QByteArray content(300000, '\0');
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const QString path = audioFile(content);
  std::vector<double> fractions;
  // The progress closure checks that it runs on the main thread and collects each fraction it
  // gets.
  helper_.uploadAudioWithPath(requests_, path, "qelvo-media", outcome_.completion(), outcome_.failure(),
                              [&fractions](double fraction) {
                                EXPECT_TRUE(platform::isMainThread());
                                fractions.push_back(fraction);
                              });
  ASSERT_TRUE(waitUntil([this] { return outcome_.arrived(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(outcome_.key()) << outcome_.error()->description().toStdString();

  const auto match =
      QRegularExpression("^m4a/([0-9]+(?:\\.[0-9]+)?)/([0-9a-f]{32})\\.m4a$").match(*outcome_.key());
  ASSERT_TRUE(match.hasMatch()) << outcome_.key()->toStdString();
  // The audio key hashes the path that was passed in, not the file's content.
  EXPECT_EQ(match.captured(2), md5Hex(path));
  EXPECT_EQ(storage_.stored(*outcome_.key()), content);
  EXPECT_EQ(api_.received().at(0).param("bucket"), "qelvo-media");

  // The final progress report is waited for on its own after the completion. Then the fractions
  // must never decrease.
  ASSERT_TRUE(waitUntil([&] { return !fractions.empty() && fractions.back() == 1.0; }));
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_FALSE(ProgressOverlay::isShowing()) << "the caller owns the overlay";
}

// Selects which upload a failure case starts. MissingAudio names a file that is never written.
enum class Content { Picture, Audio, MissingAudio };

// arrange sets up the servers before the upload. domain and code are what the failure closure must
// receive.
struct FailureCase {
  const char* name;
  std::function<void(LoopbackApiServer&, LoopbackStorageServer&)> arrange;
  Content content;
  QString domain;
  qint64 code;
  QString description;     // empty: any
  bool showsUploadFailed;  // else the storage's text, or the same when it has none
};

// Lets gtest print a case by its name.
void PrintTo(const FailureCase& entry, std::ostream* out) { *out << entry.name; }

class UploadFailureTest : public UploadHelperTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever the path, the failure closure gets exactly one report, on the main thread, with a
// non-empty description. shownFailure gives the fixed retry text for token failures and the
// error's own text for storage failures.
TEST_P(UploadFailureTest, ReachesTheFailureClosure) {
  const FailureCase& entry = GetParam();
  entry.arrange(api_, storage_);
  switch (entry.content) {
    case Content::Picture:
      helper_.uploadImage(requests_, picture(), "qelvo-picture", outcome_.completion(), outcome_.failure());
      break;
    case Content::Audio:
      helper_.uploadAudioWithPath(requests_, audioFile("m4a data"), "qelvo-media", outcome_.completion(),
                                  outcome_.failure());
      break;
    case Content::MissingAudio:
      helper_.uploadAudioWithPath(requests_, folder_.filePath("gone.m4a"), "qelvo-media",
                                  outcome_.completion(), outcome_.failure());
      break;
  }
  // A longer wait than the success tests.
  ASSERT_TRUE(waitUntil([this] { return outcome_.arrived(); }, std::chrono::seconds(20)));
  const auto error = outcome_.error();
  // If the upload succeeded instead, the message shows the key it got.
  ASSERT_TRUE(error) << "succeeded with key " << outcome_.key()->toStdString();
  EXPECT_EQ(error->domain, entry.domain);
  EXPECT_EQ(error->code, entry.code);
  if (!entry.description.isEmpty()) {
    EXPECT_EQ(error->description(), entry.description);
  }
  // Even cases that accept any description still require some text.
  EXPECT_FALSE(error->description().isEmpty());
  EXPECT_EQ(QVQiniuUploadHelper::shownFailure(*error),
            entry.showsUploadFailed ? QString("上传失败，请重试") : error->description());
  // Letting requests and the main queue settle gives a late second report, or an overlay, time to
  // appear before the counts are checked.
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_FALSE(ProgressOverlay::isShowing()) << "the caller owns the overlay";
  EXPECT_EQ(outcome_.reports(), 1) << "one report per upload";
  EXPECT_TRUE(outcome_.allOnMainThread());
}

// Replaces the reply to the token route that SetUp set.
void answerToken(LoopbackApiServer& api, ApiReply reply) { api.reply("GET", "common/upload_token", reply); }

// Token failures use the domain "tunora": an error envelope keeps its status and message, while an
// envelope without data and a non-JSON page both give -1. Storage failures use the domain
// "storage" and take the HTTP status as the code. The exceptions are -5, for a 200 answer whose
// JSON has no key, and -3, for an unreadable file.
INSTANTIATE_TEST_SUITE_P(
    Paths, UploadFailureTest,
    ::testing::Values(
        FailureCase{
            "TokenRequestRefused",
            [](auto& api, auto&) { answerToken(api, ApiReply::envelope(nullptr, 500, "服务器开小差了")); },
            Content::Picture, "tunora", 500, "服务器开小差了", true},
        FailureCase{"TokenAnswerWithoutToken",
                    [](auto& api, auto&) { answerToken(api, ApiReply::envelope(nullptr)); }, Content::Picture,
                    "tunora", -1, "token 获取失败", true},
        FailureCase{"TokenAnswerNotJson",
                    [](auto& api, auto&) { answerToken(api, ApiReply::raw("<html>", 502)); }, Content::Audio,
                    "tunora", -1, "请检查网络连接", true},
        FailureCase{"StorageRefusesTheToken",
                    [](auto& api, auto&) { answerToken(api, ApiReply::envelope("stolen-token")); },
                    Content::Picture, "storage", 401, "bad token", false},
        FailureCase{"StorageFindsTheCrcWrong",
                    [](auto&, auto& storage) { storage.answerWith(406, R"({"error":"crc32 mismatch"})"); },
                    Content::Audio, "storage", 406, "crc32 mismatch", false},
        FailureCase{"StorageFailsWithoutText", [](auto&, auto& storage) { storage.answerWith(503, ""); },
                    Content::Picture, "storage", 503, "", false},
        FailureCase{"StorageAnswersNoJson", [](auto&, auto& storage) { storage.answerWith(200, "stored"); },
                    Content::Picture, "storage", 200, "", false},
        FailureCase{"StorageAnswersWithoutKey",
                    [](auto&, auto& storage) { storage.answerWith(200, R"({"hash":"abc"})"); },
                    Content::Audio, "storage", -5, "", false},
        FailureCase{"AudioFileMissing", [](auto&, auto&) {}, Content::MissingAudio, "storage", -3, "",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each failure the storage client reports keeps its message, and the code
// says whether the host answered (its status), could not be reached (-1) or
// the file could not be read (-3).
TEST(StorageErrorTest, KeepsTheMessageAndTellsTheCode) {
  using Kind = platform::Error::Kind;
  // Each case gives the error kind, the host's status as passed to storageError, and the code
  // expected back.
  struct Case {
    Kind kind;
    long hostCode;
    qint64 code;
  };
  // Only Refused and BadAnswer pass the host status through, so 406 gives 406 and 200 gives 200.
  // FileError gives -3, and every other kind gives -1, even TooLarge with a host status of 200.
  const Case cases[] = {{Kind::Refused, 406, 406},     {Kind::BadAnswer, 200, 200},
                        {Kind::FileError, 0, -3},      {Kind::CannotConnect, 0, -1},
                        {Kind::TimedOut, 0, -1},       {Kind::TooLarge, 200, -1},
                        {Kind::Transport, 0, -1},      {Kind::Cancelled, 0, -1},
                        {Kind::InvalidRequest, 0, -1}, {Kind::UnsupportedScheme, 0, -1}};
  for (const Case& entry : cases) {
    SCOPED_TRACE(static_cast<int>(entry.kind));
    const QVAPIError error =
        QVQiniuUploadHelper::storageError({entry.kind, QStringLiteral("存储：失败"), entry.hostCode});
    EXPECT_EQ(error.domain, "storage");
    EXPECT_EQ(error.code, entry.code);
    EXPECT_EQ(error.description(), QStringLiteral("存储：失败"));
  }
}

// A port that refuses connections makes the storage host unreachable. The failure arrives with
// domain "storage" and code -1, the same code CannotConnect maps to above.
TEST_F(UploadHelperTest, StorageHostDownIsANetworkError) {
  const tunora::test::RefusingLoopbackPort refusing;
  QVQiniuUploadHelper unreachable(refusing.url());
  unreachable.uploadImage(requests_, picture(), "qelvo-picture", outcome_.completion(), outcome_.failure());
  ASSERT_TRUE(waitUntil([this] { return outcome_.arrived(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(outcome_.error());
  EXPECT_EQ(outcome_.error()->domain, "storage");
  EXPECT_EQ(outcome_.error()->code, -1);
}

}  // namespace
