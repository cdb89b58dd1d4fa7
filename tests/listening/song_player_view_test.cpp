/*
 * Checks QVSongPlayerView against the shared QVAudioPlayer using real audio: tone fixtures either
 * served over a loopback server or written to a temporary folder. The fixture builds a view inside
 * a 375x667 window and wires one RecordingPage as both data source and delegate. It stops the
 * shared player before and after every test so nothing loaded by one test reaches the next. Tests
 * drive the view through its button, slider drags and taps, then poll with waitUntil because
 * loading, playing and seeking finish asynchronously. Two page-level tests place the player inside
 * a ScrollView to check drag ownership and that its labels stay light over a dark cover.
 */
#include "LoopbackFileServer.h"
#include "QtPrinters.h"
#include "UiTestHelpers.h"
#include "WaveFixture.h"
#include "listening/QVBulletModel.h"
#include "listening/QVBulletView.h"
#include "listening/QVSongPlayerView.h"
#include "model/QVSongModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVProgressSlider.h"
#include "screens/QVSongLyricView.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using tunora::test::click;
using tunora::test::LoopbackFileServer;
using tunora::test::waitUntil;

// Counts what the player view tells the page.
class RecordingPage : public QVSongPlayerViewDataSource, public QVSongPlayerViewDelegate {
 public:
  // Tests flip bulletsOn to switch the overlay; it starts true, so a set-up schedules bullets.
  bool isBulletOpen() override { return bulletsOn; }
  void showVCWithRoute(const QString& route) override { routes << route; }
  void songPlayerViewProgressSliderDragEnded(QVSongPlayerView* /*view*/, QVProgressSlider* slider) override {
    // The fraction is captured at the moment of the report, so a test can tell the report came
    // before the seek completed.
    dragEndedAt.push_back(slider->fraction());
  }

  bool bulletsOn = true;
  QStringList routes;
  std::vector<double> dragEndedAt;
};

// Another screen that takes the shared player's reports.
class OtherListener : public QVAudioPlayerDelegate {};

class SongPlayerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player is a process-wide singleton, so anything a previous test left loaded is stopped
    // first.
    player()->stop();
    window_.resize(375, 667);
    // This rect is not where the view ends up: the geometry test expects a 375x375 square at the
    // origin.
    view_ = new QVSongPlayerView(QRect(10, 10, 50, 50), &window_);
    view_->setDataSource(&page_);
    view_->setDelegate(&page_);
    window_.show();
  }
  void TearDown() override {
    // The shared player outlives the fixture, so it is stopped before the view it reports to is
    // deleted.
    player()->stop();
    delete view_;
  }

  static QVAudioPlayer* player() { return QVAudioPlayer::sharedPlayer(); }

  // A song whose audio is a tone of `seconds` at 8 kHz, served over
  // loopback.
  std::shared_ptr<QVSongModel> song(const QString& id, double seconds) {
    // The path is built from the id, so each id gets its own URL and counts as a different song.
    return songAt(files_.serve(QStringLiteral("/%1.wav").arg(id), tunora::test::sineWave(seconds, 8000),
                               QStringLiteral("audio/wav")));
  }

  // The same from a local file: the media back end seeks in local files only
  // (a served one plays on from where it is).
  std::shared_ptr<QVSongModel> localSong(const QString& id, double seconds) {
    // The file lives in folder_, a QTemporaryDir that removes it with the fixture.
    const QString path = folder_.filePath(id + QStringLiteral(".wav"));
    QFile file(path);
    // EXPECT rather than ASSERT because ASSERT_* works only in functions returning void; the QFile
    // closes and flushes when it leaves scope, before the player opens the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(tunora::test::sineWave(seconds, 8000)) > 0);
    return songAt(path);
  }

  static std::shared_ptr<QVSongModel> songAt(const QString& url) {
    auto song = std::make_shared<QVSongModel>();
    song->audio = std::make_shared<QVFileModel>();
    song->audio->url = url;
    return song;
  }

  void playUntil(double seconds) {
    // The 8 s limit leaves room for loopback loading; an ASSERT failure here returns only from
    // this helper, but gtest still marks the test failed.
    ASSERT_TRUE(waitUntil([&] { return player()->isPlaying() && player()->currentTime() >= seconds; },
                          std::chrono::milliseconds(8000)));
  }

  // All three signals must agree: button selected, progress ticking, bullets scheduling.
  bool isPlayingState() const {
    return view_->playBtn()->isSelected() && view_->isUpdatingProgress() &&
           view_->bulletListView()->isScheduling();
  }
  // Not the negation of isPlayingState: every signal must be off, so a half-switched view fails
  // both checks.
  bool isPausedState() const {
    return !view_->playBtn()->isSelected() && !view_->isUpdatingProgress() &&
           !view_->bulletListView()->isScheduling();
  }

  // Members are destroyed in reverse order, so the window goes before the page, server and folder;
  // view_ is a child of window_ but TearDown deletes it first.
  QTemporaryDir folder_;
  LoopbackFileServer files_;
  RecordingPage page_;
  QWidget window_;
  QVSongPlayerView* view_ = nullptr;
};

TEST_F(SongPlayerViewTest, IsASquareOfTheScreenWidthWithTheBarAlongItsBottom) {
  EXPECT_EQ(view_->geometry(), QRect(0, 0, 375, 375));
  EXPECT_EQ(view_->bulletListView()->geometry(), QRect(0, 0, 375, 375));
  // The lyric view stops at 356 and the 19-point slider fills the rest: 356 + 19 = 375.
  EXPECT_EQ(view_->lyricView()->geometry(), QRect(0, 0, 375, 356));
  EXPECT_EQ(view_->progressSlider()->geometry(), QRect(0, 356, 375, 19));
  EXPECT_EQ(view_->currentPlaybackTimeLabel()->geometry(), QRect(12, 356, 120, 19));
  EXPECT_EQ(view_->playCountLabel()->text(), "0");
  EXPECT_EQ(view_->currentTime(), 0) << "no player before the first set-up";
}

TEST_F(SongPlayerViewTest, ANewSongPlaysFromTheStartAndTheSameSongResumes) {
  const auto first = song("first", 3.0);
  // Set-up makes the view the player's delegate, which the next line checks.
  view_->setUpWithSong(first);
  EXPECT_EQ(player()->delegate(), view_);
  EXPECT_TRUE(isPlayingState()) << "the set-up's pause report comes before its play report";
  playUntil(0.3);

  view_->playBtnPressed();
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_TRUE(isPausedState());
  const double pausedAt = player()->currentTime();

  view_->setUpWithSong(first);
  EXPECT_TRUE(isPlayingState());
  EXPECT_TRUE(player()->isCurrentPlaying(first->audio));
  // The 0.05 s allows for the player's own rounding on resume.
  EXPECT_GE(player()->currentTime(), pausedAt - 0.05) << "the loaded song resumes, not from the start";

  const auto second = song("second", 3.0);
  view_->setUpWithSong(second);
  EXPECT_TRUE(isPlayingState());
  EXPECT_TRUE(player()->isCurrentPlaying(second->audio));
  // A different song restarts near zero, below pausedAt, which is at least 0.3.
  EXPECT_LT(player()->currentTime(), pausedAt);
}

TEST_F(SongPlayerViewTest, DraggingHalfWaySeeksToTheWholeSecondAndAsksForBulletsAtOnce) {
  // A local file, since only local files seek; 215.6 s gives a non-round midpoint.
  view_->setUpWithSong(localSong("long", 215.6));
  ASSERT_TRUE(waitUntil([&] { return std::abs(player()->duration() - 215.6) < 0.01; }));
  const int y = view_->progressSlider()->height() / 2;
  // Half of 215.6 is 107.8 s; the label shows the whole second 107 as 01:47, and 215 s as 03:35,
  // and the seek lands in [107, 107.9).
  tunora::test::drag(view_->progressSlider(), QPoint(40, y), QPoint(view_->width() / 2, y));
  EXPECT_FALSE(view_->isDragging());
  EXPECT_EQ(view_->currentPlaybackTimeLabel()->text(), "01:47/03:35");
  // Exactly one report, made during the drag itself.
  ASSERT_EQ(page_.dragEndedAt.size(), 1u) << "told right away, before the seek completes";
  EXPECT_NEAR(page_.dragEndedAt[0], 0.5, 0.005);
  ASSERT_TRUE(waitUntil([&] { return player()->currentTime() >= 107; }));
  EXPECT_LT(player()->currentTime(), 107.9);
}

TEST_F(SongPlayerViewTest, TheProgressHoldsStillWhileTheSliderIsHeld) {
  view_->setUpWithSong(localSong("held", 10.0));
  ASSERT_TRUE(waitUntil([&] { return player()->duration() > 9; }));
  // The slider spans 375 points, so x = 75 is 0.2 of a 10 s song, that is 2 s, hence "00:02".
  QTest::mousePress(view_->progressSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 9));
  EXPECT_TRUE(view_->isDragging());
  EXPECT_FALSE(view_->isUpdatingProgress());
  const double held = view_->progressSlider()->fraction();
  const double heldAt = player()->currentTime();
  ASSERT_TRUE(waitUntil([&] { return player()->currentTime() > heldAt + 0.2; })) << "the song plays on";
  // A tick called by hand must not move a held slider even though the player's time has advanced.
  view_->updateProgressSlider();
  EXPECT_EQ(view_->progressSlider()->fraction(), held) << "ticks leave a held slider alone";
  EXPECT_EQ(view_->currentPlaybackTimeLabel()->text(), "00:02/00:10");
  QTest::mouseRelease(view_->progressSlider(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 9));
  EXPECT_TRUE(waitUntil([&] { return view_->isUpdatingProgress(); }));
  // On release, the seek to the held 2 s takes effect.
  EXPECT_TRUE(waitUntil([&] { return player()->currentTime() >= 2; }));
}

TEST_F(SongPlayerViewTest, AtTheEndTheButtonAndSliderResetTheLengthStaysAndATapPlaysAgain) {
  const auto shortSong = localSong("short", 3.0);
  view_->setUpWithSong(shortSong);
  ASSERT_TRUE(waitUntil([&] { return player()->duration() > 2.9; }));
  // Seeking to 2 of 3 s brings the end within about a second.
  player()->seekToTime(2);
  ASSERT_TRUE(waitUntil([&] { return view_->progressSlider()->fraction() > 0.5; }));
  ASSERT_TRUE(waitUntil([&] { return !player()->isPlaying(); }, std::chrono::milliseconds(8000)));
  // At the end the player also drops the song, which is what resets the slider.
  ASSERT_TRUE(waitUntil([&] { return !player()->isCurrentPlaying(shortSong->audio); }));
  EXPECT_TRUE(isPausedState());
  EXPECT_EQ(view_->progressSlider()->fraction(), 0);
  EXPECT_EQ(view_->currentPlaybackTimeLabel()->text(), "00:00/00:03")
      << "the player let go; the length stays";
  // A later tick must not clear the remembered length.
  view_->updateTimeLabel();
  EXPECT_EQ(view_->currentPlaybackTimeLabel()->text(), "00:00/00:03");

  // With nothing loaded, a tap loads the ended song again rather than only toggling.
  click(view_->bulletListView());
  EXPECT_TRUE(player()->isCurrentPlaying(shortSong->audio)) << "the ended song loads again";
  EXPECT_TRUE(isPlayingState());
}

TEST_F(SongPlayerViewTest, ATapOnTheCoverAreaTogglesPlaybackAndTakesTheReportsBack) {
  view_->setUpWithSong(song("tap", 5.0));
  playUntil(0.1);
  click(view_->bulletListView());
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_TRUE(isPausedState());

  OtherListener other;
  // Another screen takes the reports; pressing play must take them back for the view.
  player()->setDelegate(&other);
  click(view_->bulletListView());
  EXPECT_EQ(player()->delegate(), view_);
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(isPlayingState());
  const double before = view_->progressSlider()->fraction();
  // A growing fraction shows the progress ticks resumed along with playback.
  EXPECT_TRUE(waitUntil([&] { return view_->progressSlider()->fraction() > before; }));
}

TEST_F(SongPlayerViewTest, WithoutAPageTheOverlayStaysOffAndDraggingStillSeeks) {
  // With no data source and no delegate the view must still set up and seek.
  view_->setDataSource(nullptr);
  view_->setDelegate(nullptr);
  view_->setUpWithSong(localSong("alone", 10.0));
  EXPECT_TRUE(view_->playBtn()->isSelected());
  EXPECT_FALSE(view_->bulletListView()->isScheduling()) << "bullets count as off";
  EXPECT_EQ(view_->preparedBullets(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return player()->duration() > 9; }));
  // Dragging to 6/10 of 375 = 225 points is 0.6 of 10 s, so the wait is for about 6 s, with 0.1 s
  // slack.
  tunora::test::drag(view_->progressSlider(), QPoint(10, 9), QPoint(view_->width() * 6 / 10, 9));
  EXPECT_TRUE(waitUntil([&] { return player()->currentTime() >= 5.9; }));
}

TEST_F(SongPlayerViewTest, ShowsTheLyricLineInTimeAndNothingForAnUnreadableText) {
  auto withWords = song("words", 4.0);
  // A timed line starting at zero, so its text shows soon after playback begins.
  withWords->lrc = QStringLiteral("[0 30 0 4]第一句歌词");
  view_->setUpWithSong(withWords);
  EXPECT_TRUE(waitUntil([&] { return view_->lyricView()->lyricLabel()->text() == "第一句歌词"; }));

  auto garbled = song("garbled", 4.0);
  // Text with no bracketed timing yields no lyric lines, not a failure.
  garbled->lrc = QStringLiteral("no timing here");
  view_->setUpWithSong(garbled);
  EXPECT_TRUE(view_->lyricView()->lyrics().empty());
}

TEST_F(SongPlayerViewTest, ThePlayCountGrowsLeftwardFromTwelvePointsOffTheRightEdge) {
  // One digit and six digits check that the label widens toward the left while its right edge
  // stays put.
  for (const quint64 count : {quint64{0}, quint64{123456}}) {
    auto counted = song(QStringLiteral("count%1").arg(count), 1.0);
    counted->playCount = count;
    view_->setUpWithSong(counted);
    const QRect label = view_->playCountLabel()->geometry();
    EXPECT_EQ(view_->playCountLabel()->text(), QString::number(count));
    // QRect::right() is inclusive, so adding 1 gives the edge: 375 - 12 = 363.
    EXPECT_EQ(label.right() + 1, 375 - 12);
    EXPECT_EQ(label.top(), 356);
    // The 19-point icon sits flush against the label's left side on the same row.
    EXPECT_EQ(view_->playCountIcon()->geometry(), QRect(label.left() - 19, 356, 19, 19));
  }
  // After the loop the label holds the last count, 123456.
  EXPECT_GT(view_->playCountLabel()->width(), 40) << "six digits take more room than one";
}

}  // namespace

TEST(SongPlayerViewPageTest, ADragThatStartsOnThePlayerDoesNotScrollThePageUnderIt) {
  platform::ui::ScrollView page;
  page.resize(375, 667);
  // The empty rect is replaced by the view's own layout; contentView parents and owns the widget.
  auto* player = new QVSongPlayerView({}, page.contentView());
  auto* below = new QWidget(page.contentView());
  below->setGeometry(0, 375, 375, 600);
  // 375 for the player plus 600 below makes 975, taller than the 667 page, so it can scroll.
  page.setContentSize(QSizeF(375, 975));
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  // An upward drag that starts inside the player must leave the page offset at 0.
  tunora::test::drag(player->bulletListView(), QPoint(180, 300), QPoint(180, 60));
  EXPECT_EQ(page.contentOffset().y(), 0) << "the player keeps the drag";
  // The same drag starting in the widget below, which begins at y = 375, must scroll.
  tunora::test::drag(below, QPoint(180, 250), QPoint(180, 10));
  EXPECT_GT(page.contentOffset().y(), 0) << "a drag below the player scrolls";
}

namespace {

// The lightest pixel of `area` in `picture`.
int lightestIn(const QImage& picture, const QRect& area) {
  // QColor lightness runs from 0 to 255, so 0 is a safe start for the maximum.
  int lightest = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      lightest = std::max(lightest, picture.pixelColor(x, y).lightness());
  }
  return lightest;
}

}  // namespace

// The page is a scroll view, whose Base background role the player's labels
// inherit; they still draw in their own white over the dark cover.
TEST(SongPlayerViewPageTest, ItsWhiteTextsStayWhiteInsideThePage) {
  platform::ui::ScrollView page;
  page.resize(375, 667);
  auto* player = new QVSongPlayerView({}, page.contentView());
  QPixmap cover(750, 750);
  // A dark gray cover at lightness 40, well below the 200 threshold used later.
  cover.fill(QColor(40, 40, 40));
  player->coverImageView()->setImage(cover);
  auto bullet = std::make_shared<QVBulletModel>();
  bullet->content = QStringLiteral("好听好听");
  player->bulletListView()->createBulletView(bullet);
  // The newest bullet is at the back of the showing list.
  QVBulletView* flying = player->bulletListView()->showingBullets().back();
  // Moving it to x = 20 puts it inside the grabbed area whatever its start position.
  flying->move(20, flying->y());
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  // grab() renders the whole page, including child widgets, into one pixmap.
  const QImage shot = page.grab().toImage();
  for (const QLabel* label : {flying->bulletLabel(), player->playCountLabel()}) {
    // The label's origin is mapped into page coordinates to find its pixels in the shot.
    const QRect area(label->mapTo(&page, QPoint(0, 0)), label->size());
    ASSERT_FALSE(label->text().isEmpty());
    // White text over the lightness-40 cover should make at least one pixel lighter than 200.
    EXPECT_GT(lightestIn(shot, area), 200) << label->text().toStdString() << " is drawn dark";
  }
}
