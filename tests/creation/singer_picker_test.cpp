/*
 * Tests the singer picker screen against a loopback API and a local file server that serves three
 * generated wave samples, two of 8 seconds and one of 0.6 seconds. The fixture answers the first
 * "singer" request with singers A, B and C, and any request that carries a page with an empty
 * array, so one load-more reaches the end. Each test opens the picker on a route and waits for its
 * three rows. It then presses listen buttons or rows and checks the shared audio player, the
 * singer and cancel block in state(), tracked events and the screen stack. The last test lays out
 * a lone cell's intro for every prefix of one text.
 */
#include "LoopbackFileServer.h"
#include "PickerFixtures.h"
#include "ScreenWaits.h"
#include "WaveFixture.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSingerListVC.h"
#include "creation/QVSingerTableViewCell.h"
#include "model/QVSingerModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "screens/QVBaseVC.h"
#include "screens/Routes.h"
#include "services/QVAudioPlayer.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

using nlohmann::json;
using tunora::test::ApiReply;
using tunora::test::LoopbackFileServer;
using tunora::test::PickerScreenTest;
using tunora::test::ReceivedRequest;
using tunora::test::singerJson;
using tunora::test::waitUntil;

class SingerPickerTest : public PickerScreenTest {
 protected:
  void SetUp() override {
    PickerScreenTest::SetUp();
    // The short sample lasts 0.6 s, so TheEndOfASampleTurnsItsButtonOff sees it end within its
    // ten-second wait. The 8 s samples are still playing while other tests switch between rows.
    const QString longSample = files.serve("/a.wav", tunora::test::sineWave(8.0), "audio/wav");
    const QString otherSample = files.serve("/b.wav", tunora::test::sineWave(8.0), "audio/wav");
    const QString shortSample = files.serve("/c.wav", tunora::test::sineWave(0.6), "audio/wav");
    const json page = {singerJson("A", longSample.toStdString()), singerJson("B", otherSample.toStdString()),
                       singerJson("C", shortSample.toStdString())};
    // Only the first request lacks a page parameter, as the first test checks. It gets the three
    // singers, and the later page "1" gets an empty array, which lets isEnd() become true.
    server.reply("GET", "singer", [page](const ReceivedRequest& request) {
      return ApiReply::envelope(request.param("page") ? json::array() : page);
    });
  }
  void TearDown() override {
    // The player is shared across tests. Stopping it and clearing its delegate keeps a sample
    // started here from playing on into the next test, and leaves the player holding nothing from
    // this test's picker.
    QVAudioPlayer::sharedPlayer()->stop();
    QVAudioPlayer::sharedPlayer()->setDelegate(nullptr);
    PickerScreenTest::TearDown();
  }
  void openPicker(const QString& route = Routes::kSingerSelect) {
    picker = open<QVSingerListVC>(route);
    ASSERT_NE(picker, nullptr);
    // Three rows means the first page has been applied; tests index rows 0 to 2 only after this.
    ASSERT_TRUE(waitUntil([&] { return picker->tableView()->numberOfRowsInSection(0) == 3; }));
  }
  QVSingerTableViewCell* row(int index) {
    // qobject_cast yields null when the returned cell is not a QVSingerTableViewCell, and
    // listening() checks for that before it reads the button.
    return qobject_cast<QVSingerTableViewCell*>(picker->tableView()->cellForRowAtIndexPath({0, index}));
  }
  // A row counts as listening while its listen button is selected. The null check lets waits poll
  // before the row exists.
  bool listening(int index) { return row(index) != nullptr && row(index)->listenBtn()->isSelected(); }
  void pressListen(int index) { tunora::test::click(row(index)->listenBtn()); }

  LoopbackFileServer files;
  QVSingerListVC* picker = nullptr;
};

// The first request asks for limit 20 and carries neither page nor orderBy. The load-more request
// carries page "1", and its empty reply ends the list.
TEST_F(SingerPickerTest, PagesAskForTwentyAndOnlyLaterPagesCarryThePage) {
  openPicker();
  auto request = requestsFor("singer").front();
  EXPECT_EQ(request.param("limit"), "20");
  EXPECT_FALSE(request.param("page"));
  EXPECT_FALSE(request.param("orderBy"));
  picker->listViewModel()->tryLoadMoreData();
  ASSERT_TRUE(waitForRequestsFor("singer", 2));
  EXPECT_EQ(requestsFor("singer").back().param("page"), "1");
  EXPECT_TRUE(waitUntil([&] { return picker->listViewModel()->isEnd(); }));
  EXPECT_EQ(row(0)->titleLabel()->text(), "歌手A");
  EXPECT_EQ(row(0)->introLabel()->text(), "温柔的声音");
}

// Starting row 1 deselects row 0, so only one button is ever on. A second press on row 1 turns it
// off and stops the shared player.
TEST_F(SingerPickerTest, OneSampleAtATimeAndTheSameButtonStopsIt) {
  openPicker();
  pressListen(0);
  ASSERT_TRUE(waitUntil([&] { return listening(0); }, std::chrono::seconds(10)));
  const QJsonObject preview = tunora::test::waitForTracked("create.flow_select.singer_singer.preview");
  // The tracked position is the row's 1-based index as a string: row 0 reports "1", and in the
  // pick test row 1 reports "2".
  EXPECT_EQ(preview.value("position").toString(), "1");
  EXPECT_EQ(preview.value("name").toString(), "歌手A");
  EXPECT_EQ(preview.value("network").toString(), "wifi");

  pressListen(1);
  ASSERT_TRUE(waitUntil([&] { return listening(1); }, std::chrono::seconds(10)));
  EXPECT_FALSE(listening(0));

  pressListen(1);
  EXPECT_TRUE(waitUntil([&] { return !listening(1); }));
  EXPECT_FALSE(QVAudioPlayer::sharedPlayer()->isPlaying());
}

TEST_F(SingerPickerTest, TheEndOfASampleTurnsItsButtonOff) {
  openPicker();
  // Row 2 plays the 0.6 s sample, so its button turns on and then off by itself, without a second
  // press.
  pressListen(2);
  ASSERT_TRUE(waitUntil([&] { return listening(2); }, std::chrono::seconds(10)));
  EXPECT_TRUE(waitUntil([&] { return !listening(2); }, std::chrono::seconds(10)));
}

// Picking row 1 while row 0's sample plays stores singer B, pushes the lyric editor, stops the
// player and tracks a click. Calling the cancel block then pops back to the picker and clears the
// singer.
TEST_F(SingerPickerTest, PickingPausesTheSampleAndOpensTheLyricEditor) {
  state().setTune(tunora::test::tuneFixture("t1"));
  openPicker();
  pressListen(0);
  ASSERT_TRUE(
      waitUntil([&] { return QVAudioPlayer::sharedPlayer()->isPlaying(); }, std::chrono::seconds(10)));
  tunora::test::click(row(1));
  auto& state = this->state();
  ASSERT_NE(state.singer(), nullptr);
  EXPECT_EQ(state.singer()->_id, "B");
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<QVLyricEditVC*>(stack->topScreen()) != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return !QVAudioPlayer::sharedPlayer()->isPlaying(); }));
  const QJsonObject click = tunora::test::waitForTracked("create.flow_select.singer_singer.click");
  EXPECT_EQ(click.value("position").toString(), "2");
  EXPECT_EQ(click.value("name").toString(), "歌手B");

  state.cancelBlock();  // as when the download is refused
  ASSERT_TRUE(waitUntil([&] { return stack->topScreen() == picker; }));
  EXPECT_EQ(state.singer(), nullptr);
}

// The pick leaves a cancel block in state. Once the picker is deleted, calling the block changes
// nothing, so singer A stays chosen.
TEST_F(SingerPickerTest, TheCancelClosureDoesNothingOnceThePickerIsGone) {
  openPicker();
  tunora::test::click(row(0));
  auto& state = this->state();
  ASSERT_TRUE(state.cancelBlock);
  // A QPointer becomes null when its QObject is deleted. Clearing the root screen releases the
  // picker, and the wait confirms the picker is gone before the block runs.
  const QPointer<QVSingerListVC> gone(picker);
  window.setRootScreen(nullptr);
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
  state.cancelBlock();
  ASSERT_NE(state.singer(), nullptr);
  EXPECT_EQ(state.singer()->_id, "A");
}

// The plain select route drops the singer when its screen is popped, and the route with ?edit=1
// keeps it. Each case builds a fresh stack and pushes the screen directly, so only the pop can
// clear the singer set after the screen appeared.
TEST_F(SingerPickerTest, PoppingThePickerForgetsItsSingerOutsideEditMode) {
  struct Case {
    QString route;
    bool kept;
  };
  for (const Case& test :
       {Case{Routes::kSingerSelect, false}, Case{"/create.flow/singer.select/?edit=1", true}}) {
    SCOPED_TRACE(test.route.toStdString());
    stack = new QVPortraitNavigationController(new QVBaseVC);
    window.setRootScreen(stack);
    window.makeKeyAndVisible();
    auto made = screenOnFlow(test.route);
    ASSERT_NE(qobject_cast<QVSingerListVC*>(made.get()), nullptr);
    // release() gives up the unique_ptr's ownership, and the pointer is handed to the stack by
    // pushScreen.
    platform::ui::ScreenController* screen = made.release();
    stack->pushScreen(screen, false);
    ASSERT_TRUE(tunora::test::waitUntilAppeared(*screen));
    auto& state = this->state();
    state.setSinger(tunora::test::singerFixture("chosen"));
    const QPointer<platform::ui::ScreenController> popped(screen);
    stack->popScreen(false);
    // The popped screen may already be deleted or only marked Disappeared, so the wait accepts
    // either.
    ASSERT_TRUE(waitUntil([&] {
      return popped.isNull() ||
             popped->appearance() == platform::ui::ScreenController::Appearance::Disappeared;
    }));
    EXPECT_EQ(state.singer() != nullptr, test.kept);
  }
}

// A picker opened with ?edit=1 reports isEdit() and leaves the singer already in state. A normal
// picker, opened after the first one is cleared away, forgets it.
TEST_F(SingerPickerTest, AppearingInNormalModeForgetsTheSingerAndEditModeKeepsIt) {
  auto& state = this->state();
  state.setSinger(tunora::test::singerFixture("kept"));
  openPicker("/create.flow/singer.select/?edit=1");
  EXPECT_TRUE(picker->isEdit());
  ASSERT_NE(state.singer(), nullptr);

  window.setRootScreen(nullptr);
  openPicker();
  EXPECT_FALSE(picker->isEdit());
  EXPECT_EQ(state.singer(), nullptr);
}

// In edit mode, picking row 0 pops back to the editor, leaving it as the only screen, and sets
// singer A without tracking a click. The cancel block then restores the singer set before,
// "previous".
TEST_F(SingerPickerTest, InEditModeAPickGoesBackAndRefusingKeepsTheEditorsSinger) {
  auto& state = this->state();
  const auto previous = tunora::test::singerFixture("previous");
  state.setSinger(previous);
  openPicker();
  // The editor below, the edit-mode picker on top. The editor has lines to
  // show: without them it would go back to the first screen on its own.
  window.setRootScreen(nullptr);
  state.lyric = QStringLiteral("[0 1 0 2]一二");
  auto editor = screenOnFlow(Routes::kLyricEdit);
  auto* editorScreen = qobject_cast<QVLyricEditVC*>(editor.get());
  ASSERT_NE(editorScreen, nullptr);
  stack = new QVPortraitNavigationController(editor.release());
  window.setRootScreen(stack);
  // The normal-mode openPicker above cleared the singer, as the previous test shows, so it is set
  // again before the edit-mode picker is pushed.
  state.setSinger(previous);
  stack->pushScreen(screenOnFlow("/create.flow/singer.select/?edit=1").release(), false);
  picker = qobject_cast<QVSingerListVC*>(stack->topScreen());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(waitUntil([&] { return picker->tableView()->numberOfRowsInSection(0) == 3; }));
  ASSERT_TRUE(waitUntil([&] { return !editorScreen->lyricEditViews().empty(); }));

  // The count taken before the pick lets the last check show that an edit-mode pick tracks no
  // click.
  const std::size_t picksTracked =
      tunora::test::trackedRecords("create.flow_select.singer_singer.click").size();
  tunora::test::click(row(0));
  ASSERT_TRUE(waitUntil([&] { return stack->topScreen() == editorScreen; }));
  EXPECT_EQ(stack->screens().size(), 1);
  EXPECT_EQ(state.singer()->_id, "A");
  ASSERT_TRUE(state.cancelBlock);
  state.cancelBlock();
  ASSERT_NE(state.singer(), nullptr);
  EXPECT_EQ(state.singer()->_id, "previous");
  EXPECT_EQ(tunora::test::trackedRecords("create.flow_select.singer_singer.click").size(), picksTracked);
}

// Whatever the length of a singer's intro, its two lines never start with
// closing punctuation nor leave one character alone below the first.
TEST(SingerTableViewCell, TheIntroBreaksBetweenWordsAndPunctuationInTwoLines) {
  // Every prefix of this text, from 1 character up to the whole, is laid out in one reused cell.
  const QString intro = QStringLiteral("声音清澈，适合安静的夜晚。也适合热闹的派对，和朋友一起唱。");
  QVSingerTableViewCell cell;
  auto singer = std::make_shared<QVSingerModel>();
  for (int length = 1; length <= intro.size(); ++length) {
    singer->intro = intro.left(length);
    cell.setUpWithSinger(singer);
    // Splitting on '\n' yields one element for a one-line intro and two for a wrapped one.
    const QStringList lines = cell.introLabel()->text().split('\n');
    ASSERT_LE(lines.size(), 2);
    for (const QString& line : lines) {
      EXPECT_FALSE(line.startsWith(QStringLiteral("。")) || line.startsWith(QStringLiteral("，")))
          << lines.join('|').toStdString();
    }
    // A second line ending in QChar(0x2026) counts as cut short and is left out. An uncut layout
    // must rejoin to exactly the prefix, with nothing added or dropped at the break. Its second
    // line must hold at least two characters for which isLetter() is true, so punctuation alone
    // does not count.
    if (lines.size() == 2 && !lines[1].endsWith(QChar(0x2026))) {
      EXPECT_EQ(lines.join(QString()), intro.left(length));
      const auto characters =
          std::count_if(lines[1].begin(), lines[1].end(), [](QChar c) { return c.isLetter(); });
      EXPECT_GE(characters, 2) << lines.join('|').toStdString();
    }
  }
}

}  // namespace
