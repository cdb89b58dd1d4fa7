/*
 * Drives QVDownloadHelper against a LoopbackFileServer that serves a fixed random payload, and
 * checks by SHA-256 that only a complete and correct copy ever lands at the target path. Each test
 * serves /voice.zip with a FileServing setup (HTTP status, a dropped connection, an ETag, range
 * support, delays between pieces), starts a download with an Outcome that records the completion,
 * waits on it, and then inspects the file, its .part and .resume leftovers, the helper's records
 * and what the server was asked for and sent. Tests that resume call setServing to change the
 * answer between attempts. MobileDataTest adds a window so the helper's mobile-data alert can be
 * shown and answered.
 */
#include "LoopbackFileServer.h"
#include "UiTestHelpers.h"
#include "making/QVDownloadHelper.h"
#include "platform/BackgroundSessionEvents.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using platform::Reachability;
using tunora::test::FileServing;
using tunora::test::LoopbackFileServer;
using tunora::test::waitUntil;
using namespace std::chrono_literals;

// Seed 42 gives the same payload on every run; the bytes are filled as size / 4 random 32-bit
// words, so 2 MiB takes 524288 words.
QByteArray randomBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(42);
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

std::string checksum(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// An unreadable file yields "no file", which is never a hex digest, so a comparison with a real
// checksum fails instead of matching.
std::string fileChecksum(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? checksum(file.readAll()) : "no file";
}

// What a download's completion reported.
struct Outcome {
  std::mutex mutex;
  std::atomic<int> calls{0};
  std::optional<platform::Error> error;
  QString filePath;

  // The returned handler captures this, so the Outcome must outlive any completion the helper can
  // still deliver; each call overwrites the previous error and path, so only the last report is
  // kept.
  QVDownloadHelper::CompletionHandler handler() {
    return [this](const QString& path, const std::optional<platform::Error>& reported) {
      {
        std::lock_guard lock(mutex);
        error = reported;
        filePath = path;
      }
      // Counted after the fields are stored, so a waiter that sees the new count also sees that
      // completion's error and path.
      ++calls;
    };
  }
  // count is cumulative: after a pause and a resume, the second completion is awaited with
  // wait(2).
  [[nodiscard]] bool wait(int count = 1) {
    return waitUntil([&] { return calls >= count; }, 10s);
  }
};

class DownloadsTest : public ::testing::Test {
 protected:
  static constexpr qsizetype kSize = 2 * 1024 * 1024;

  // Starts every test on WiFi so the helper has no mobile-data question to ask.
  void SetUp() override { Reachability::shared().setOverride(Reachability::Status::ViaWiFi); }
  void TearDown() override {
    // Destroys the helper while the WiFi override still holds and before the server and folder
    // members are torn down.
    helper.reset();
    Reachability::shared().clearOverride();
  }

  QString serve(FileServing serving = {}) {
    return files.serve("/voice.zip", payload, "application/zip", serving);
  }
  void download(const QString& url, Outcome& outcome) {
    helper->downloadWithUrl(url, folder.path(), "lib1", "voice.zip", outcome.handler());
  }
  QString target() const { return folder.path() + "/lib1/voice.zip"; }
  // A finished or refused download must leave neither the .part data nor the .resume record next
  // to the target.
  bool leftoversGone() const {
    return !QFile::exists(target() + ".part") && !QFile::exists(target() + ".resume");
  }
  // Downloads `url` until the server drops it half-way, then starts a fresh
  // helper as after a restart; the bytes kept in the partial file, or 0 (and
  // a failure) when the first half did not go as planned.
  [[nodiscard]] qint64 interruptHalfWayAndRestart(const QString& url) {
    Outcome first;
    download(url, first);
    if (!first.wait() || !first.error) {
      ADD_FAILURE() << "the first download did not fail half-way";
      return 0;
    }
    // The partial file is measured before the helper is replaced, giving the offset the next
    // request is expected to ask for.
    const qint64 kept = QFileInfo(target() + ".part").size();
    // Assigning destroys the old helper, so the next download starts from what is on disk, as it
    // would after a restart.
    helper = std::make_unique<QVDownloadHelper>();
    return kept;
  }

  // Declared before the server and folder, and therefore initialised first; every test compares
  // against this payload.
  const QByteArray payload = randomBytes(kSize);
  LoopbackFileServer files;
  QTemporaryDir folder;
  std::unique_ptr<QVDownloadHelper> helper = std::make_unique<QVDownloadHelper>();
};

TEST_F(DownloadsTest, AWholeDownloadLandsByteIdenticalAndLeavesNothingElse) {
  Outcome outcome;
  download(serve({.etag = "\"v1\""}), outcome);
  ASSERT_TRUE(outcome.wait());
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.filePath, target());
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  EXPECT_TRUE(leftoversGone());
  // Progress stays at 1 after completion, while the expected total is back at 0.
  EXPECT_FLOAT_EQ(helper->downloadProgress(), 1.0f);
  EXPECT_EQ(helper->totalBytesExpectedToWrite(), 0);
}

TEST_F(DownloadsTest, FailedAnswersNeverBecomeTheFile) {
  struct Case {
    const char* name;
    FileServing serving;
    bool resumable;
  };
  // Only a connection dropped mid-body leaves something to resume; error pages must be neither
  // kept as the file nor kept as partial data.
  const Case cases[] = {
      {"not found", {.status = 404, .errorPage = "<html>Not Found</html>"}, false},
      {"server error", {.status = 500, .errorPage = "<html>Internal error</html>"}, false},
      {"dropped half-way", {.dropAfter = kSize / 2}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // All cases share one target path, so the folder is emptied to keep one case's leftovers out
    // of the next.
    QDir(folder.path()).removeRecursively();
    Outcome outcome;
    download(serve(test.serving), outcome);
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_EQ(helper->downloadTasks().front()->isResumeDataValid(), test.resumable);
    EXPECT_EQ(QFile::exists(target() + ".part"), test.resumable);
  }
}

// A host once declared 1,000 bytes and sent 2 GiB, all of which stayed on disk.
TEST_F(DownloadsTest, AnAnswerRunningPastItsDeclaredLengthIsRefusedAndRemoved) {
  Outcome outcome;
  // Without range support the server declares 1000 bytes but sends the whole 2 MiB payload; the
  // helper must fail and delete what it wrote.
  download(serve({.ranges = false, .declaredLength = 1000}), outcome);
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error);
  // The error has to name the declared length it enforced.
  EXPECT_TRUE(outcome.error->message.contains("1000")) << outcome.error->message.toStdString();
  EXPECT_FALSE(helper->downloadTasks().front()->isResumeDataValid());
  EXPECT_FALSE(QFile::exists(target()));
  EXPECT_TRUE(leftoversGone());
}

TEST_F(DownloadsTest, AnInterruptedDownloadResumesFromItsOffsetAfterARestart) {
  const QString url = serve({.dropAfter = kSize / 2, .etag = "\"v1\""});
  const qint64 kept = interruptHalfWayAndRestart(url);
  ASSERT_GT(kept, 0);
  // A snapshot of the bytes sent so far, so that only what the resumed request sent is counted
  // below.
  const qint64 sentAfterFirst = files.bytesSent();

  files.setServing("/voice.zip", {.etag = "\"v1\""});
  Outcome second;
  download(url, second);
  ASSERT_TRUE(second.wait());
  EXPECT_FALSE(second.error);
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  // The resume asks from the kept size, for example "bytes=1048576-" when 1048576 bytes were kept.
  EXPECT_EQ(files.rangesRequested("/voice.zip").back(), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(files.bytesSent() - sentAfterFirst, kSize - kept);  // nothing present came again
  EXPECT_TRUE(leftoversGone());
}

TEST_F(DownloadsTest, AFaultyPartialAnswerNeverBecomesTheFile) {
  struct Case {
    const char* name;
    FileServing resumed;
  };
  const Case cases[] = {
      {"ends short of the length it announces", {.etag = "\"v1\"", .announcedLength = kSize + 1000}},
      {"starts past the offset asked for", {.etag = "\"v1\"", .partialShift = 1000}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(folder.path()).removeRecursively();
    const QString url = serve({.dropAfter = kSize / 2, .etag = "\"v1\""});
    const qint64 kept = interruptHalfWayAndRestart(url);
    ASSERT_GT(kept, 0);
    files.setServing("/voice.zip", test.resumed);
    Outcome second;
    download(url, second);
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(files.rangesRequested("/voice.zip").back(), "bytes=" + std::to_string(kept) + "-");
    EXPECT_TRUE(second.error);
    EXPECT_FALSE(QFile::exists(target()));
  }
}

TEST_F(DownloadsTest, AServerIgnoringRangesMakesTheFileStartOver) {
  // Without range support, the half-way drop leaves partial data that the server cannot continue.
  const QString url = serve({.ranges = false, .dropAfter = kSize / 2});
  Outcome first;
  download(url, first);
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(first.error);
  files.setServing("/voice.zip", {.ranges = false});
  Outcome second;
  download(url, second);
  ASSERT_TRUE(second.wait());
  ASSERT_FALSE(second.error) << second.error->message.toStdString();
  // A range is still asked for; the server ignores it and sends everything, and the checksum shows
  // the helper started the file over instead of appending to the partial bytes.
  EXPECT_NE(files.rangesRequested("/voice.zip").back(), "");
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
}

TEST_F(DownloadsTest, APausedDownloadResumesIntoTheSameFileWithTheSameCompletion) {
  // The 20 ms delay between pieces keeps the transfer running long enough to be paused mid-way.
  const QString url = serve({.pieceDelay = 20ms});
  Outcome outcome;
  download(url, outcome);
  ASSERT_TRUE(waitUntil([&] { return helper->downloadProgress() > 0.0f; }, 10s));
  // The paused download reports a Cancelled error through its own handler and keeps its record
  // with resume data but without a task.
  helper->cancelDownloadTaskByProducingResumeData();
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(outcome.error && outcome.error->kind == platform::Error::Kind::Cancelled);
  const auto record = helper->downloadTasks().front();
  EXPECT_EQ(record->downloadTask, nullptr);
  ASSERT_TRUE(record->isResumeDataValid());
  EXPECT_EQ(helper->downloadProgress(), 0.0f);  // a record without task adds nothing

  files.setServing("/voice.zip", {});
  helper->resumeAllDownloadTasks();
  // The same handler hears of the resumed download, so this is its second call; the non-empty
  // range shows it continued instead of restarting.
  ASSERT_TRUE(outcome.wait(2));
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.filePath, target());
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  EXPECT_NE(files.rangesRequested("/voice.zip").back(), "");
}

TEST_F(DownloadsTest, AskingAgainForAFileKeepsOneRecordAndOneTransfer) {
  const QString url = serve({.pieceDelay = 10ms});
  Outcome first;
  Outcome second;
  download(url, first);
  ASSERT_TRUE(waitUntil([&] { return helper->downloadProgress() > 0.0f; }, 10s));
  helper->cancelDownloadTaskByProducingResumeData();  // as "继续" does before asking again
  download(url, second);
  // Asking again for the paused file reuses its record instead of adding a second one.
  ASSERT_EQ(helper->downloadTasks().size(), 1u);
  ASSERT_TRUE(second.wait());
  EXPECT_FALSE(second.error);
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  EXPECT_FLOAT_EQ(helper->downloadProgress(), 1.0f);
  // A resumed transfer sends about 2 MiB in total, and starting over would add whatever the first
  // attempt had sent; anything up to 3 MiB is accepted.
  EXPECT_LT(files.bytesSent(), kSize + kSize / 2);
}

TEST_F(DownloadsTest, AskingAgainWhileAFileDownloadsJoinsItsTransfer) {
  const QString url = serve({.pieceDelay = 10ms});
  Outcome first;
  Outcome second;
  download(url, first);
  ASSERT_TRUE(waitUntil([&] { return helper->downloadProgress() > 0.0f; }, 10s));
  download(url, second);
  // A second request during a running transfer joins it: one record, one range request, exactly
  // kSize bytes sent, and each handler called once.
  ASSERT_EQ(helper->downloadTasks().size(), 1u);
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(second.wait());
  EXPECT_FALSE(first.error);
  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.filePath, target());
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  EXPECT_EQ(files.rangesRequested("/voice.zip").size(), 1u);
  EXPECT_EQ(files.bytesSent(), kSize);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
}

TEST_F(DownloadsTest, AskingAgainAfterAFailureStartsANewTransfer) {
  const QString url = serve({.status = 404, .errorPage = "<html>gone</html>"});
  Outcome first;
  download(url, first);
  ASSERT_TRUE(first.wait());
  ASSERT_TRUE(first.error);
  // A failed record no longer counts as downloading, so the next request starts a new transfer
  // instead of joining it.
  EXPECT_FALSE(helper->isDownloading(target()));

  files.setServing("/voice.zip", {});
  Outcome second;
  download(url, second);
  EXPECT_TRUE(helper->isDownloading(target()));
  ASSERT_TRUE(second.wait());
  EXPECT_FALSE(second.error);
  EXPECT_EQ(first.calls, 1);  // the failed request is not told again
  EXPECT_EQ(fileChecksum(target()), checksum(payload));
  EXPECT_FALSE(helper->isDownloading(target()));
}

TEST_F(DownloadsTest, ProgressIsZeroWithNothingExpected) {
  EXPECT_EQ(helper->downloadProgress(), 0.0f);
  EXPECT_EQ(helper->totalBytesExpectedToWrite(), 0);
}

TEST_F(DownloadsTest, UnsafeNamesStartNothing) {
  const QString url = serve();
  // Each pair is a parent reference, a path inside a name, or an empty name; none may create a
  // record or reach the server.
  for (const auto& [directory, file] : std::vector<std::pair<QString, QString>>{
           {"..", "voice.zip"}, {"lib1", "../x"}, {"a/b", "voice.zip"}, {"", "voice.zip"}, {"lib1", ""}}) {
    helper->downloadWithUrl(url, folder.path(), directory, file, {});
  }
  EXPECT_TRUE(helper->downloadTasks().empty());
  EXPECT_EQ(files.requestCount(), 0);
}

TEST_F(DownloadsTest, AddressesAreEscapedOnce) {
  const QString base = files.serve("/a b c.bin", payload.left(100), "application/octet-stream");
  Outcome outcome;
  // The served path has raw spaces, and the request mixes a raw space with an escaped one; it
  // succeeds only if the raw spaces are escaped and %20 is not escaped a second time.
  helper->downloadWithUrl(base.left(base.size() - QString("a b c.bin").size()) + "a b%20c.bin", folder.path(),
                          "lib1", "voice.zip", outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_FALSE(outcome.error) << outcome.error->message.toStdString();
}

TEST_F(DownloadsTest, TheBackgroundEventsCallbackRunsOnceAllIsDelivered) {
  std::atomic<int> calls{0};
  // The registered callback runs exactly once after delivery and is then cleared.
  platform::BackgroundSessionEvents::setCompletionHandler([&] { ++calls; });
  Outcome outcome;
  download(serve(), outcome);
  ASSERT_TRUE(outcome.wait());
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
  EXPECT_FALSE(platform::BackgroundSessionEvents::completionHandler());
}

TEST_F(DownloadsTest, TheSessionIdentifierLastsUntilItIsDropped) {
  const QString first = helper->sessionIdentifier();
  EXPECT_TRUE(first.contains(".backgroundURLSession."));
  // A second helper built from scratch reports the same identifier, so it outlives one helper;
  // clear() removes the stored timestamp behind it.
  EXPECT_EQ(QVDownloadHelper().sessionIdentifier(), first);
  helper->clear();
  EXPECT_FALSE(platform::UserDefaults::contains(QVDownloadHelper::kSessionTimestampKey));
}

// The mobile-data rules, with an alert window.
class MobileDataTest : public DownloadsTest {
 protected:
  void SetUp() override {
    DownloadsTest::SetUp();
    // The alert needs a key, visible window with a root screen to be presented over.
    window.setRootScreen(new platform::ui::NavigationController(new platform::ui::ScreenController()));
    window.makeKeyAndVisible();
  }
  platform::ui::AlertController* shownAlert() {
    // Yields null when nothing is presented or when the top screen is not an alert.
    return qobject_cast<platform::ui::AlertController*>(window.topPresentedScreen());
  }
  void choose(const QString& action) {
    auto* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // The button is found by its visible text; the ASSERTs end only this helper, and the test then
    // fails on it.
    QWidget* button = tunora::test::findByText(alert->view(), action);
    ASSERT_NE(button, nullptr);
    tunora::test::click(button);
  }
  // A transfer of 5 MiB under way, stopped on mobile data.
  void startLargeDownloadOnMobileData(Outcome& outcome) {
    const QByteArray large = randomBytes(5 * 1024 * 1024);
    // Five MiB with a 30 ms delay between pieces keeps the transfer in flight when the network
    // changes.
    const QString url = files.serve("/large.zip", large, "application/zip", {.pieceDelay = 30ms});
    helper->downloadWithUrl(url, folder.path(), "lib2", "large.zip", outcome.handler());
    // Switches to mobile data only once the expected total is known, so there are pending bytes to
    // ask about.
    ASSERT_TRUE(waitUntil([&] { return helper->totalBytesExpectedToWrite() > 0; }, 10s));
    Reachability::shared().setOverride(Reachability::Status::ViaWWAN);
  }
  platform::ui::Window window;
};

TEST_F(MobileDataTest, PendingBytesOnMobileDataAskAndContinuingGoesOnInANewSession) {
  Outcome outcome;
  startLargeDownloadOnMobileData(outcome);
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  // The 5 MiB payload appears in the title as 5.0M.
  EXPECT_EQ(shownAlert()->title(), "需下载歌手语音库（5.0M），是否继续？");
  const QString oldSession = helper->sessionIdentifier();
  files.setServing("/large.zip", {});
  // The next session's name holds the second it begins in.
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  // Without this wait, a new session begun within the same second as the old one could share its
  // name, and the last check would fail.
  ASSERT_TRUE(waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 5s));
  choose("继续");
  EXPECT_TRUE(waitUntil([&] { return helper->enableDownloadViaWWAN(); }));
  // The handler is called twice: once when the transfer is stopped, and again when it finishes in
  // the new session.
  ASSERT_TRUE(waitUntil([&] { return outcome.calls == 2; }, 15s));
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(QFile::exists(folder.path() + "/lib2/large.zip"));
  EXPECT_NE(helper->sessionIdentifier(), oldSession);
}

TEST_F(MobileDataTest, RefusingPausesAndWiFiResumesWithoutAsking) {
  Outcome outcome;
  startLargeDownloadOnMobileData(outcome);
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  choose("取消");
  ASSERT_TRUE(outcome.wait());
  EXPECT_TRUE(outcome.error && outcome.error->kind == platform::Error::Kind::Cancelled);
  // Refusing leaves mobile data disallowed and the record without a task, keeping only its resume
  // data.
  EXPECT_FALSE(helper->enableDownloadViaWWAN());
  EXPECT_EQ(helper->downloadTasks().front()->downloadTask, nullptr);

  files.setServing("/large.zip", {});
  Reachability::shared().setOverride(Reachability::Status::ViaWiFi);
  // Returning to WiFi resumes the download without any alert, and the handler's second call
  // reports success.
  ASSERT_TRUE(outcome.wait(2));
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(MobileDataTest, NothingPendingAsksNothingAndAllowingTwiceChangesNothing) {
  Reachability::shared().setOverride(Reachability::Status::ViaWWAN);
  // Lets queued work run first, so a missing alert means none was raised, not that none had been
  // raised yet.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(shownAlert(), nullptr);

  helper->setEnableDownloadViaWWAN(true);
  const QString session = helper->sessionIdentifier();
  helper->downloadViaWWAN();
  // Allowing mobile data when it is already allowed keeps the current session.
  EXPECT_EQ(helper->sessionIdentifier(), session);
}

}  // namespace
