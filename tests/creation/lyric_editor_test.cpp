/*
 * Tests the lyric editor screen inside a real window. Each case fills the song state held by a
 * creation flow, pushes a QVLyricEditVC onto a portrait navigation stack and drives it with typed
 * keys, clicks and direct calls. It then checks the lines and the progress header, the overlay
 * text, tracked analytics records and the drafts kept by the shared draft helper. Most cases give
 * the editor a fake synthesizer that counts calls and answers as told. The last case passes an
 * empty synthesizer and copies in fixture files instead. SetUp writes the song's files and a short
 * sine wave, and TearDown resets the shared player, overlay and reachability override.
 */
#include "CreationFixtures.h"
#include "LoopbackFileServer.h"
#include "MainQueue.h"
#include "QtPrinters.h"
#include "RoutingTestScreens.h"
#include "TrackedRecords.h"
#include "UiTestHelpers.h"
#include "WaveFixture.h"
#include "creation/QVCreationFlow.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDraftHelper.h"
#include "platform/ApplicationTermination.h"
#include "platform/FilePlaces.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/Routes.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using platform::ui::AlertController;
using platform::ui::ProgressOverlay;
using tunora::test::typeEach;
using tunora::test::waitUntil;
using Lines = std::vector<std::shared_ptr<QVLyricModel>>;

// The helper is process-wide, so drafts stored in one test outlive it; SetUp gives every test a
// fresh tune and singer so earlier drafts never match storedDraft.
QVDraftHelper& drafts() { return QVDraftHelper::shared(); }

// Every nextStep call records this event; tests count the records before the call and then wait
// for one more, so they read only the record that call made.
const QString kNextEvent = QStringLiteral("create.flow_write.lyric_next");

// Builds one line whose length is the words' character count and whose times span one second from
// its position. For example, line("三四五", {}, 2) gives startPosition 2, length 3, startTime 2 and
// endTime 3. A nullopt draft means nothing typed yet.
std::shared_ptr<QVLyricModel> line(const QString& words, std::optional<QString> draft = std::nullopt,
                                   quint64 position = 0) {
  auto lyric = std::make_shared<QVLyricModel>();
  lyric->lyric = words;
  lyric->draft = std::move(draft);
  lyric->startPosition = position;
  lyric->length = static_cast<quint64>(words.size());
  lyric->startTime = double(position);
  lyric->endTime = double(position) + 1;
  return lyric;
}

// Maps a missing draft to an empty string, so untyped and emptied lines compare alike: {"我们",
// nullopt} gives {"我们", ""}.
QStringList drafted(const Lines& lines) {
  QStringList words;
  for (const auto& lyric : lines) words << lyric->draft.value_or("");
  return words;
}

// Synthesizers standing in for the engine where a test is about the
// editor's own bookkeeping; the end-to-end case below uses the real one.
struct FakeSynthesizer {
  // Sing hands the sound file to success and Fail calls the fail block. Refuse returns false
  // without calling either, and Never returns true but calls neither, leaving the request pending
  // until the editor's timeout.
  enum class Answer { Sing, Fail, Refuse, Never };
  // Both are shared pointers to atomics, so every closure made by synthesizer() reads and counts
  // through the same objects; tests can change the answer or reset the count after the editor
  // already holds its copy.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<Answer>> answer = std::make_shared<std::atomic<Answer>>(Answer::Sing);
  // Copied into the closure when synthesizer() runs, so it must be set before open(); SetUp does
  // that.
  QString sound;

  // Each call is counted before the answer is chosen, so refused and never-answered requests show
  // up in calls as well.
  QVSynthesisTask::Synthesizer synthesizer() const {
    return [calls = calls, answer = answer, sound = sound](const QVLirraHelper::Request&,
                                                           QVLirraHelper::SuccessBlock success,
                                                           QVLirraHelper::FailBlock fail) {
      ++*calls;
      switch (answer->load()) {
        case Answer::Sing:
          success(sound);
          return true;
        case Answer::Fail:
          fail(LirraError{});
          return true;
        case Answer::Refuse:
          return false;
        case Answer::Never:
          return true;
      }
      // Reached only for a value outside the four enumerators; it keeps every path returning a
      // value.
      return true;
    };
  }
};

class LyricEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& router = ScreenRouter::shared();
    router.registerRoute<tunora::test::RoutedScreen>(Routes::kCoverAdd, "QVCoverAddVC");
    router.registerRoute<tunora::test::RoutedScreen>("/create.flow/singer.select/", "QVSingerSelectVC");

    // The counter outlives each fixture, so tune1, tune2 and so on are distinct; the singer reuses
    // the same number.
    static int tunes = 0;
    tune_ = tunora::test::tuneFixture(QStringLiteral("tune%1").arg(++tunes));
    // This text gives three lines whose words are "一二", "三四五" and "一二", so the first and third are
    // twins; several tests rely on that pattern.
    tune_->lrc = QStringLiteral("[0 1 0 2]一二\n[1 2 2 3]三四五\n[2 3 5 2]一二");
    singer_ = tunora::test::singerFixture(QStringLiteral("singer%1").arg(tunes));
    state().setTune(tune_);
    state().setSinger(singer_);
    // Writes a file at each of the four song paths so that the downloads count as present;
    // NextStepWaitsForTheDownloads removes one again to make them count as incomplete.
    for (const auto& path :
         {state().bgmPath(), state().notesPath(), state().infPath(), state().voicePath()}) {
      ASSERT_TRUE(path && tunora::test::writeFile(*path));
    }
    ASSERT_TRUE(sounds_.isValid());
    // The fake hands this path to success, so every successful preview plays this file.
    fake_.sound = sounds_.filePath("line.wav");
    ASSERT_TRUE(tunora::test::writeSineWave(fake_.sound, 0.4));

    // Tests compare topScreen with root_ to tell that the editor has been popped.
    root_ = new QVBaseVC();
    stack_ = new QVPortraitNavigationController(root_);
    window_.setRootScreen(stack_);
    window_.makeKeyAndVisible();
    // The window must be active for focus changes and typed keys to reach the line fields.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // The song the editors of a case work on.
  QVSongCreateHelper& state() { return flow_->state(); }

  // The reachability override, the shared player and the overlay outlive the fixture, so each one
  // is reset here to keep a test from leaking into the next.
  void TearDown() override {
    platform::Reachability::shared().clearOverride();
    QVAudioPlayer::sharedPlayer()->stop();
    ProgressOverlay::dismiss();
  }

  // Pushes a new editor and waits until its lines are there (or it failed).
  QVLyricEditVC* open(std::chrono::milliseconds previewTimeout = QVSynthesisTask::kDefaultTimeout) {
    // Uses the fixture's fake, so changes to fake_.answer and fake_.calls still reach this editor.
    return open(fake_.synthesizer(), previewTimeout);
  }
  // The flow is attached before the push. The wait ends when lines appear, when the editor is
  // destroyed (editor_ is a QPointer and goes null), or when an overlay shows, which is how a
  // failed load ends. The returned pointer may therefore be null.
  QVLyricEditVC* open(QVSynthesisTask::Synthesizer synthesizer,
                      std::chrono::milliseconds previewTimeout = QVSynthesisTask::kDefaultTimeout) {
    editor_ = new QVLyricEditVC(std::move(synthesizer), previewTimeout);
    editor_->setCreationFlow(flow_);
    stack_->pushScreen(editor_, false);
    EXPECT_TRUE(waitUntil(
        [&] { return !editor_ || !editor_->lyricEditViews().empty() || ProgressOverlay::isShowing(); }));
    return editor_;
  }

  // Uses at(), so an index past the shown lines throws rather than reading past the end.
  QLineEdit* field(std::size_t index) const { return editor_->lyricEditViews().at(index)->editTextField(); }
  platform::ui::Button* listen(std::size_t index) const {
    return editor_->lyricEditViews().at(index)->listenBtn();
  }

  // Matches stored drafts with isEqual against a pair made of this test's tune and a copy of the
  // given singer; it returns null when none matches.
  std::shared_ptr<QVDraftModel> storedDraft(const QVSingerModel& singer) {
    QVDraftModel pair;
    pair.tune = tune_;
    pair.singer = std::make_shared<QVSingerModel>(singer);
    for (const auto& draft : drafts().drafts()) {
      if (draft->isEqual(pair)) return draft;
    }
    return nullptr;
  }

  // Saves the lines under the fixture's tune and singer through the helper's current draft, then
  // clears the current draft so the editor opened next must find the draft among the stored ones.
  void storeDraft(const Lines& lines) {
    drafts().currentDraft();
    drafts().setTune(*tune_);
    drafts().setSinger(*singer_);
    drafts().saveEditLyrics(lines);
    drafts().clearCurrentDraft();
  }

  // Returns an empty string when no overlay shows, so a comparison with expected text fails
  // instead of dereferencing null.
  QString overlayText() const {
    return ProgressOverlay::isShowing() ? ProgressOverlay::current()->status() : QString();
  }

  // The alert presented over `screen`, or null.
  [[nodiscard]] AlertController* alertOver(platform::ui::ScreenController* screen) {
    AlertController* alert = nullptr;
    // The lambda assigns on each poll, so alert holds the last cast result; a timeout returns null
    // rather than a screen of another type.
    const bool shown = waitUntil(
        [&] { return (alert = qobject_cast<AlertController*>(screen->presentedScreen())) != nullptr; });
    return shown ? alert : nullptr;
  }

  // Clicks the first button whose text matches. A missing action is a non-fatal failure, so the
  // test goes on and its later assertions report what followed.
  void choose(AlertController* alert, const QString& action) {
    for (auto* button : alert->view()->findChildren<QPushButton*>()) {
      if (button->text() == action) {
        tunora::test::click(button);
        return;
      }
    }
    ADD_FAILURE() << "no action " << action.toStdString();
  }

  platform::ui::Window window_;
  QVBaseVC* root_ = nullptr;
  platform::ui::NavigationController* stack_ = nullptr;
  // Goes null once the editor is deleted; waiting on isNull() is how tests see that the editor has
  // really left.
  QPointer<QVLyricEditVC> editor_;
  std::shared_ptr<QVTuneModel> tune_;
  std::shared_ptr<QVSingerModel> singer_;
  // Made once per fixture; state() and every editor of a case share this flow and its song.
  std::shared_ptr<QVCreationFlow> flow_ = QVCreationFlow::make();
  FakeSynthesizer fake_;
  // The temporary directory and the wave inside it are removed when the fixture is destroyed.
  QTemporaryDir sounds_;
};

TEST_F(LyricEditorTest, LinesComeFromTheFirstSourceThatHasThem) {
  struct Case {
    const char* source;
    bool inState, inDraft, lyricText;
    QStringList words;  // the tune's words of the lines shown; empty when none could be found
  };
  // Listed in priority order, and each case removes one more source than the one before it.
  const std::vector<Case> cases = {
      {"the flow's edited lines first", true, true, true, {"状态"}},
      {"then the stored draft", false, true, true, {"草稿"}},
      {"then the tune's lyric text", false, false, true, {"一二", "三四五", "一二"}},
      {"else nothing", false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Sets the flow's lines on every pass, including to empty, so a case never sees lines left
    // over from the previous one.
    state().setEditLyrics(c.inState ? Lines{line("状态")} : Lines{});
    if (c.inDraft) storeDraft({line("草稿")});
    // Only the last case drops the lyric text, because nothing restores it afterwards.
    if (!c.lyricText) state().lyric.reset();
    QVLyricEditVC* editor = open();
    // With no source at all, the editor shows its failure overlay and pops itself back to root.
    if (c.words.isEmpty()) {
      EXPECT_EQ(overlayText(), "歌词获取失败");
      ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
      EXPECT_EQ(stack_->topScreen(), root_);
      continue;
    }
    QStringList shown;
    for (auto* view : editor->lyricEditViews()) shown << view->lyricLabel()->text();
    EXPECT_EQ(shown, c.words);
    EXPECT_TRUE(editor->lyricEditProgressView()->isVisible());
    // Pops and waits for deletion so that the next case's editor is the only one alive; a draft
    // stored for this case is removed below for the same reason.
    stack_->popToRootScreen(false);
    ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
    if (c.inDraft) {
      drafts().setTune(*tune_);
      drafts().setSinger(*singer_);
      drafts().removeCurrentDraft();
    }
  }
}

TEST_F(LyricEditorTest, AStoredDraftComesBackCountedWithoutANewDraft) {
  // The third draft is two characters, like its words, while "唱" is one against three. That makes
  // two of the three lines complete, which is the 2/3 the header shows.
  storeDraft({line("一二", "我们"), line("三四五", "唱"), line("六七", "歌声", 5)});
  const std::size_t before = drafts().draftCount();
  QVLyricEditVC* editor = open();
  EXPECT_EQ(drafted(editor->lyrics()), QStringList({"我们", "唱", "歌声"}));
  EXPECT_EQ(editor->completeEditCount(), 2u);
  EXPECT_EQ(editor->lyricEditProgressView()->progressLabel()->text(), "已完成 2/3");
  EXPECT_EQ(editor->lyricEditProgressView()->titleLabel()->text(), "歌手/小薇  切换");
  // Saving a draft that was loaded from storage must update it in place, so the count stays the
  // same.
  editor->saveDraft();
  EXPECT_EQ(drafts().draftCount(), before);
}

TEST_F(LyricEditorTest, CompletingALineFillsItsEmptyTwinsAndMovesOn) {
  // Lines 0 and 2 share their words; line 3 too, but it has words of its own.
  state().setEditLyrics(
      {line("一二", {}, 0), line("三四五", {}, 2), line("一二", {}, 5), line("一二", "你", 7)});
  QVLyricEditVC* editor = open();
  const Lines& lines = editor->lyrics();
  EXPECT_TRUE(lines[0]->isDuplicate && lines[2]->isDuplicate && lines[3]->isDuplicate);
  EXPECT_FALSE(lines[1]->isDuplicate);

  field(0)->setFocus();
  typeEach(field(0), "我们");
  EXPECT_EQ(drafted(lines), QStringList({"我们", "", "我们", "你"}));
  EXPECT_EQ(field(2)->text(), "我们");
  EXPECT_EQ(editor->completeEditCount(), 2u);
  EXPECT_EQ(editor->lyricEditProgressView()->progressLabel()->text(), "已完成 2/4");
  // The focus goes to the first incomplete line below.
  EXPECT_TRUE(waitUntil([&] { return field(1)->hasFocus(); }));

  QTest::keyClick(field(0), Qt::Key_Backspace);
  EXPECT_EQ(editor->completeEditCount(), 1u);
  // In the last incomplete line, completing it puts the keyboard away.
  field(3)->setFocus();
  typeEach(field(3), "们");
  EXPECT_EQ(editor->completeEditCount(), 2u);
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() != field(3); }));
}

TEST_F(LyricEditorTest, WhileBuildingAStoredTwinFillsOnlyTheEmptyTwinsAbove) {
  state().setEditLyrics({line("一二", {}, 0), line("一二", "我们", 2), line("一二", {}, 5)});
  QVLyricEditVC* editor = open();
  EXPECT_EQ(drafted(editor->lyrics()), QStringList({"我们", "我们", ""}));
  EXPECT_EQ(editor->completeEditCount(), 2u);
}

TEST_F(LyricEditorTest, FourTapsOnTheHeaderFillEmptyLinesAndSaveTheDraft) {
  state().setEditLyrics({line("一二", "ab"), line("三四五", {}, 2), line("A二", {}, 5)});
  QVLyricEditVC* editor = open();
  auto* header = editor->lyricEditProgressView();
  // Three taps change nothing; the fourth tap below is the one that acts.
  for (int tap = 0; tap < 3; ++tap)
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(200, 22));
  EXPECT_EQ(drafted(editor->lyrics()), QStringList({"ab", "", ""}));
  QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(200, 22));
  // Empty lines take their own tune words, and the line that was already typed keeps "ab".
  EXPECT_EQ(drafted(editor->lyrics()), QStringList({"ab", "三四五", "A二"}));
  EXPECT_EQ(editor->completeEditCount(), 1u);
  // The fourth tap also stores the draft without any saveDraft call.
  const auto draft = storedDraft(*singer_);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(drafted(draft->editLyrics), QStringList({"ab", "三四五", "A二"}));
}

TEST_F(LyricEditorTest, NextStepChecksEachLineInOrder) {
  struct Case {
    const char* what;
    Lines lines;
    QString error;   // empty: passes
    QString reason;  // the analytics record's "fail.reason"
  };
  // Each case fails at a different check, and its expected error belongs to the first failing line
  // in order. In the first case the empty second line is reported before the Latin third line.
  const std::vector<Case> cases = {
      {"an empty line before a wrong one",
       {line("一二", "我们"), line("三四", ""), line("五六", "ab")},
       "您还未填完词",
       "还未填完词"},
      {"two Latin letters", {line("一二", "我们"), line("三四", "ab")}, "歌词只能是中文", "歌词中有英文"},
      {"one character short",
       {line("一二三", "我们"), line("四五", "ab")},
       "歌词长度不一致",
       "歌词长度不一致"},
      {"all good", {line("一二", "我们"), line("三四五", "唱歌吧")}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Dismisses the previous case's overlay so that overlayText reflects this case only.
    ProgressOverlay::dismiss();
    state().setEditLyrics(c.lines);
    QVLyricEditVC* editor = open();
    // Typed after opening: only a step that passes hands the lines on.
    editor->lyrics().front()->draft = QStringLiteral("你们");
    // Counted before nextStep so that waitForTrackedAfter returns the record this call makes.
    const std::size_t seen = tunora::test::trackedRecords(kNextEvent).size();
    editor->nextStep();
    const QJsonObject event = tunora::test::waitForTrackedAfter(kNextEvent, seen);
    EXPECT_EQ(event.value("result").toString(), c.error.isEmpty() ? "success" : "fail");
    EXPECT_EQ(event.value("fail.reason").toString(), c.reason);
    if (!c.error.isEmpty()) {
      EXPECT_EQ(overlayText(), c.error);
      EXPECT_EQ(stack_->topScreen(), editor);
      // A failing step leaves the state with the lines from before the edit above, so it still
      // starts with "我们".
      EXPECT_TRUE(state().editLyric().startsWith("我们"));
    } else {
      EXPECT_FALSE(ProgressOverlay::isShowing());
      // A passing step hands the edited lines to the state: "你们" followed by "唱歌吧".
      EXPECT_EQ(state().editLyric(), "你们唱歌吧");
      EXPECT_EQ(drafted(state().editLyrics()), drafted(editor->lyrics()));
      // The lines handed on are the song's own: typing on changes them no more.
      editor->lyrics().back()->draft = QStringLiteral("唱首歌");
      // The state holds lines apart from the editor's, so the later edit does not reach it.
      EXPECT_EQ(state().editLyric(), "你们唱歌吧");
      ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() != editor; }));
      EXPECT_EQ(qobject_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("route"),
                Routes::kCoverAdd);
      // Covered by the cover screen, the editor keeps nothing going.
      ASSERT_TRUE(waitUntil([&] { return editor->appearance() == QVLyricEditVC::Appearance::Disappeared; }));
      // Once the cover screen covers it, the editor has stopped autosaving.
      EXPECT_FALSE(editor->isAutosaving());
    }
    stack_->popToRootScreen(false);
    ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
  }
}

TEST_F(LyricEditorTest, NextStepWaitsForTheDownloads) {
  state().setEditLyrics({line("一二", "我们")});
  // Removing the voice file makes the downloads count as unfinished.
  QFile::remove(*state().voicePath());
  QVLyricEditVC* editor = open();
  const std::size_t seen = tunora::test::trackedRecords(kNextEvent).size();
  editor->nextStep();
  EXPECT_EQ(tunora::test::waitForTrackedAfter(kNextEvent, seen).value("fail.reason").toString(),
            "音源库未下载完");
  EXPECT_EQ(overlayText(), "歌手语音库下载中，请稍后…");
  EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Progress);
  EXPECT_TRUE(state().hasShowDownloadPregress);
  EXPECT_EQ(stack_->topScreen(), editor);
  tunora::test::click(listen(0));
  EXPECT_EQ(overlayText(), "歌手语音库下载中，请稍后再试听…");
  // Neither press reached the synthesizer while the downloads were unfinished.
  EXPECT_EQ(*fake_.calls, 0);
  // The overlay goes away by itself within four seconds.
  EXPECT_TRUE(waitUntil([] { return !ProgressOverlay::isShowing(); }, std::chrono::milliseconds(4000)));
}

TEST_F(LyricEditorTest, FilesChosenOfflineAreFetchedOnceTheEditorNeedsThem) {
  tunora::test::LoopbackFileServer host;
  auto tune = tunora::test::tuneFixture(QStringLiteral("offline-tune"));
  tune->setBgm(
      tunora::test::fileModel("offline-bgm", "bgm.mp3", host.serve("/bgm.mp3", "ID3", "audio/mpeg")));
  tune->notes =
      tunora::test::fileModel("offline-notes", "notes.n", host.serve("/notes.n", "1 60 0.5", "text/plain"));
  // While unreachable, opening the editor must not fetch the two served files.
  platform::Reachability::shared().setOverride(platform::Reachability::Status::NotReachable);
  state().setTune(tune);
  state().setEditLyrics({line("一二", "我们")});
  QVLyricEditVC* editor = open();
  ASSERT_EQ(host.requestCount(), 0);

  platform::Reachability::shared().setOverride(platform::Reachability::Status::ViaWiFi);
  editor->nextStep();
  EXPECT_EQ(overlayText(), "歌手语音库下载中，请稍后…");
  // The first nextStep starts the downloads and shows the overlay; the test then waits until the
  // tune counts as available.
  ASSERT_TRUE(waitUntil([&] { return state().isTuneAvailable(); }, std::chrono::milliseconds(10000)));
  editor->nextStep();
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() != editor; }));
  EXPECT_EQ(qobject_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("route"),
            Routes::kCoverAdd);
  // One request each for bgm.mp3 and notes.n, with no repeats.
  EXPECT_EQ(host.requestCount(), 2);
}

TEST_F(LyricEditorTest, ListenPlaysALineAndTogglesBetweenLines) {
  state().setEditLyrics({line("一二", "我们"), line("三四五", "唱歌吧", 2)});
  QVLyricEditVC* editor = open();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();

  tunora::test::click(listen(0));
  ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
  EXPECT_EQ(player->delegate(), editor);
  // Holds the index of the line last started, so the next press can tell the same line from
  // another.
  EXPECT_EQ(editor->previousPlayingIndex(), 0u);
  EXPECT_TRUE(listen(0)->isSelected());
  EXPECT_TRUE(listen(0)->isEnabled());
  EXPECT_FALSE(editor->isCreating());
  const QString first = *player->audio()->url;

  // Another line: the first stops and the second plays from a file of its own.
  tunora::test::click(listen(1));
  EXPECT_FALSE(listen(0)->isSelected());
  ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
  EXPECT_EQ(editor->previousPlayingIndex(), 1u);
  EXPECT_NE(*player->audio()->url, first);
  // One synthesis per line; each line plays its own file.
  EXPECT_EQ(*fake_.calls, 2);

  // The same line again: stopped, nothing sung.
  tunora::test::click(listen(1));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(listen(1)->isSelected());
  // Pressing the playing line again stops it without a new synthesis, so the count stays 2.
  EXPECT_EQ(editor->previousPlayingIndex(), QVLyricEditVC::kNoLine);
  EXPECT_EQ(*fake_.calls, 2);

  // Played to the end: the mark goes.
  tunora::test::click(listen(0));
  // The sine wave is short, so playback ends well within five seconds and clears the mark by
  // itself.
  ASSERT_TRUE(waitUntil([&] { return editor->previousPlayingIndex() == QVLyricEditVC::kNoLine; },
                        std::chrono::milliseconds(5000)));
  EXPECT_FALSE(listen(0)->isSelected());
  EXPECT_TRUE(listen(0)->isEnabled());
}

TEST_F(LyricEditorTest, AfterAFailedOrLostPreviewTheFirstPressOnlyClearsTheMark) {
  struct Case {
    const char* what;
    FakeSynthesizer::Answer answer;
  };
  // Each answer ends the preview in a different way: a failure, a refusal, or the 200 ms timeout
  // passed to open().
  for (const Case& c : std::vector<Case>{{"failed", FakeSynthesizer::Answer::Fail},
                                         {"refused", FakeSynthesizer::Answer::Refuse},
                                         {"never answered", FakeSynthesizer::Answer::Never}}) {
    SCOPED_TRACE(c.what);
    state().setEditLyrics({line("一二", "我们")});
    *fake_.answer = c.answer;
    *fake_.calls = 0;
    QVLyricEditVC* editor = open(std::chrono::milliseconds(200));
    tunora::test::click(listen(0));
    EXPECT_TRUE(editor->isCreating());
    EXPECT_FALSE(listen(0)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !editor->isCreating(); }));
    EXPECT_TRUE(listen(0)->isEnabled());
    EXPECT_FALSE(listen(0)->isSelected());
    EXPECT_EQ(editor->previousPlayingIndex(), 0u);

    *fake_.answer = FakeSynthesizer::Answer::Sing;
    tunora::test::click(listen(0));
    EXPECT_EQ(editor->previousPlayingIndex(), QVLyricEditVC::kNoLine);
    tunora::test::click(listen(0));
    ASSERT_TRUE(waitUntil([] { return QVAudioPlayer::sharedPlayer()->isPlaying(); }));
    // One call from the failed attempt and one from the preview that sang.
    EXPECT_EQ(*fake_.calls, 2);
    stack_->popToRootScreen(false);
    ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
  }
}

TEST_F(LyricEditorTest, LeavingWhileALineIsSungFreesThePreview) {
  state().setEditLyrics({line("一二", "我们")});
  *fake_.answer = FakeSynthesizer::Answer::Never;
  QVLyricEditVC* editor = open();
  tunora::test::click(listen(0));
  ASSERT_TRUE(editor->isCreating());
  // changeSinger pushes the singer picker over the editor while the preview is still waiting for
  // an answer.
  editor->changeSinger();
  ASSERT_TRUE(waitUntil([&] { return editor->appearance() == QVLyricEditVC::Appearance::Disappeared; }));
  // Disappearing ends the pending preview and enables the button again.
  EXPECT_FALSE(editor->isCreating());
  EXPECT_TRUE(listen(0)->isEnabled());
}

TEST_F(LyricEditorTest, ListenRefusesWordsThatAreNotChinese) {
  state().setEditLyrics({line("一二", "ab")});
  QVLyricEditVC* editor = open();
  tunora::test::click(listen(0));
  EXPECT_EQ(overlayText(), "歌词只能是中文");
  EXPECT_FALSE(editor->isCreating());
  // The button stays selected but disabled, and the synthesizer is never called.
  EXPECT_TRUE(listen(0)->isSelected());
  EXPECT_FALSE(listen(0)->isEnabled());
  EXPECT_EQ(*fake_.calls, 0);
}

TEST_F(LyricEditorTest, AutosaveKeepsLinesOnlyOnceOneIsComplete) {
  state().setEditLyrics({line("一二"), line("三四五", {}, 2)});
  QVLyricEditVC* editor = open();
  EXPECT_TRUE(editor->isAutosaving());
  // One character against two-character words completes no line, so the saveDraft below stores
  // nothing.
  typeEach(field(0), "我");
  editor->saveDraft();
  EXPECT_EQ(storedDraft(*singer_), nullptr);
  // Now the line is "我们", which completes it, so the saveDraft below stores both lines, with the
  // second one empty.
  typeEach(field(0), "们");
  editor->saveDraft();
  const auto draft = storedDraft(*singer_);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(drafted(draft->editLyrics), QStringList({"我们", ""}));
}

// Closing the window hides the editor before the program ends; the lines
// typed since the last autosave are kept all the same.
TEST_F(LyricEditorTest, TheProgramEndingKeepsTheLinesTypedSinceTheLastSave) {
  state().setEditLyrics({line("一二"), line("三四五")});
  open();
  typeEach(field(0), "我们");
  typeEach(field(1), "在");
  // Hiding the window stores nothing, as the following assertion checks.
  window_.hide();
  ASSERT_EQ(storedDraft(*singer_), nullptr);
  // The termination notification alone is what stores the lines typed so far.
  platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillTerminateNotification);
  const auto draft = storedDraft(*singer_);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(drafted(draft->editLyrics), QStringList({"我们", "在"}));
}

TEST_F(LyricEditorTest, TheProgramEndingAfterTheDraftWasDroppedKeepsNothing) {
  state().setEditLyrics({line("一二"), line("三四五")});
  QVLyricEditVC* editor = open();
  typeEach(field(0), "我们");
  editor->navigationBack();
  AlertController* question = alertOver(editor);
  ASSERT_NE(question, nullptr);
  // The alert's discard button throws the draft away, so the termination notification below finds
  // nothing to store.
  choose(question, QStringLiteral("取消"));
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == root_; }));
  platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillTerminateNotification);
  EXPECT_EQ(storedDraft(*singer_), nullptr);
}

// The pickers push the editor and only then hand their choice to the
// song; the draft still belongs to the pair chosen.
TEST_F(LyricEditorTest, AChoiceHandedOverRightAfterThePushIsWhatTheDraftKeeps) {
  struct Case {
    const char* picker;
    bool singerAfterPush;  // else the tune comes after the push
  };
  for (const Case& c : {Case{"singer picker", true}, Case{"tune picker", false}}) {
    SCOPED_TRACE(c.picker);
    // Starts each pass from an empty state so that only one half of the pair is known when the
    // editor is pushed.
    state().clear();
    if (c.singerAfterPush) {
      state().setTune(tune_);
    } else {
      state().setSinger(singer_);
    }
    editor_ = new QVLyricEditVC(fake_.synthesizer());
    editor_->setCreationFlow(flow_);
    // The push is animated, and the missing choice arrives while it runs.
    stack_->pushScreen(editor_, true);
    if (c.singerAfterPush) {
      state().setSinger(singer_);
    } else {
      state().setTune(tune_);
    }
    ASSERT_TRUE(waitUntil([&] { return editor_ && editor_->lyricEditViews().size() == 3; }));
    typeEach(field(0), "我们");
    editor_->saveDraft();
    const auto draft = storedDraft(*singer_);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(drafted(draft->editLyrics), QStringList({"我们", "", "我们"})) << "its twin line too";

    // Back, keeping the draft: it is still the one listed.
    ASSERT_TRUE(waitUntil([&] { return !stack_->isTransitioning(); }));
    editor_->navigationBack();
    AlertController* alert = alertOver(editor_);
    ASSERT_NE(alert, nullptr);
    choose(alert, "保存");
    ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
    ASSERT_NE(storedDraft(*singer_), nullptr);
    // The kept draft heads the list.
    EXPECT_EQ(drafts().drafts().front(), storedDraft(*singer_));
    // Removes the draft so the second pass starts without it.
    drafts().setTune(*tune_);
    drafts().setSinger(*singer_);
    drafts().removeCurrentDraft();
  }
}

// A reopened draft whose singer is switched before the first autosave:
// keeping it replaces the draft it was opened from, never adds a twin.
TEST_F(LyricEditorTest, AnotherSingerKeepsTheDraftItWasOpenedFrom) {
  storeDraft({line("一二", "我们")});
  const std::size_t before = drafts().draftCount();
  // Opening a draft hands its lines over, as the own page does.
  state().setEditLyrics(drafts().drafts().front()->editLyrics);
  QVLyricEditVC* editor = open();
  editor->changeSinger();
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() != editor; }));
  // The picker opens with edit set to "1", marking a draft being edited.
  EXPECT_EQ(qobject_cast<QVBaseVC*>(stack_->topScreen())->routeParameters().value("edit"), "1");
  const auto other = tunora::test::singerFixture("other-singer", "阿澈");
  state().setSinger(other);
  stack_->popScreen(false);
  ASSERT_TRUE(waitUntil([&] { return stack_->topScreen() == editor && !stack_->isTransitioning(); }));
  EXPECT_EQ(editor->lyricEditProgressView()->titleLabel()->text(), "歌手/阿澈  切换");

  editor->navigationBack();
  AlertController* alert = alertOver(editor);
  ASSERT_NE(alert, nullptr);
  choose(alert, "保存");
  ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
  // Keeping after the switch leaves the draft count unchanged and stores nothing under the other
  // singer. The draft stays under the original singer with its words.
  EXPECT_EQ(drafts().draftCount(), before);
  EXPECT_EQ(storedDraft(*other), nullptr);
  const auto kept = storedDraft(*singer_);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(drafted(kept->editLyrics), QStringList({"我们"}));
}

// A song published while its editor shows (the publication outlived the
// submit screen) takes the creation screens down: its draft is gone, and
// nothing asks to keep it again.
TEST_F(LyricEditorTest, APublishedSongLeavesWithoutAskingToKeepItsDraft) {
  state().setEditLyrics({line("一二", "我们")});
  QVLyricEditVC* editor = open();
  ASSERT_EQ(editor->completeEditCount(), 1u);
  // Clearing the state is what publishing does, so the editor has no song left to keep.
  state().clear();  // as publishing does
  stack_->setScreens({root_}, false);
  ASSERT_TRUE(waitUntil([&] { return editor_.isNull(); }));
  // Runs queued main-thread work, so an alert queued during the teardown would already be
  // presented.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(stack_->presentedScreen(), nullptr);
  EXPECT_EQ(storedDraft(*singer_), nullptr);
}

// One way of leaving: whether the line is complete, the button to press, and whether a draft
// should remain.
struct LeaveCase {
  const char* what;
  bool complete;
  QString action;  // the alert's button pressed; empty: no alert expected
  bool draftKept;
};

// The bool parameter selects how leave() exits: false uses the back button, true the swipe.
class LeavingTest : public LyricEditorTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Leaves by the back button, or by the swipe when the parameter is set.
  void leave() {
    // The swipe starts, moves to 0.7 of the way, and ends completed. A failed ASSERT here returns
    // only from leave(), not from the test body.
    if (GetParam()) {
      ASSERT_TRUE(stack_->beginInteractivePop());
      stack_->updateInteractivePop(0.7);
      stack_->endInteractivePop(true);
    } else {
      editor_->navigationBack();
    }
  }
};

TEST_P(LeavingTest, AsksToKeepTheDraftOnlyWhenALineIsComplete) {
  const std::vector<LeaveCase> cases = {
      {"nothing complete", false, "", false},
      {"kept", true, "保存", true},
      {"thrown away", true, "取消", false},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A stored draft that leaving must remove, or none that keeping must store.
    if (!c.draftKept) storeDraft({line("一二", "旧词")});
    state().setEditLyrics({line("一二", c.complete ? std::optional<QString>("我们") : std::nullopt)});
    QVLyricEditVC* editor = open();
    leave();
    if (!c.action.isEmpty()) {
      // From the editor after the back button; over the frontmost screen after a swipe.
      AlertController* alert =
          alertOver(GetParam() ? static_cast<platform::ui::ScreenController*>(stack_) : editor);
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->title(), "是否保存为草稿？");
      choose(alert, c.action);
    }
    // The choice is carried out once the alert has gone.
    ASSERT_TRUE(waitUntil([&] {
      return editor_.isNull() && stack_->presentedScreen() == nullptr &&
             (storedDraft(*singer_) != nullptr) == c.draftKept;
    }));
    EXPECT_EQ(stack_->topScreen(), root_);
    if (const auto draft = storedDraft(*singer_)) {
      EXPECT_EQ(drafted(draft->editLyrics), QStringList({"我们"}));
    }
    // When the draft is not kept, the flow's lines are emptied too; when it is kept, they stay.
    EXPECT_EQ(state().editLyrics().empty(), !c.draftKept);
  }
}

// Runs the leaving test twice: false for the back button, true for the swipe.
INSTANTIATE_TEST_SUITE_P(BackButtonAndSwipe, LeavingTest, ::testing::Bool());

TEST_F(LyricEditorTest, TheKeyboardMakesRoomUnderTheLines) {
  state().setEditLyrics({line("一二")});
  QVLyricEditVC* editor = open();
  field(0)->setFocus();
  // Focusing the field adds a 216 bottom inset under the lines.
  ASSERT_TRUE(waitUntil([&] { return editor->scrollView()->contentInset().bottom == 216; }));
  // Starting a drag drops the focus and puts the inset back to 0.
  editor->scrollViewWillBeginDragging(*editor->scrollView());
  EXPECT_FALSE(field(0)->hasFocus());
  EXPECT_EQ(editor->scrollView()->contentInset().bottom, 0);
}

// In a song of many lines, each completed line hands the keyboard to a line
// that the list brings into view above the keyboard, down to the last one.
TEST_F(LyricEditorTest, TheLineThatTakesTheKeyboardComesIntoView) {
  // Consecutive code points give each of the 40 lines a different first character, so no line has
  // a twin. Positions step by 3.
  Lines lines;
  for (quint64 l = 0; l < 40; ++l) {
    // Words of their own on every line: no twin fills itself.
    lines.push_back(line(QString(QChar(0x4E00 + int(l))) + QStringLiteral("二三"), {}, 3 * l));
  }
  state().setEditLyrics(lines);
  QVLyricEditVC* editor = open();
  platform::ui::ScrollView* scroll = editor->scrollView();
  // A line is in view when its top, measured from the scroll offset, is at or below 0 and its
  // bottom is above the keyboard inset.
  const auto inView = [&](std::size_t index) {
    const QWidget* lineView = editor->lyricEditViews().at(index);
    const double top = lineView->y() - scroll->contentOffset().y();
    return top >= 0 &&
           top + lineView->height() <= scroll->viewport()->height() - scroll->contentInset().bottom;
  };
  field(0)->setFocus();
  ASSERT_TRUE(waitUntil([&] { return scroll->contentInset().bottom > 0; }));
  for (std::size_t index = 0; index + 1 < lines.size(); ++index) {
    typeEach(field(index), "我们唱");
    ASSERT_TRUE(waitUntil([&] { return field(index + 1)->hasFocus() && inView(index + 1); }))
        << "line " << index + 1 << " of " << lines.size();
  }
}

// The real engine with the espeak-ng test voice sings the fixtures' phrase.
TEST_F(LyricEditorTest, ATypedLineIsSungByTheEngineAndPlayed) {
  // The fixture directory is a build-time macro.
  const QString fixtures = QStringLiteral(TUNORA_SYNTHESIS_FIXTURES);
  for (const auto& [from, to] :
       {std::pair{"backing.mp3", state().bgmPath()}, std::pair{"line.txt", state().notesPath()},
        std::pair{"inf.n", state().infPath()}, std::pair{"voice.n", state().voicePath()}}) {
    // Removes the placeholder files from SetUp first, so the copy can write to those paths.
    QFile::remove(*to);
    ASSERT_TRUE(QFile::copy(fixtures + "/" + from, *to)) << from;
  }
  // The phrase's notes run from 0.5 s to 6.5 s of the notes file.
  state().lyric = QStringLiteral("[0 6.5 0 9]我们一起唱歌啊");
  // An empty Synthesizer is passed here, unlike the other cases, which all give the editor the
  // fake.
  QVLyricEditVC* editor = open(QVSynthesisTask::Synthesizer{});
  ASSERT_EQ(editor->lyrics().size(), 1u);
  field(0)->setFocus();
  typeEach(field(0), "我们一起唱歌啊");
  ASSERT_TRUE(listen(0)->isEnabled());
  tunora::test::click(listen(0));
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // A real synthesis can take much longer than a fake answer, hence the 20-second timeout.
  ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, std::chrono::milliseconds(20000)));
  EXPECT_EQ(player->delegate(), editor);

  const QFileInfo vocal(platform::FilePlaces::dataFolder() + "/temp.wav");
  ASSERT_TRUE(vocal.isFile());
  // Subtracts a 44-byte header and divides by 4 bytes per frame at 44100 frames per second. For
  // example, 1146644 bytes gives (1146644 − 44) / 4 / 44100 = 6.5 s.
  const double seconds = double(vocal.size() - 44) / 4 / 44100;
  // The line, and the release of its last note.
  EXPECT_GE(seconds, 6.5);
  // The upper bound gives the last note's release up to 0.2 s beyond the phrase's end.
  EXPECT_LE(seconds, 6.5 + 0.2);
}

}  // namespace
