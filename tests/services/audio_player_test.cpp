/*
 * Tests the one shared audio player through a recording delegate that logs each report with the
 * player's playing state at that moment and whether it arrived on the main thread. Before each
 * test the fixture stops the shared player and attaches the delegate, and afterwards it stops and
 * detaches again, because the player keeps its state from one test to the next. Audio is sine
 * waves written to a temporary folder or served by a loopback HTTP server. Many checks compare the
 * reports made during a call with those present once the back end has settled, so a late report
 * shows up as a difference. The last test runs a copy of the program that has no media module
 * beside it.
 */
#include "services/QVAudioPlayer.h"

#include "LoopbackFileServer.h"
#include "MainQueue.h"
#include "QtPrinters.h"
#include "RefusingLoopbackPort.h"
#include "WaveFixture.h"
#include "platform/ChildProcess.h"
#include "platform/Dispatch.h"
#include "platform/MediaPlayerModule.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using tunora::test::LoopbackFileServer;
using tunora::test::waitUntil;

namespace {

// One delegate callback: which report it was, with the state captured when it arrived.
struct Report {
  QString name;
  bool isPlayingThen;
  // Read from the platform's main-thread check inside the callback, not when the report is
  // examined later.
  bool onMainThread;
};

// Every callback adds a Report in arrival order. A failure also keeps its message in errors, so
// errors grows only on "fail".
class RecordingDelegate : public QVAudioPlayerDelegate {
 public:
  void audioPlayerDidPlay(QVAudioPlayer* player) override { add("play", player); }
  void audioPlayerDidPause(QVAudioPlayer* player) override { add("pause", player); }
  void audioPlayerDidFinishPlaying(QVAudioPlayer* player) override { add("finish", player); }
  void audioPlayerDidFailWithError(QVAudioPlayer* player, const QString& error) override {
    add("fail", player);
    errors << error;
  }

  // Only the names, in arrival order, which is the form most checks compare.
  QStringList names() const {
    QStringList result;
    for (const Report& report : reports) result << report.name;
    return result;
  }
  std::vector<Report> reports;
  QStringList errors;

 private:
  // isPlaying is read during the callback, so a report made before the state flips records the old
  // value.
  void add(const QString& name, QVAudioPlayer* player) {
    reports.push_back({name, player->isPlaying(), platform::isMainThread()});
  }
};

// A model with nothing but its url set; std::nullopt gives a model that has no url.
std::shared_ptr<QVFileModel> fileWithUrl(std::optional<QString> url) {
  auto file = std::make_shared<QVFileModel>();
  file->url = std::move(url);
  return file;
}

class AudioPlayerTest : public ::testing::Test {
 protected:
  // The stop comes before the delegate is attached, so whatever the previous test left loaded is
  // unloaded without being recorded here.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    player_->stop();
    player_->setDelegate(&delegate_);
  }
  // Detached because delegate_ is destroyed with the fixture while the shared player lives on.
  void TearDown() override {
    player_->stop();
    player_->setDelegate(nullptr);
  }

  // A failed write is only a non-fatal failure; the model is still returned with the path as its
  // url.
  std::shared_ptr<QVFileModel> localWave(const QString& name, double seconds) {
    const QString path = folder_.filePath(name);
    EXPECT_TRUE(tunora::test::writeSineWave(path, seconds));
    return fileWithUrl(path);
  }

  // Reports that arrived since the last call.
  QStringList takeReports() {
    // Clearing the reports is what makes the next call return only newer ones.
    QStringList names = delegate_.names();
    delegate_.reports.clear();
    return names;
  }

  // Reports that arrived since the last call, once the back end has settled:
  // a loaded file's length known, a playing file's position moving, and what
  // was posted to the main thread delivered. A late report of loading or
  // buffering would have come by then.
  QStringList settledReports() {
    // A NaN position means nothing is loaded, so there is no length or movement to wait for and
    // only the main queue is drained.
    if (!std::isnan(player_->currentTime())) {
      EXPECT_TRUE(waitForLength()) << "the file never finished loading";
      // Waits for the position to pass the value it had when the wait began, which proves playback
      // is running.
      if (player_->isPlaying()) {
        const double from = player_->currentTime();
        EXPECT_TRUE(waitUntil([&] { return player_->currentTime() > from; }))
            << "the playing file's position never moved";
      }
    }
    // Drains work posted to the main thread, where the delegate's reports are delivered.
    EXPECT_TRUE(tunora::test::waitForMainQueue());
    return takeReports();
  }

  // What the loaded back end says of itself, for a file that never ends.
  std::string backendState() const {
    // Released back ends stay children until their deletion comes round; the last one made is loaded.
    const QList<QMediaPlayer*> backends = player_->findChildren<QMediaPlayer*>();
    // A player that has loaded nothing has no back end child yet.
    if (backends.isEmpty()) return "no back end";
    const QMediaPlayer* backend = backends.last();
    return QStringLiteral("back end: status %1, state %2, position %3 of %4 ms, error \"%5\"")
        .arg(backend->mediaStatus())
        .arg(backend->playbackState())
        .arg(backend->position())
        .arg(backend->duration())
        .arg(backend->errorString())
        .toStdString();
  }

  // Duration stays NaN until the back end knows the file's length.
  [[nodiscard]] bool waitForLength() {
    return waitUntil([this] { return !std::isnan(player_->duration()); });
  }

  QTemporaryDir folder_;
  // The same object for every test, which is why SetUp and TearDown reset it.
  QVAudioPlayer* player_ = QVAudioPlayer::sharedPlayer();
  RecordingDelegate delegate_;
};

TEST_F(AudioPlayerTest, SharedPlayerIsOneObject) { EXPECT_EQ(QVAudioPlayer::sharedPlayer(), player_); }

// Each step states the reports made during the call, which must still be the only ones once the
// back end has settled, along with the playing state and which of the two files is loaded. The
// table shows that a new file reports one pause, while the loaded file again or a model without a
// url reports nothing; that pause reports twice even when already paused; that a seek reports
// nothing; and that play with nothing loaded turns isPlaying on without a report.
TEST_F(AudioPlayerTest, EachCallReportsInItsOwnOrder) {
  const auto first = localWave("first.wav", 3.0);
  const auto second = localWave("second.wav", 3.0);
  const auto withoutUrl = fileWithUrl(std::nullopt);

  struct Step {
    const char* call;
    std::function<void()> action;
    QStringList reports;
    bool isPlayingAfter;
    std::shared_ptr<QVFileModel> loadedAfter;  // nullptr: nothing loaded
  };
  const std::vector<Step> steps = {
      {"set up a new file", [&] { player_->setUpWithAudio(first); }, {"pause"}, false, first},
      {"set up the loaded file", [&] { player_->setUpWithAudio(first); }, {}, false, first},
      {"set up a file without url", [&] { player_->setUpWithAudio(withoutUrl); }, {}, false, first},
      {"play", [&] { player_->play(); }, {"play"}, true, first},
      {"pause", [&] { player_->pause(); }, {"pause", "pause"}, false, first},
      {"pause when paused", [&] { player_->pause(); }, {"pause", "pause"}, false, first},
      {"play again", [&] { player_->play(); }, {"play"}, true, first},
      {"seek", [&] { player_->seekToTime(1); }, {}, true, first},
      {"set up another file while playing",
       [&] { player_->setUpWithAudio(second); },
       {"pause"},
       false,
       second},
      {"play it", [&] { player_->play(); }, {"play"}, true, second},
      {"stop", [&] { player_->stop(); }, {}, false, nullptr},
      {"play with nothing loaded", [&] { player_->play(); }, {}, true, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.call);
    step.action();
    // The previous step's settledReports cleared the log, so this holds only what the current call
    // reported.
    EXPECT_EQ(delegate_.names(), step.reports) << "reported during the call";
    // settledReports returns the same list only if nothing arrived after the call.
    EXPECT_EQ(settledReports(), step.reports) << "nothing more arrives afterwards";
    EXPECT_EQ(player_->isPlaying(), step.isPlayingAfter);
    // isCurrentPlaying is true just for the loaded file; a nullptr loadedAfter expects both to be
    // false.
    EXPECT_EQ(player_->isCurrentPlaying(first), step.loadedAfter == first);
    EXPECT_EQ(player_->isCurrentPlaying(second), step.loadedAfter == second);
  }
  EXPECT_EQ(player_->audio(), second) << "the file model is kept after stop";
}

// The play report comes while isPlaying is still false, so a delegate sees the state from before
// the change.
TEST_F(AudioPlayerTest, PlayReportsBeforeIsPlayingTurnsTrue) {
  player_->setUpWithAudio(localWave("tone.wav", 2.0));
  // Drops the pause that setting up the file reported.
  delegate_.reports.clear();
  player_->play();
  ASSERT_EQ(delegate_.names(), QStringList{"play"});
  EXPECT_FALSE(delegate_.reports.front().isPlayingThen);
}

// Where the played file comes from: a local path or the loopback HTTP server.
struct Source {
  const char* name;
  bool overHttp;
};

// Lets gtest name a Source in messages.
void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

// Runs its cases once per Source, as given by INSTANTIATE_TEST_SUITE_P below.
class AudioPlaybackTest : public AudioPlayerTest, public ::testing::WithParamInterface<Source> {
 protected:
  // Played through in real time: as short as a length can be told apart.
  static constexpr double kShortLength = 0.3;

  // The HTTP form serves the same wave with an audio/wav type and uses the address that serve
  // returns.
  std::shared_ptr<QVFileModel> shortWave() {
    if (!GetParam().overHttp) return localWave("short.wav", kShortLength);
    return fileWithUrl(files_.serve("/media/short.wav", tunora::test::sineWave(kShortLength), "audio/wav"));
  }
  LoopbackFileServer files_;
};

// Plays a short file to the end. It expects the setup's pause, the play, a pause at the end and
// then finish, with the player unloaded but still holding the model.
TEST_P(AudioPlaybackTest, PlaysToTheEndThenStops) {
  const auto wave = shortWave();
  player_->setUpWithAudio(wave);
  ASSERT_TRUE(waitForLength());
  // Allows 0.05 seconds of difference from the 0.3 seconds that were written.
  EXPECT_NEAR(player_->duration(), kShortLength, 0.05);
  player_->play();

  // The long limit covers a slow back end; playing itself takes about 0.3 seconds.
  ASSERT_TRUE(waitUntil([this] { return delegate_.names().contains("finish"); }, std::chrono::seconds(60)));
  EXPECT_EQ(settledReports(), (QStringList{"pause", "play", "pause", "finish"}));
  EXPECT_FALSE(player_->isCurrentPlaying(wave)) << "the end of the file stops the player";
  EXPECT_EQ(player_->audio(), wave);
  EXPECT_FALSE(player_->isPlaying());
  // A NaN position confirms that the end unloaded the file.
  EXPECT_TRUE(std::isnan(player_->currentTime()));
  if (GetParam().overHttp) {
    // Proves the HTTP case really fetched the file from the loopback server.
    EXPECT_GT(files_.requestCount(), 0);
  }

  // The same model set up after its end counts as loaded again, so the end did not leave it marked
  // as current.
  player_->setUpWithAudio(wave);
  EXPECT_TRUE(player_->isCurrentPlaying(wave)) << "a file that ended loads afresh";
}

// Names each case LocalFile or Http from the Source.
INSTANTIATE_TEST_SUITE_P(Sources, AudioPlaybackTest,
                         ::testing::Values(Source{"LocalFile", false}, Source{"Http", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A song opened while its host was down: once the host is back, pressing
// play again plays it instead of reporting a start the failed back end never makes.
TEST_F(AudioPlayerTest, AFileThatFailedToLoadLoadsAfreshWhenSetUpAgain) {
  LoopbackFileServer files;
  // The path answers with status 503, so the first load fails.
  const auto wave =
      fileWithUrl(files.serve("/media/later.wav", tunora::test::sineWave(3.0), "audio/wav", {.status = 503}));
  player_->setUpWithAudio(wave);
  player_->play();
  // The setup's pause, the play, and then a pause from the failure, with no finish.
  ASSERT_TRUE(waitUntil([this] {
    return delegate_.names() == QStringList{"pause", "play", "pause"};
  })) << "the failure halts what play started: "
      << delegate_.names().join(' ').toStdString();
  // Kept so that the later check can prove a fresh request was made.
  const int failedRequests = files.requestCount();
  EXPECT_GT(failedRequests, 0);

  // Serves the path again with default options, without the forced status.
  files.setServing("/media/later.wav", {});
  player_->setUpWithAudio(wave);
  player_->play();
  // Waiting for 0.2 seconds of played time proves the file really plays rather than just reporting
  // a start.
  ASSERT_TRUE(waitUntil([this] { return player_->currentTime() > 0.2; }))
      << "the file is asked for again and plays; requests: " << files.requestCount();
  EXPECT_GT(files.requestCount(), failedRequests);
  EXPECT_TRUE(player_->isCurrentPlaying(wave));
}

// A pause notification is posted from a thread of its own, and the file is then played to its end.
// Every report, including those the other thread caused, must have reached the delegate on the
// main thread.
TEST_F(AudioPlayerTest, ReportsReachTheDelegateOnTheMainThread) {
  player_->setUpWithAudio(localWave("short.wav", 0.2));
  player_->play();
  std::thread poster(
      [] { platform::NotificationCenter::defaultCenter().post(QVAudioPlayer::kShouldPauseNotification); });
  poster.join();
  // Four reports: the setup's pause, the play, and the two pauses that a pause notification gives,
  // as PauseAndPlayNotifications shows.
  ASSERT_TRUE(waitUntil([this] { return delegate_.reports.size() >= 4; }));
  player_->play();
  ASSERT_TRUE(waitUntil([this] { return delegate_.names().contains("finish"); }, std::chrono::seconds(60)))
      << "reports: " << delegate_.names().join(',').toStdString() << "; " << backendState();
  for (const Report& report : delegate_.reports) {
    EXPECT_TRUE(report.onMainThread) << report.name.toStdString();
  }
}

// A 0.15 second file is started and then replaced, and its end must not reach the next file.
TEST_F(AudioPlayerTest, TheEndOfAReplacedFileIsIgnored) {
  constexpr double kReplacedLength = 0.15;
  player_->setUpWithAudio(localWave("ending.wav", kReplacedLength));
  player_->play();
  const auto next = localWave("next.wav", 3.0);
  player_->setUpWithAudio(next);
  // The first setup's pause, the play, and then the pause from setting up the replacement.
  EXPECT_EQ(takeReports(), (QStringList{"pause", "play", "pause"}));
  // The next file playing past the replaced one's length: its end would have come by then.
  player_->play();
  // Plays past twice the replaced length, so the replaced file's end would have arrived by now.
  ASSERT_TRUE(waitUntil([this] { return player_->currentTime() > 2 * kReplacedLength; }));
  EXPECT_EQ(settledReports(), QStringList{"play"});
  EXPECT_TRUE(player_->isCurrentPlaying(next));
}

// The back end reports on its own schedule: what a replaced file's back end
// still has on its way (its end, a stall, a failure) arrives after the next
// file has started, and must not reach that one.
TEST_F(AudioPlayerTest, LateReportsOfAReplacedBackEndLeaveTheNextFilePlaying) {
  // Each case emits one of the replaced back end's own signals by hand, standing for a report that
  // arrives late.
  struct Case {
    const char* name;
    std::function<void(QMediaPlayer&)> report;
  };
  const std::vector<Case> cases = {
      {"end", [](QMediaPlayer& replaced) { emit replaced.mediaStatusChanged(QMediaPlayer::EndOfMedia); }},
      {"stall", [](QMediaPlayer& replaced) { emit replaced.mediaStatusChanged(QMediaPlayer::StalledMedia); }},
      {"failure",
       [](QMediaPlayer& replaced) { emit replaced.errorOccurred(QMediaPlayer::ResourceError, "gone"); }},
  };
  const auto first = localWave("first.wav", 0.3);
  const auto next = localWave("next.wav", 3.0);
  for (const Case& c : cases) {
    player_->stop();
    player_->setUpWithAudio(first);
    // The back end made for the first file; the QPointer turns null once it is deleted.
    const QPointer<QMediaPlayer> replaced = player_->findChild<QMediaPlayer*>();
    ASSERT_NE(replaced, nullptr) << c.name;
    player_->setUpWithAudio(next);
    // Drops the setup reports, so only what follows play is compared.
    takeReports();
    player_->play();
    // Before the event loop turns: the replaced back end still exists.
    ASSERT_FALSE(replaced.isNull()) << c.name;
    c.report(*replaced);
    // Any report that the emitted signal posted would have been delivered by now.
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    EXPECT_EQ(takeReports(), QStringList{"play"}) << c.name;
    EXPECT_TRUE(player_->isPlaying()) << c.name;
    EXPECT_TRUE(player_->isCurrentPlaying(next)) << c.name;
  }
}

// SetUp stopped the player, so nothing is loaded here.
TEST_F(AudioPlayerTest, NothingLoadedHasNoTimesAndIgnoresSeeks) {
  EXPECT_TRUE(std::isnan(player_->currentTime()));
  EXPECT_TRUE(std::isnan(player_->duration()));
  bool called = false;
  player_->seekToTime(3, [&called](bool) { called = true; });
  EXPECT_TRUE(settledReports().isEmpty());
  EXPECT_FALSE(called) << "a seek with nothing loaded never completes";
}

// A seek to 2.7 lands on 2.0, the whole second below it. It completes with true, leaves the player
// paused and reports nothing.
TEST_F(AudioPlayerTest, SeekGoesToTheWholeSecondAndKeepsTheState) {
  player_->setUpWithAudio(localWave("long.wav", 4.0));
  ASSERT_TRUE(waitForLength());
  // Discards the setup's pause so the final check sees only what the seek caused.
  settledReports();
  std::optional<bool> finished;
  player_->seekToTime(2.7, [&finished](bool done) { finished = done; });
  ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
  EXPECT_TRUE(*finished);
  EXPECT_TRUE(waitUntil([this] { return std::abs(player_->currentTime() - 2.0) < 0.05; }))
      << player_->currentTime();
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_TRUE(settledReports().isEmpty());
}

// The second seek starts before the first finishes. The first completion receives false and the
// second true, in that order.
TEST_F(AudioPlayerTest, ALaterSeekInterruptsAnEarlierOne) {
  player_->setUpWithAudio(localWave("long.wav", 4.0));
  ASSERT_TRUE(waitForLength());
  std::vector<bool> results;
  player_->seekToTime(1, [&results](bool done) { results.push_back(done); });
  player_->seekToTime(3, [&results](bool done) { results.push_back(done); });
  ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

// A model counts as loaded when its url text equals the location the player loaded, compared after
// unescaping. Local paths, even with a space or Chinese, and a plain http url match. An http url
// with %20 does not match, so setting it up a second time loads it again and reports another
// pause.
TEST_F(AudioPlayerTest, WhichFileIsLoadedComparesTheUnescapedLocation) {
  struct Case {
    const char* name;
    QString url;
    bool countsAsLoaded;
  };
  // Only what counts as loaded is checked here, so the address's port never needs to serve
  // anything.
  const tunora::test::RefusingLoopbackPort refusing;
  const std::vector<Case> cases = {
      {"local path", folder_.filePath("plain.wav"), true},
      {"local path with a space and Chinese", folder_.filePath("歌 曲.wav"), true},
      {"http url", refusing.url() + "/song.wav", true},
      {"http url with escapes", refusing.url() + "/a%20b.wav", false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto file = fileWithUrl(entry.url);
    player_->setUpWithAudio(file);
    EXPECT_EQ(player_->isCurrentPlaying(file), entry.countsAsLoaded);
    player_->setUpWithAudio(file);
    const QStringList expected = entry.countsAsLoaded ? QStringList{"pause"} : QStringList{"pause", "pause"};
    EXPECT_EQ(takeReports(), expected) << "a file that does not count as loaded is loaded again";
    player_->stop();
  }
  // A null model never counts as loaded.
  EXPECT_FALSE(player_->isCurrentPlaying(nullptr));
}

// A pause notification always pauses and reports "pause" twice, and it records whether the player
// had been playing. A play notification resumes only when it had been, so after the user paused,
// the play notification leaves the player paused.
TEST_F(AudioPlayerTest, PauseAndPlayNotificationsResumeOnlyWhatWasPlaying) {
  auto& center = platform::NotificationCenter::defaultCenter();
  player_->setUpWithAudio(localWave("tone.wav", 3.0));
  player_->play();
  settledReports();

  center.post(QVAudioPlayer::kShouldPauseNotification);
  EXPECT_TRUE(player_->isPreviousPlaying());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_EQ(settledReports(), (QStringList{"pause", "pause"}));
  center.post(QVAudioPlayer::kShouldPlayNotification);
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_EQ(settledReports(), QStringList{"play"});

  player_->pause();
  settledReports();
  center.post(QVAudioPlayer::kShouldPauseNotification);
  EXPECT_FALSE(player_->isPreviousPlaying());
  center.post(QVAudioPlayer::kShouldPlayNotification);
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_EQ(settledReports(), (QStringList{"pause", "pause"})) << "the pause notification always pauses";
}

// The player's delegate reads as null once the delegate object is destroyed. The later calls
// therefore report to nobody, and the fixture's delegate_, which setDelegate replaced, gets
// nothing either.
TEST_F(AudioPlayerTest, ADelegateThatIsGoneGetsNothing) {
  auto leaving = std::make_unique<RecordingDelegate>();
  player_->setDelegate(leaving.get());
  leaving.reset();
  EXPECT_EQ(player_->delegate(), nullptr);
  player_->setUpWithAudio(localWave("tone.wav", 1.0));
  player_->play();
  player_->pause();
  EXPECT_TRUE(delegate_.reports.empty());
}

// Runs the cases of `suite` in a copy of this test program installed without
// the modules that lie beside the program.
void runWithoutTheModules(const char* suite) {
  QTemporaryDir installation;
  // The copy goes in a bin folder of its own, apart from the program's own folder.
  ASSERT_TRUE(installation.isValid() && QDir().mkpath(installation.filePath("bin")));
  const QString self = QCoreApplication::applicationFilePath();
  const QString copy = installation.filePath("bin/" + QFileInfo(self).fileName());
  // A hard link where the file system allows one: the test program is large.
  ASSERT_TRUE(::link(qPrintable(self), qPrintable(copy)) == 0 || QFile::copy(self, copy));
  // The child runs only the named suite, with its error output merged into its standard output for
  // the messages.
  platform::ChildProcess child(copy, {QStringLiteral("--gtest_filter=%1.*").arg(suite)},
                               {.output = platform::ChildProcess::Output::Merged});
  ASSERT_TRUE(child.waitForFinished(std::chrono::minutes(2))) << child.standardOutput().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << child.standardOutput().toStdString();
  // Exactly one passing test proves the case really ran in the child and was not skipped.
  EXPECT_TRUE(child.standardOutput().contains("[  PASSED  ] 1 test")) << child.standardOutput().toStdString();
}

// Installed without its media player module, the program cannot play: play
// tells the person why and reports the failure, and the player goes on
// answering without a crash.
TEST(AudioPlayerWithoutItsModule, PlayShowsWhyNothingCanPlay) {
  // Where the platform expects the media player module for this program.
  const QString module = QString::fromStdString(platform::mediaPlayerModule().path());
  // If the module is present, this process is rerun as a copy without it. In that copy
  // QFile::exists is false, so the body below runs.
  if (QFile::exists(module)) {
    runWithoutTheModules("AudioPlayerWithoutItsModule");
    return;
  }
  platform::ui::Window window;
  window.makeKeyAndVisible();
  QTemporaryDir folder;
  ASSERT_TRUE(tunora::test::writeSineWave(folder.filePath("tone.wav"), 1.0));
  const auto tone = fileWithUrl(folder.filePath("tone.wav"));
  RecordingDelegate delegate;
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  player->setDelegate(&delegate);

  player->setUpWithAudio(tone);
  // Setting up reports as it does for any new file, yet nothing counts as loaded.
  EXPECT_EQ(delegate.names(), QStringList{"pause"}) << "set up as any new file";
  EXPECT_FALSE(player->isCurrentPlaying(tone)) << "nothing is loaded";
  delegate.reports.clear();
  player->play();
  // Play reports the failure and then a pause. Its single message names the module path and is the
  // same text the error overlay shows.
  EXPECT_EQ(delegate.names(), (QStringList{"fail", "pause"}));
  ASSERT_EQ(delegate.errors.size(), 1);
  const QString error = delegate.errors.front();
  EXPECT_TRUE(error.contains("cannot load the player module " + module)) << error.toStdString();
  ASSERT_TRUE(platform::ui::ProgressOverlay::isShowing());
  EXPECT_EQ(platform::ui::ProgressOverlay::current()->kind(), platform::ui::ProgressOverlay::Kind::Error);
  EXPECT_EQ(platform::ui::ProgressOverlay::current()->status(), error);

  // Without a module there are no times, a seek never completes, and after stop a play has nothing
  // set up that could fail.
  EXPECT_TRUE(std::isnan(player->currentTime()));
  EXPECT_TRUE(std::isnan(player->duration()));
  bool sought = false;
  player->seekToTime(1, [&sought](bool) { sought = true; });
  player->pause();
  player->stop();
  delegate.reports.clear();
  player->play();
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_FALSE(sought);
  EXPECT_TRUE(delegate.names().isEmpty())
      << "after stop nothing is set up to fail: " << delegate.names().join(' ').toStdString();
  // Detached because the delegate is local and the player is shared.
  player->setDelegate(nullptr);
}

}  // namespace
