/*
 * Exercises the cover screen of the song creation flow: its mixing, preview playback, seeking and
 * cover picking. The fixture builds a QVCreationFlow whose synthesizer forwards each call to the
 * mixer that the test last stored in a mutex-guarded slot, so each test chooses its mixer through
 * open() before the screen is pushed. Mixers may answer on a worker thread after the test has
 * ended, so they record into a log they share ownership of rather than into the fixture. A
 * HeldPicker replaces the shared image picker and keeps each completion until the test answers it,
 * so the screen can be inspected while the picker is up.
 */
#include "CreationFixtures.h"
#include "Gate.h"
#include "QtPrinters.h"
#include "RoutingTestScreens.h"
#include "ScreenWaits.h"
#include "UiTestHelpers.h"
#include "WaveFixture.h"
#include "creation/QVCoverAddVC.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDownloadHelper.h"
#include "making/QVDraftHelper.h"
#include "model/QVLyricModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "screens/QVImages.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVProgressSlider.h"
#include "screens/Routes.h"
#include "services/QVQiniuUploadHelper.h"
#include "synthesis/AudioSource.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

using platform::ui::ImagePicker;
using platform::ui::ProgressOverlay;
using tunora::test::click;
using tunora::test::waitUntil;

// One line holding all of `words`.
QVLyricLines linesOf(const QString& words) {
  // A single lyric model whose draft carries every word, so a mix request's lyrics come out as
  // exactly `words`.
  auto line = std::make_shared<QVLyricModel>();
  line->draft = words;
  return {line};
}

// A 64x64 picture of one colour, so any pixel, such as (0, 0), tells which picture ended up where.
QImage squarePicture(const QColor& color) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Hands back the picture it is given when the test says so.
class HeldPicker : public ImagePicker {
 public:
  // Every source type is reported available so the screen never falls back for want of a camera or
  // library.
  bool isSourceTypeAvailable(SourceType) const override { return true; }
  // Stores the request and completion instead of showing anything; the screen stays in its picking
  // state until answer() is called.
  void pick(platform::ui::ScreenController&, const Request& request, Completion completion) override {
    lastRequest = request;
    pending = std::move(completion);
  }
  // Clears the pending completion before calling it, so a completion that starts another pick
  // keeps that new one; it needs a pick to be pending.
  void answer(std::optional<Result> result) { std::exchange(pending, nullptr)(std::move(result)); }

  // Inspected by tests, for instance to check that the cover request allows editing.
  Request lastRequest;
  Completion pending;
};

// Each test gets a fresh flow, window and navigation stack, a one-second sine wave as the mixed
// song and a held picker.
class CoverScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The next step after the cover screen routes to the song submit route; a plain routed screen
    // stands in so tests can see the push.
    ScreenRouter::shared().registerRoute<tunora::test::RoutedScreen>(Routes::kSongSubmit, "QVSongSubmitVC");
    // The counter gives each test in one run its own tune and singer names, e.g. the second test
    // uses "cover-tune2" and "cover-singer2".
    static int tunes = 0;
    coverState().setTune(tunora::test::tuneFixture(QStringLiteral("cover-tune%1").arg(++tunes)));
    coverState().setSinger(tunora::test::singerFixture(QStringLiteral("cover-singer%1").arg(tunes)));
    coverState().setEditLyrics(linesOf(QStringLiteral("我们唱歌")));
    // The draft the lyric editor has set up.
    QVDraftHelper::shared().clearCurrentDraft();
    QVDraftHelper::shared().setTune(*coverState().tune());
    QVDraftHelper::shared().setSinger(*coverState().singer());
    // The song file lives in the temporary folder, so a failed folder stops the test before
    // anything is written.
    ASSERT_TRUE(folder_.isValid());
    song_ = folder_.filePath("mix.wav");
    ASSERT_TRUE(tunora::test::writeSineWave(song_, 1.0));
    picker_ = std::make_shared<HeldPicker>();
    // Installed before any screen exists, so every cover pick in the test reaches this picker.
    ImagePicker::setShared(picker_);

    // A plain root screen under the cover screen, which popToRootScreen returns to between loop
    // passes.
    stack_ = new QVPortraitNavigationController(new QVBaseVC());
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
  }

  void TearDown() override {
    // The player is shared across tests; stopping it and dismissing the overlay keeps one test's
    // playback or status from leaking into the next.
    QVAudioPlayer::sharedPlayer()->stop();
    ProgressOverlay::dismiss();
    // Resets the shared picker so nothing later keeps calling this fixture's HeldPicker.
    ImagePicker::setShared(nullptr);
  }

  // A mixer that answers at once with `answer`, counting its calls.
  // It runs on a worker thread, possibly after the test has ended: what it records goes to a log
  // that it holds itself, never to the fixture.
  QVSynthesisTask::Synthesizer mixer(bool succeed, bool accept = true) {
    // Captures the log, the flags and a copy of the song path by value, so the mixer keeps nothing
    // of the fixture once the test is over.
    return [log = mixerLog_, succeed, accept, song = song_](const QVLirraHelper::Request& request,
                                                            QVLirraHelper::SuccessBlock success,
                                                            QVLirraHelper::FailBlock fail) {
      {
        // The request is recorded before any answer, so lastRequest() holds it as soon as the
        // answer count moves.
        const std::lock_guard lock(log->mutex);
        log->lastRequest = request;
      }
      // Counted only after success or fail has been called, so a test that sees the count rise
      // knows the callback has already run.
      const auto answered = [&log] {
        const std::lock_guard lock(log->mutex);
        ++log->answers;
      };
      // Returning false tells the caller the mixer refused the request without calling either
      // callback.
      if (!accept) {
        answered();
        return false;
      }
      if (succeed) {
        // Succeeding hands back the test's song path; the flow then keeps its own copy of that
        // file.
        success(song);
      } else {
        fail(LirraError{});
      }
      answered();
      return true;
    };
  }

  // The creation state lives in the flow, so the screen and the test see the same tune, singer,
  // lyrics, cover and audio.
  QVSongCreateHelper& coverState() { return flow_->state(); }

  // A cover screen on the test's song, mixing with `mixer`.
  QVCoverAddVC* open(QVSynthesisTask::Synthesizer mixer) {
    {
      // Storing the mixer under the slot's lock means a mix still running from an earlier screen
      // reads either the old or the new mixer, never a half-written one.
      const std::lock_guard lock(mixerSlot_->mutex);
      mixerSlot_->mixer = std::move(mixer);
    }
    // The screen shares the fixture's flow, so the mix it starts goes through the forwarding
    // synthesizer into `mixer`.
    screen_ = new QVCoverAddVC(flow_);
    stack_->pushScreen(screen_, false);
    return screen_;
  }

  // Opens with a succeeding mixer and waits for the play button to become enabled, which happens
  // once a mix is playable.
  QVCoverAddVC* openMixed() {
    QVCoverAddVC* screen = open(mixer(true));
    EXPECT_TRUE(waitUntil([&] { return screen->listenBtn()->isEnabled(); }));
    return screen;
  }

  // The mixer of the screen opened last; a mix runs on a worker thread,
  // possibly after the test has ended.
  struct MixerSlot {
    std::mutex mutex;
    QVSynthesisTask::Synthesizer mixer;
  };
  // Declared before flow_ so the slot exists when flow_'s initializer captures it.
  std::shared_ptr<MixerSlot> mixerSlot_ = std::make_shared<MixerSlot>();
  std::shared_ptr<QVCreationFlow> flow_ = std::make_shared<QVCreationFlow>(
      QVDownloadHelper::shared(), QVDraftHelper::shared(), QVQiniuUploadHelper::shared(),
      [slot = mixerSlot_](const QVLirraHelper::Request& request, QVLirraHelper::SuccessBlock success,
                          QVLirraHelper::FailBlock fail) {
        // The mixer is copied under the lock and called outside it, so a long mix never holds the
        // lock while open() stores the next one.
        QVSynthesisTask::Synthesizer mixer;
        {
          const std::lock_guard lock(slot->mutex);
          mixer = slot->mixer;
        }
        return mixer(request, std::move(success), std::move(fail));
      });
  platform::ui::Window window_;
  platform::ui::NavigationController* stack_ = nullptr;
  // A QPointer, so it becomes null if the navigation stack deletes the screen.
  QPointer<QVCoverAddVC> screen_;
  std::shared_ptr<HeldPicker> picker_;
  QTemporaryDir folder_;
  QString song_;
  // Read under the log's lock because the mixer writes it from a worker thread.
  QVLirraHelper::Request lastRequest() const {
    const std::lock_guard lock(mixerLog_->mutex);
    return mixerLog_->lastRequest;
  }
  int mixerAnswers() const {
    const std::lock_guard lock(mixerLog_->mutex);
    return mixerLog_->answers;
  }

  struct MixerLog {
    std::mutex mutex;
    QVLirraHelper::Request lastRequest;
    // A refusal is counted too, so waiting on this works for both outcomes.
    int answers = 0;  // calls that have answered or refused
  };
  std::shared_ptr<MixerLog> mixerLog_ = std::make_shared<MixerLog>();
};

// Checks that a whole-song request with the fixture's lyrics and no range leads to a mixed state
// holding a copy in the flow's own mix folder.
TEST_F(CoverScreenTest, TheWholeSongIsMixedIntoAFileOfTheFlowsOwn) {
  QVCoverAddVC* screen = openMixed();
  EXPECT_TRUE(lastRequest().isWhole);
  EXPECT_EQ(lastRequest().lyrics, "我们唱歌");
  EXPECT_EQ(lastRequest().rangeLength, 0);
  EXPECT_TRUE(coverState().hasMixed);
  ASSERT_TRUE(coverState().audio && coverState().audio->url);
  const QString kept = *coverState().audio->url;
  EXPECT_NE(kept, song_);
  // The kept file is a copy: after the song is rewritten as three seconds, it still has the size
  // of the one-second wave.
  EXPECT_TRUE(kept.startsWith(QVWholeSongMix::defaultFolder()));
  // Whatever overwrites the wrapper's file later, the flow's copy stays.
  ASSERT_TRUE(tunora::test::writeSineWave(song_, 3.0));
  EXPECT_EQ(QFileInfo(kept).size(), tunora::test::sineWave(1.0).size());
  EXPECT_EQ(screen->listenBtn()->currentTitle(), "试听");
  // The play button shows the same image enabled or not; playing shows the pause image.
  using State = platform::ui::Button::State;
  // The disabled image is used for the normal state too, so both compare to the same picture.
  const QImage listen = QVImages::named("song_icon_listen_disabled").toImage();
  EXPECT_EQ(screen->listenBtn()->image(State::Normal).toImage(), listen);
  EXPECT_EQ(screen->listenBtn()->image(State::Disabled).toImage(), listen);
  EXPECT_EQ(screen->listenBtn()->image(State::Selected).toImage(),
            QVImages::named("song_icon_pause_normal").toImage());
}

TEST_F(CoverScreenTest, AFailedOrRefusedMixKeepsPlayDisabled) {
  // Runs once with a mixer that fails and once with one that refuses outright; both must leave
  // play disabled, nothing mixed, no audio and no overlay.
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "failed" : "refused");
    // The answer count before this pass, so the wait below sees only this pass's mixer.
    const int answered = mixerAnswers();
    QVCoverAddVC* screen = open(mixer(false, accept));
    // What the mixer's answer hands to the main thread has run.
    ASSERT_TRUE(waitUntil([&] { return mixerAnswers() > answered; }));
    // Lets the work the mixer's answer queued to the main thread run before the screen is checked.
    ASSERT_TRUE(tunora::test::waitForMainQueue());
    EXPECT_FALSE(screen->listenBtn()->isEnabled());
    EXPECT_FALSE(coverState().hasMixed);
    EXPECT_EQ(coverState().audio, nullptr);
    EXPECT_FALSE(ProgressOverlay::isShowing());
    // Pops the screen so the next pass opens a fresh one on the same root.
    stack_->popToRootScreen(false);
  }
}

// One click plays with the screen as the player's delegate and progress updating; another pauses
// and stops the updates.
TEST_F(CoverScreenTest, PlaysAndPausesAndResetsAtTheEnd) {
  QVCoverAddVC* screen = openMixed();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  click(screen->listenBtn());
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->delegate(), screen);
  EXPECT_EQ(screen->listenBtn()->currentTitle(), "暂停");
  EXPECT_TRUE(screen->isUpdatingProgress());
  click(screen->listenBtn());
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(screen->listenBtn()->currentTitle(), "试听");
  EXPECT_FALSE(screen->isUpdatingProgress());

  // The one-second song is played to its end, after which the slider and elapsed label return to
  // zero while the duration label still shows "00:01".
  click(screen->listenBtn());
  ASSERT_TRUE(waitUntil([&] { return screen->progressSlider()->fraction() > 0; }));
  ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, std::chrono::milliseconds(5000)));
  EXPECT_EQ(screen->listenBtn()->currentTitle(), "试听");
  EXPECT_EQ(screen->progressSlider()->fraction(), 0);
  EXPECT_EQ(screen->currentPlaybackTimeLabel()->text(), "00:00");
  EXPECT_EQ(screen->durationTimeLabel()->text(), "00:01");
}

TEST_F(CoverScreenTest, DraggingSeeksToTheWholeSecond) {
  // A seventy-second wave gives room to seek past a minute.
  ASSERT_TRUE(tunora::test::writeSineWave(song_, 70.0));
  QVCoverAddVC* screen = openMixed();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  click(screen->listenBtn());
  ASSERT_TRUE(waitUntil([&] { return player->duration() > 69; }));
  // Touching the slider stops progress updates so playback doesn't move the thumb during the drag.
  screen->progressSliderTouchDown();
  EXPECT_FALSE(screen->isUpdatingProgress());
  // 65.9 seconds as a fraction of the duration shows as "01:05": the label drops the 0.9 and shows
  // the 65 whole seconds as one minute five.
  screen->progressSlider()->setFraction(65.9 / player->duration());
  EXPECT_EQ(screen->currentPlaybackTimeLabel()->text(), "01:05");
  screen->progressSliderDragEnded();
  // Updates resume after the drag ends; the player then sits between 65 and 65.9, so the seek went
  // to the whole second, not to 65.9.
  ASSERT_TRUE(waitUntil([&] { return screen->isUpdatingProgress(); }));
  EXPECT_GE(player->currentTime(), 65.0);
  EXPECT_LT(player->currentTime(), 65.9);
}

// The mixer fails here, so the test shows that a cover alone is enough to move on.
TEST_F(CoverScreenTest, ACoverIsNeededForTheNextStep) {
  QVCoverAddVC* screen = open(mixer(false));
  // Without a cover, the next step shows a status and leaves the screen on top.
  screen->nextStep();
  EXPECT_EQ(ProgressOverlay::current()->status(), "请选择封面");
  EXPECT_EQ(stack_->topScreen(), screen);

  // A picker that gives nothing changes nothing.
  click(screen->addCoverBtn());
  EXPECT_TRUE(picker_->lastRequest.allowsEditing);
  // A picker answering nothing leaves the cover empty.
  picker_->answer(std::nullopt);
  EXPECT_TRUE(coverState().coverImage.isNull());

  // Before the mix has finished, a cover is all it takes.
  click(screen->addCoverBtn());
  // The result carries two pictures, red then blue; the blue second one is the one that becomes
  // the cover and shows in the image view.
  picker_->answer(ImagePicker::Result{squarePicture(Qt::red), squarePicture(Qt::blue)});
  EXPECT_EQ(coverState().coverImage.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(screen->coverImageView()->image().toImage().pixelColor(0, 0), QColor(Qt::blue));
  // Waits for the cover to be saved with the current draft before moving on.
  ASSERT_TRUE(waitUntil([&] {
    return !QVDraftHelper::shared().imageForDraft(*QVDraftHelper::shared().currentDraft()).isNull();
  }));
  screen->nextStep();
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() != screen; }));
  EXPECT_EQ(qobject_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("route"),
            Routes::kSongSubmit);
}

TEST_F(CoverScreenTest, ADraftsCoverShowsAtOnce) {
  // A cover set before the screen opens, as a draft would have, shows at once and lets the next
  // step go ahead with no status shown.
  coverState().coverImage = squarePicture(Qt::green);
  QVCoverAddVC* screen = open(mixer(false));
  EXPECT_EQ(screen->coverImageView()->image().toImage().pixelColor(0, 0), QColor(Qt::green));
  screen->nextStep();
  EXPECT_FALSE(ProgressOverlay::isShowing());
  EXPECT_TRUE(waitUntil([&] { return stack_->topScreen() != screen; }));
}

TEST_F(CoverScreenTest, ThePreviewRestsWhileThePickerIsUp) {
  QVCoverAddVC* screen = openMixed();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  click(screen->listenBtn());
  ASSERT_TRUE(player->isPlaying());
  // Opening the picker pauses the preview; answering it resumes playback and the button's title
  // returns to the playing one.
  click(screen->addCoverBtn());
  EXPECT_FALSE(player->isPlaying());
  picker_->answer(ImagePicker::Result{squarePicture(Qt::red), squarePicture(Qt::red)});
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(screen->listenBtn()->currentTitle(), "暂停");
}

TEST_F(CoverScreenTest, ACoveredPreviewRestsAndResumesOnlyIfItWasPlaying) {
  // Long enough to be still under way whatever the machine's load.
  ASSERT_TRUE(tunora::test::writeSineWave(song_, 20.0));
  QVCoverAddVC* screen = openMixed();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // The first pass clicks once to play; the second clicks again to pause, so the screen is covered
  // once while playing and once while paused.
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    click(screen->listenBtn());  // plays, then pauses
    ASSERT_EQ(player->isPlaying(), playing);
    auto* cover = new tunora::test::RoutedScreen;
    stack_->pushScreen(cover, false);
    // Once another screen covers the cover screen, the preview has stopped either way.
    ASSERT_TRUE(tunora::test::waitUntilAppeared(*cover));
    EXPECT_FALSE(player->isPlaying()) << "covered";
    stack_->popScreen(false);
    ASSERT_TRUE(tunora::test::waitUntilAppeared(*screen));
    // Shown again, playback resumes only in the pass where it was playing before.
    EXPECT_EQ(player->isPlaying(), playing) << "shown again";
    EXPECT_EQ(screen->listenBtn()->currentTitle(), playing ? "暂停" : "试听");
  }
}

// Empty when the file cannot be opened, so a missing file never equals a real wave.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mix's plain PCM preview plays at once; the M4A to publish becomes the
// creation state's audio only once encoded.
TEST_F(CoverScreenTest, ThePreviewPlaysWhileTheMixIsEncoded) {
  // A half-second wave stands as the preview, so its bytes tell it apart from the one-second song
  // published after encoding.
  const QString previewSource = folder_.filePath("preview.wav");
  ASSERT_TRUE(tunora::test::writeSineWave(previewSource, 0.5));
  auto encoding = std::make_shared<tunora::test::Gate>();
  // The mixer passes this held gate after handing over the preview; the test expects the mix still
  // under way until the gate is released.
  encoding->hold();
  QVCoverAddVC* screen = open([encoding, song = song_, previewSource](const QVLirraHelper::Request& request,
                                                                      QVLirraHelper::SuccessBlock success,
                                                                      QVLirraHelper::FailBlock) {
    // The mixer refuses unless the request asks for a preview and the preview file can be copied
    // to the requested path.
    if (!request.previewBlock || !QFile::copy(previewSource, request.previewPath)) return false;
    request.previewBlock(request.previewPath);
    encoding->pass();
    success(song);
    return true;
  });
  ASSERT_TRUE(waitUntil([&] { return screen->listenBtn()->isEnabled(); }));
  // Play is enabled by the preview alone, while the mix is still running and nothing has been
  // marked mixed.
  EXPECT_TRUE(flow_->mix().isMixing());
  EXPECT_FALSE(coverState().hasMixed);
  screen->listenBtnPressed();
  // What the player holds after pressing play is the preview, with the half-second wave's bytes.
  const auto playing = QVAudioPlayer::sharedPlayer()->audio();
  ASSERT_TRUE(playing && playing->url);
  EXPECT_EQ(fileBytes(*playing->url), tunora::test::sineWave(0.5));

  // Releasing the gate lets the mixer report success with the one-second song, which becomes the
  // state's audio.
  encoding->release();
  ASSERT_TRUE(waitUntil([&] { return coverState().hasMixed; }));
  EXPECT_FALSE(flow_->mix().isMixing());
  ASSERT_TRUE(coverState().audio && coverState().audio->url);
  EXPECT_EQ(fileBytes(*coverState().audio->url), tunora::test::sineWave(1.0));
  // The finished mix doesn't replace the audio already playing.
  EXPECT_EQ(QVAudioPlayer::sharedPlayer()->audio(), playing) << "what plays is not cut off";
}

// The real engine and mix with the espeak-ng test voice.
TEST_F(CoverScreenTest, TheEngineMixesTheWholeSong) {
  // Fixtures for the real engine come from a folder fixed at build time.
  const QString fixtures = QStringLiteral(TUNORA_SYNTHESIS_FIXTURES);
  for (const auto& [from, to] :
       {std::pair{"backing.mp3", coverState().bgmPath()}, std::pair{"line.txt", coverState().notesPath()},
        std::pair{"inf.n", coverState().infPath()}, std::pair{"voice.n", coverState().voicePath()}}) {
    // The state's paths must exist; writeFile then remove leaves the path free because QFile::copy
    // will not overwrite an existing file.
    ASSERT_TRUE(to && tunora::test::writeFile(*to));
    QFile::remove(*to);
    ASSERT_TRUE(QFile::copy(fixtures + "/" + from, *to)) << from;
  }
  // A longer lyric line for the real mix.
  coverState().setEditLyrics(linesOf(QStringLiteral("我们一起唱歌啊")));
  QVCoverAddVC* screen = open([](const QVLirraHelper::Request& request, QVLirraHelper::SuccessBlock success,
                                 QVLirraHelper::FailBlock fail) {
    return QVLirraHelper::shared().mixSongWithBGMPath(request, std::move(success), std::move(fail));
  });
  // First the plain PCM preview, playable at once, then the M4A to publish.
  ASSERT_TRUE(waitUntil([&] { return screen->listenBtn()->isEnabled(); }, std::chrono::milliseconds(30000)));
  ASSERT_TRUE(waitUntil([&] { return coverState().hasMixed; }, std::chrono::milliseconds(30000)));
  EXPECT_FALSE(flow_->mix().isMixing());
  screen->listenBtnPressed();
  const auto playing = QVAudioPlayer::sharedPlayer()->audio();
  ASSERT_TRUE(playing && playing->url);
  for (const auto& [path, codec] :
       {std::pair{*playing->url, "pcm_s16le"}, std::pair{*coverState().audio->url, "aac"}}) {
    SCOPED_TRACE(path.toStdString());
    const auto info = synthesis::probeAudioFile(path.toStdString());
    ASSERT_TRUE(std::holds_alternative<synthesis::AudioFileInfo>(info));
    EXPECT_EQ(std::get<synthesis::AudioFileInfo>(info).codec, codec);
    // As long as the backing track.
    EXPECT_NEAR(std::get<synthesis::AudioFileInfo>(info).duration, 12.0, 0.1);
  }
}

}  // namespace
