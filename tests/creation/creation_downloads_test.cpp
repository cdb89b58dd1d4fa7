/*
 * Checks how the song creation state decides whether to fetch a tune's and a singer's files, how
 * mobile data and being offline affect that, and how a downloaded voice archive is unpacked. Each
 * test runs a real QVDownloadHelper against a loopback file server whose responses it can fail,
 * slow or resize, and a window where the state shows its alerts. The reachability status is
 * overridden per test and the override is cleared afterwards. Tune and singer directories are
 * wiped first, so every file starts missing.
 */
#include "CreationFixtures.h"
#include "LoopbackFileServer.h"
#include "UiTestHelpers.h"
#include "ZipFixture.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDownloadHelper.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using platform::Reachability;
using platform::ui::AlertController;
using platform::ui::ProgressOverlay;
using tunora::test::fileModel;
using tunora::test::FileServing;
using tunora::test::LoopbackFileServer;
using tunora::test::singerFixture;
using tunora::test::tuneFixture;
using tunora::test::voiceLibraryEntries;
using tunora::test::waitUntil;
using tunora::test::writeZip;
using tunora::test::ZipEntry;
using namespace std::chrono_literals;

// The creation state over a real download helper, the tests' file host and
// a window for its alerts.
class CreationDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing both directories means each test's files start missing, whatever an earlier test
    // downloaded.
    QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
    QDir(QVSongCreateHelper::singerDirectoryPath()).removeRecursively();
    // The state presents its download alerts on this window, where shownAlert() finds them.
    window.setRootScreen(new platform::ui::NavigationController(new platform::ui::ScreenController()));
    window.makeKeyAndVisible();
  }
  // The reachability override is shared, so it must not reach the next test.
  void TearDown() override { Reachability::shared().clearOverride(); }

  // A tune whose files the file host serves, the backing track `bgmSize`
  // bytes long as the server data says.
  std::shared_ptr<QVTuneModel> servedTune(quint64 bgmSize = 3670016, FileServing serving = {}) {
    // Both files point at the loopback server; the backing track's declared size feeds the alert's
    // size, e.g. the default 3670016 bytes is 3.5 MiB and shows as "3.5M".
    auto tune = tuneFixture("t1");
    tune->setBgm(fileModel("t1-bgm", "bgm.mp3", files.serve("/bgm.mp3", "ID3 backing", "audio/mpeg", serving),
                           bgmSize));
    tune->notes =
        fileModel("t1-notes", "notes.n", files.serve("/notes.n", "1 60 0.5", "text/plain", serving));
    return tune;
  }
  std::shared_ptr<QVSingerModel> servedSinger(const std::vector<ZipEntry>& entries) {
    // The archive is written to a scratch folder and read into memory before the folder goes away
    // at return.
    QTemporaryDir scratch;
    const QString path = scratch.path() + "/voice.zip";
    EXPECT_TRUE(writeZip(path, entries));
    QFile archive(path);
    EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
    auto singer = singerFixture("s1");
    // The archive is declared as 5242880 bytes, 5 MiB, whatever its real size.
    singer->sound = fileModel("s1-sound", "voice.zip",
                              files.serve("/voice.zip", archive.readAll(), "application/zip"), 5242880);
    return singer;
  }
  // Null when no alert is on top of the window.
  AlertController* shownAlert() { return qobject_cast<AlertController*>(window.topPresentedScreen()); }
  // Waits for an alert, then clicks its button whose text is `action`; a missing button fails the
  // test.
  void choose(const QString& action) {
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    QWidget* button = tunora::test::findByText(shownAlert()->view(), action);
    ASSERT_NE(button, nullptr);
    tunora::test::click(button);
  }

  LoopbackFileServer files;
  platform::ui::Window window;
  // Declared before helper, which is built on it, so it is constructed first and outlives it.
  QVDownloadHelper downloads;
  QVSongCreateHelper helper{downloads};
};

TEST_F(CreationDownloadsTest, OnWiFiAMissingTuneIsDownloadedWithoutAsking) {
  Reachability::shared().setOverride(Reachability::Status::ViaWiFi);
  helper.setTune(servedTune());
  EXPECT_EQ(shownAlert(), nullptr);
  // Two tasks, the backing track first and then the notes, each writing to the state's own path.
  ASSERT_EQ(downloads.downloadTasks().size(), 2u);
  EXPECT_EQ(downloads.downloadTasks()[0]->filePath, helper.bgmPath());
  EXPECT_EQ(downloads.downloadTasks()[1]->filePath, helper.notesPath());
  EXPECT_TRUE(waitUntil([&] { return helper.isTuneAvailable(); }, 10s));
}

TEST_F(CreationDownloadsTest, OfflineNothingIsDownloadedOrAsked) {
  Reachability::shared().setOverride(Reachability::Status::NotReachable);
  helper.setTune(servedTune());
  helper.setSinger(servedSinger(voiceLibraryEntries()));
  // Queued main-thread work has run, so an alert or download that was going to start would have
  // started.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(shownAlert(), nullptr);
  EXPECT_TRUE(downloads.downloadTasks().empty());
  EXPECT_EQ(files.requestCount(), 0);
}

TEST_F(CreationDownloadsTest, APresentTuneStartsNothingWhateverTheNetwork) {
  auto tune = servedTune();
  helper.setTune(tune);  // on Wi-Fi: downloads it
  // The files are in place a moment before their tasks end; a switch to
  // mobile data meanwhile would ask about the bytes of tasks still active.
  ASSERT_TRUE(waitUntil(
      [&] {
        // Waits for the tasks to end as well as the files to appear, so the later switch to mobile
        // data finds no active task to ask about.
        return helper.isTuneAvailable() && !downloads.isDownloading(*helper.bgmPath()) &&
               !downloads.isDownloading(*helper.notesPath());
      },
      10s));
  const int requests = files.requestCount();
  // Choosing the same tune on mobile data and then on Wi-Fi starts no request and shows no alert
  // once its files are present.
  for (auto status : {Reachability::Status::ViaWWAN, Reachability::Status::ViaWiFi}) {
    Reachability::shared().setOverride(status);
    helper.setTune(tune);
  }
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(shownAlert(), nullptr);
  EXPECT_EQ(files.requestCount(), requests);
}

TEST_F(CreationDownloadsTest, OnMobileDataContinuingDownloadsAndAllowsMobileData) {
  Reachability::shared().setOverride(Reachability::Status::ViaWWAN);
  helper.setTune(servedTune());
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  // The title carries the declared size: 3670016 bytes is 3.5 MiB.
  EXPECT_EQ(shownAlert()->title(), "需下载歌曲（3.5M），是否继续？");
  EXPECT_EQ(shownAlert()->message(), "");
  // No task starts until the user answers.
  EXPECT_TRUE(downloads.downloadTasks().empty());
  choose("继续");
  EXPECT_TRUE(waitUntil([&] { return helper.isTuneAvailable(); }, 10s));
  // Continuing also allows mobile data on the download helper.
  EXPECT_TRUE(downloads.enableDownloadViaWWAN());

  // Asked again for the next missing tune, even with mobile data allowed.
  QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
  // The first alert must be gone before the tune is chosen again, or the wait below would see the
  // old alert.
  ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }));
  helper.setTune(servedTune());
  EXPECT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
}

TEST_F(CreationDownloadsTest, OnMobileDataRefusingRunsTheCancelClosureAndDropsDownloads) {
  Reachability::shared().setOverride(Reachability::Status::ViaWWAN);
  int cancelled = 0;
  // The cancel closure clears the singer, as a caller going back would.
  helper.cancelBlock = [&] {
    ++cancelled;
    helper.clearSinger();
  };
  helper.setSinger(servedSinger(voiceLibraryEntries()));
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  EXPECT_EQ(shownAlert()->title(), "需下载歌手语音库（5.0M），是否继续？");
  // Refusing runs the closure once, leaves mobile data disallowed and requests nothing.
  choose("取消");
  ASSERT_TRUE(waitUntil([&] { return cancelled == 1; }));
  EXPECT_EQ(helper.singer(), nullptr);
  EXPECT_FALSE(downloads.enableDownloadViaWWAN());
  EXPECT_TRUE(downloads.downloadTasks().empty());
  EXPECT_EQ(files.requestCount(), 0);
}

TEST_F(CreationDownloadsTest, AFailedDownloadNeverMakesTheTuneAvailable) {
  // Both files are answered with a 404 and an HTML page; neither may end up at its path or make
  // the tune available.
  helper.setTune(servedTune(3670016, {.status = 404, .errorPage = "<html>gone</html>"}));
  // Both requests were made, so the failure comes from the responses, not from skipping the
  // downloads.
  ASSERT_TRUE(waitUntil([&] { return files.requestCount() == 2; }, 10s));
  ASSERT_TRUE(waitUntil(
      [&] {
        return !downloads.isDownloading(*helper.bgmPath()) && !downloads.isDownloading(*helper.notesPath());
      },
      10s));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_FALSE(helper.isTuneAvailable());
  EXPECT_FALSE(QFile::exists(*helper.bgmPath()));
  EXPECT_FALSE(QFile::exists(*helper.notesPath()));
}

// A file may come a little longer than its model says, never megabytes more.
TEST_F(CreationDownloadsTest, AFileFarLongerThanItsModelDeclaresIsRefused) {
  // A 3145728-byte backing track is served in each case; only the declared size changes.
  const QByteArray backing(3 * 1024 * 1024, 'b');
  struct Case {
    const char* name;
    quint64 declared;
    bool downloaded;
  };
  // Declared 1000 bytes short, it downloads; declared 3145 bytes, a thousandth of it, it is
  // refused; declared 0, it downloads as having no declared size.
  const Case cases[] = {
      {"declared a little short", static_cast<quint64>(backing.size() - 1000), true},
      {"declared a thousandth of it", static_cast<quint64>(backing.size() / 1000), false},
      {"declaring nothing", 0, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
    auto tune = tuneFixture("t1");
    tune->setBgm(
        fileModel("t1-bgm", "bgm.mp3", files.serve("/bgm.mp3", backing, "audio/mpeg"), test.declared));
    tune->notes = fileModel("t1-notes", "notes.n", files.serve("/notes.n", "1 60 0.5", "text/plain"));
    helper.setTune(tune);
    ASSERT_TRUE(waitUntil(
        [&] {
          return !downloads.isDownloading(*helper.bgmPath()) && !downloads.isDownloading(*helper.notesPath());
        },
        10s));
    // The notes file is fetched in every case, so only the backing track decides availability.
    EXPECT_TRUE(QFile::exists(*helper.notesPath()));
    EXPECT_EQ(QFile::exists(*helper.bgmPath()), test.downloaded);
    EXPECT_EQ(helper.isTuneAvailable(), test.downloaded);
  }
}

TEST_F(CreationDownloadsTest, ADownloadedVoiceLibraryIsUnpackedAndItsArchiveRemoved) {
  // With this flag set, the unpacking result shows in the progress overlay.
  helper.hasShowDownloadPregress = true;
  helper.setSinger(servedSinger(voiceLibraryEntries()));
  ASSERT_TRUE(waitUntil([&] { return helper.isSingerAvailable(); }, 10s));
  // The archive is downloaded into the singer's folder, named after the sound file's id, and
  // removed once unpacked.
  const QString archive = QVSongCreateHelper::singerDirectoryPath() + "/s1-sound/voice.zip";
  EXPECT_TRUE(waitUntil([&] { return !QFile::exists(archive); }));
  ASSERT_TRUE(waitUntil([&] { return ProgressOverlay::isShowing(); }));
  EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Success);
  EXPECT_EQ(ProgressOverlay::current()->status(), "音源下载成功！");
}

TEST_F(CreationDownloadsTest, AnArchiveReachingOutsideKeepsItsArchiveAndLeavesNoLibrary) {
  helper.hasShowDownloadPregress = true;
  auto entries = voiceLibraryEntries();
  // An entry whose name climbs two folders up, beside the real voice files.
  entries.push_back({"../../escaped", "x"});
  helper.setSinger(servedSinger(entries));
  ASSERT_TRUE(waitUntil([&] { return ProgressOverlay::isShowing(); }, 10s));
  EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Error);
  EXPECT_EQ(ProgressOverlay::current()->status(), "音源下载失败！");
  EXPECT_FALSE(helper.isSingerAvailable());
  // The failed unpack keeps the archive, writes nothing outside the singer folder and leaves none
  // of the archive's other files either.
  EXPECT_TRUE(QFile::exists(QVSongCreateHelper::singerDirectoryPath() + "/s1-sound/voice.zip"));
  EXPECT_FALSE(QFile::exists(QVSongCreateHelper::singerDirectoryPath() + "/escaped"));
  EXPECT_FALSE(QFile::exists(QVSongCreateHelper::singerDirectoryPath() + "/s1-sound/inf.n"));
}

TEST_F(CreationDownloadsTest, ChoosingASingerAgainWhileItDownloadsJoinsAndUnpacksOnce) {
  helper.hasShowDownloadPregress = true;
  auto singer = servedSinger(voiceLibraryEntries());
  // Serving slowly keeps the first download running while the singer is chosen again.
  files.setServing("/voice.zip", {.pieceDelay = 200ms});
  helper.setSinger(singer);
  ASSERT_TRUE(waitUntil([&] { return files.requestCount() == 1; }));
  helper.setSinger(singer);
  // Choosing again and asking for missing files both join the running download rather than start
  // another request.
  helper.downloadMissingFiles();
  ASSERT_TRUE(waitUntil([&] { return ProgressOverlay::isShowing(); }, 10s));
  EXPECT_EQ(ProgressOverlay::current()->status(), "音源下载成功！");
  EXPECT_TRUE(helper.isSingerAvailable());
  // A second unpacking would find the archive gone and report a failure.
  EXPECT_FALSE(
      waitUntil([] { return ProgressOverlay::current()->kind() == ProgressOverlay::Kind::Error; }, 500ms));
  EXPECT_EQ(files.requestCount(), 1);
}

// What the lyric editor relies on when it finds files missing.
TEST_F(CreationDownloadsTest, MissingFilesThatNothingFetchesAreDownloadedAgain) {
  struct Case {
    const char* name;
    Reachability::Status whenChosen;
    FileServing firstServing;
  };
  // Files may be missing because they were chosen offline or because their download failed; either
  // way downloadMissingFiles must fetch them later.
  const Case cases[] = {
      {"chosen offline", Reachability::Status::NotReachable, {}},
      {"download failed", Reachability::Status::ViaWiFi, {.status = 404, .errorPage = "<html>gone</html>"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    QDir(QVSongCreateHelper::tuneDirectoryPath()).removeRecursively();
    QDir(QVSongCreateHelper::singerDirectoryPath()).removeRecursively();
    const int requests = files.requestCount();
    auto tune = servedTune(3670016, test.firstServing);
    auto singer = servedSinger(voiceLibraryEntries());
    files.setServing("/voice.zip", test.firstServing);
    Reachability::shared().setOverride(test.whenChosen);
    helper.setTune(tune);
    helper.setSinger(singer);
    if (test.whenChosen == Reachability::Status::ViaWiFi) {
      // On Wi-Fi the three files are requested, backing track, notes and archive, and every task
      // must have ended before availability is checked.
      ASSERT_TRUE(waitUntil([&] { return files.requestCount() == requests + 3; }, 10s));
      ASSERT_TRUE(waitUntil([&] {
        const auto records = downloads.downloadTasks();
        return std::none_of(records.begin(), records.end(),
                            [](const auto& record) { return record->isActive(); });
      }));
    }
    ASSERT_FALSE(helper.isTuneAvailable());
    ASSERT_FALSE(helper.isSingerAvailable());

    // Serving normally again before retrying on Wi-Fi, which should need no alert.
    for (const char* path : {"/bgm.mp3", "/notes.n", "/voice.zip"}) files.setServing(path, {});
    Reachability::shared().setOverride(Reachability::Status::ViaWiFi);
    helper.downloadMissingFiles();
    EXPECT_TRUE(waitUntil([&] { return helper.isTuneAvailable() && helper.isSingerAvailable(); }, 10s));
    EXPECT_EQ(shownAlert(), nullptr);
  }
}

TEST_F(CreationDownloadsTest, DownloadsUnderWayAreNotStartedAgain) {
  helper.setTune(servedTune(3670016, {.pieceDelay = 30ms}));
  ASSERT_TRUE(waitUntil([&] { return files.requestCount() == 2; }));
  helper.downloadMissingFiles();
  ASSERT_TRUE(waitUntil([&] { return helper.isTuneAvailable(); }, 10s));
  EXPECT_EQ(files.requestCount(), 2);
  EXPECT_EQ(downloads.downloadTasks().size(), 2u);
}

TEST_F(CreationDownloadsTest, NeededOnMobileDataItAsksOnceAndRefusingKeepsTheChoice) {
  // Chosen offline, both the 1048576-byte tune and the singer stay missing until the network
  // changes.
  Reachability::shared().setOverride(Reachability::Status::NotReachable);
  int cancelled = 0;
  helper.cancelBlock = [&] { ++cancelled; };
  helper.setTune(servedTune(1048576));
  helper.setSinger(servedSinger(voiceLibraryEntries()));

  Reachability::shared().setOverride(Reachability::Status::ViaWWAN);
  helper.downloadMissingFiles();
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  // One alert covers both: 1048576 plus 5242880 is 6291456 bytes, 6.0 MiB.
  EXPECT_EQ(shownAlert()->title(), "需下载歌手语音库（6.0M），是否继续？");
  choose("取消");
  ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }));
  // Refusing here doesn't run the cancel closure and keeps the tune and singer chosen, with
  // nothing requested.
  EXPECT_EQ(cancelled, 0);
  EXPECT_NE(helper.tune(), nullptr);
  EXPECT_NE(helper.singer(), nullptr);
  EXPECT_EQ(files.requestCount(), 0);

  // Asking again shows the alert again; continuing fetches both and allows mobile data.
  helper.downloadMissingFiles();
  choose("继续");
  EXPECT_TRUE(waitUntil([&] { return helper.isTuneAvailable() && helper.isSingerAvailable(); }, 10s));
  EXPECT_TRUE(downloads.enableDownloadViaWWAN());
}

TEST_F(CreationDownloadsTest, UnsafeFileIdsAreNeverDownloaded) {
  auto tune = servedTune();
  // A notes id that climbs out of the folder and a backing track named ".." are each enough to
  // start no task and send no request.
  tune->notes->_id = "../../../etc";
  tune->bgm()->name = "..";
  helper.setTune(tune);
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_TRUE(downloads.downloadTasks().empty());
  EXPECT_EQ(files.requestCount(), 0);
}

}  // namespace
