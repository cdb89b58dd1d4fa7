/*
 * Tests the bullet-comment layer: the model's time point, per-second buckets, the overlay that
 * schedules bullet views into rows, and the bullet and footer-input views. The `bullet` helper
 * builds models, and `layout` flattens buckets into a second-to-ids map for comparison.
 * BulletOverlayTest acts as the overlay's data source, holding the buckets, clock, open flag and
 * random value that each test sets. The overlay's timers are ManualTimers that only store the
 * overlay's tick callback in the fixture. So tickAt sets the clock and then runs exactly one
 * scheduler pass, and it needs playBullet to have started the timer first.
 */
#include "QtPrinters.h"
#include "UiTestHelpers.h"
#include "listening/QVBulletBuckets.h"
#include "listening/QVBulletListView.h"
#include "listening/QVBulletModel.h"
#include "listening/QVFooterInputView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include <QLabel>
#include <QVariantAnimation>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

namespace {

using Bullet = std::shared_ptr<QVBulletModel>;

// The owner id is "owner-" plus the bullet id, which the avatar-tap test expects to see in its
// route.
Bullet bullet(const QString& id, double milliseconds, const QString& content = QStringLiteral("好")) {
  auto made = std::make_shared<QVBulletModel>();
  made->_id = id;
  made->content = content;
  made->setTimepoint(milliseconds);
  made->owner = std::make_shared<QVUserModel>();
  made->owner->_id = QStringLiteral("owner-") + id;
  return made;
}

// second -> ids of its bucket, in order; empty buckets left out.
std::map<qint64, QStringList> layout(const QVBulletBuckets& buckets) {
  std::map<qint64, QStringList> seconds;
  // It walks every index below size(), so only seconds with bullets become map keys; a bullet
  // without an id is listed as an empty string.
  for (std::size_t second = 0; second < buckets.size(); ++second) {
    for (const Bullet& held : buckets.bucket(static_cast<qint64>(second))) {
      seconds[static_cast<qint64>(second)] << held->_id.value_or(QString());
    }
  }
  return seconds;
}

// The JSON carries milliseconds (12345) while timepoint() reads seconds (12.345); toJSON writes
// the milliseconds back unchanged, and setTimepoint also takes milliseconds. Two bullets that
// differ only in time point must not be equal.
TEST(BulletModelTest, KeepsTheServersMillisecondsAndReadsSeconds) {
  const auto read = QVModelFromJSON<QVBulletModel>(
      {{"_id", "b1"}, {"content", "前方高能"}, {"timepoint", 12345}, {"owner", {{"_id", "u1"}}}});
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(read->timepoint(), 12.345);
  EXPECT_EQ(read->toJSON()["timepoint"], 12345);
  read->setTimepoint(5000);
  EXPECT_DOUBLE_EQ(read->timepoint(), 5.0);
  EXPECT_TRUE(bullet("a", 1500)->isEqual(*bullet("a", 1500)));
  EXPECT_FALSE(bullet("a", 1500)->isEqual(*bullet("a", 1600)));
}

// Each case merges its loads in order into fresh buckets. Bullets land in the floor of their
// second (2500 and 2100 ms both go to 2), and an id already held is kept once. Negative points and
// points past the song length are dropped, though 215600 ms on a 215.6 s song is kept. With a NaN
// length the limit is one hour, so second 3000 stays and second 4000 goes.
TEST(BulletBucketsTest, EachBulletLandsInTheBucketOfItsOwnSecondOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<Bullet>> loads;
    double songLength;
    std::map<qint64, QStringList> expected;
  };
  // A NaN song length is the case the table calls an unknown length.
  const double unknown = std::nan("");
  const std::vector<Case> cases = {
      {"unsorted answer",
       {{bullet("b", 2500), bullet("a", 500), bullet("c", 2100)}},
       215.6,
       {{0, {"a"}}, {2, {"b", "c"}}}},
      {"duplicates in one answer", {{bullet("a", 500), bullet("a", 500)}}, 215.6, {{0, {"a"}}}},
      {"the same block twice",
       {{bullet("a", 500), bullet("b", 900)}, {bullet("a", 500), bullet("b", 900)}},
       215.6,
       {{0, {"a", "b"}}}},
      {"later loads accumulate",
       {{bullet("a", 500)}, {bullet("b", 61500), bullet("c", 700)}},
       215.6,
       {{0, {"a", "c"}}, {61, {"b"}}}},
      {"hostile time points",
       {{bullet("far", 1e15), bullet("neg", -5000), bullet("a", 500)}},
       215.6,
       {{0, {"a"}}}},
      {"past the song's end", {{bullet("end", 215600), bullet("past", 216000)}}, 215.6, {{215, {"end"}}}},
      {"unknown length trusts an hour",
       {{bullet("late", 3000000), bullet("later", 4000000)}},
       unknown,
       {{3000, {"late"}}}},
  };
  for (const Case& test : cases) {
    QVBulletBuckets buckets;
    for (const auto& load : test.loads) buckets.merge(load, test.songLength);
    EXPECT_EQ(layout(buckets), test.expected) << test.name;
    // The bucket array is bounded at 3601 entries (seconds 0 to 3600), so a 1e15 ms point cannot
    // grow it.
    EXPECT_LE(buckets.size(), 3601u) << test.name;
  }
}

// bucket() must answer any second with an empty bucket when nothing is loaded there: before any
// merge, for negative seconds, beyond the loaded range and at 2^40. Only second 2 holds the one
// bullet merged at 2500 ms.
TEST(BulletBucketsTest, ReadingOutsideTheLoadedSecondsGivesAnEmptyBucket) {
  QVBulletBuckets buckets;
  EXPECT_TRUE(buckets.bucket(0).empty());
  buckets.merge({bullet("a", 2500)}, 10);
  for (const qint64 second : {qint64{-1}, qint64{0}, qint64{3}, qint64{1} << 40}) {
    EXPECT_TRUE(buckets.bucket(second).empty()) << second;
  }
  EXPECT_EQ(buckets.bucket(2).size(), 1u);
}

// A timer the test ticks by hand.
class ManualTimer : public platform::RepeatingTimer {
 public:
  explicit ManualTimer(std::function<void()>* tick) : tick_(tick) {}
  // Stopping on destruction clears the fixture's slot, so a discarded timer leaves no callback
  // behind.
  ~ManualTimer() override { stop(); }
  // Nothing runs here: the overlay's callback is stored for tickAt to call, and the overlay must
  // ask for its own kTickInterval.
  void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
    EXPECT_EQ(interval, QVBulletListView::kTickInterval);
    *tick_ = std::move(tick);
  }
  // An empty slot means stopped, so isRunning is true exactly while a callback is stored.
  void stop() override { *tick_ = nullptr; }
  bool isRunning() const override { return static_cast<bool>(*tick_); }

 private:
  // Points at the fixture's tick_; the timer does not own it.
  std::function<void()>* tick_;
};

class RecordingDelegate : public QVBulletListViewDelegate {
 public:
  // Records each route the overlay asks to show, in order.
  void showVCWithRoute(const QString& route) override { routes << route; }
  QStringList routes;
};

// The overlay on a 375-point square, with a clock, buckets and a random
// source the test sets.
class BulletOverlayTest : public ::testing::Test, public QVBulletListViewDataSource {
 protected:
  // The timer factory binds each ManualTimer to tick_, and the random source records every bound
  // it is asked for and always returns randomValue_. tick_ is declared before overlay_, so it
  // outlives the overlay and its timer's stop() still writes to a live slot.
  void SetUp() override {
    overlay_ = std::make_unique<QVBulletListView>(
        QRect(0, 0, 375, 375), nullptr, [this] { return std::make_unique<ManualTimer>(&tick_); },
        [this](int bound) {
          bounds_.push_back(bound);
          return randomValue_;
        });
    overlay_->setDataSouce(this);
    overlay_->setDelegate(&delegate_);
    overlay_->show();
  }

  // These answers read the fixture's fields on every call, so a test steers the overlay just by
  // changing buckets_, now_ and open_.
  const QVBulletBuckets* preparedBullets() override { return &buckets_; }
  double currentTime() override { return now_; }
  bool isBulletOpen() override { return open_; }

  // Every load assumes a 215.6 s song, so time points up to 215600 ms are kept.
  void load(std::vector<Bullet> bullets) { buckets_.merge(bullets, 215.6); }
  // The clock is set before the pass runs. When no timer is running, for example before playBullet
  // or after a pause, the assertion fails and the tick is skipped.
  void tickAt(double seconds) {
    now_ = seconds;
    ASSERT_TRUE(tick_) << "the scheduler runs";
    tick_();
  }
  QStringList shownIds() const {
    QStringList ids;
    for (const QVBulletView* view : overlay_->showingBullets())
      ids << view->bullet()->_id.value_or(QString());
    return ids;
  }
  std::vector<int> shownRows() const {
    std::vector<int> rows;
    for (const QVBulletView* view : overlay_->showingBullets()) {
      // The row comes from y: with the first row at 64 and a 36-point pitch, y 172 gives (172 −
      // 64) / 36 = 3.
      rows.push_back((view->y() - QVBulletListView::firstRowTop()) / QVBulletListView::kRowPitch);
    }
    return rows;
  }
  static void land(QVBulletView* view) {
    ASSERT_NE(view->flight(), nullptr);
    // Jumping to the end is a bullet that has crossed the screen, which the next tick cleans up.
    view->flight()->setCurrentTime(view->flight()->duration());
  }

  std::function<void()> tick_;
  std::unique_ptr<QVBulletListView> overlay_;
  RecordingDelegate delegate_;
  QVBulletBuckets buckets_;
  double now_ = 0;
  bool open_ = true;
  // This is returned for every random draw, and bounds_ keeps each bound the overlay passed in.
  int randomValue_ = 0;
  std::vector<int> bounds_;
};

// playBullet starts the scheduler only while the data source reports bullets open. resetBullet
// stops it, removes every view as a child, sets timeFlag to -1 and clears hasLoaded.
TEST_F(BulletOverlayTest, RunsOnlyWhileBulletsAreOnAndStopsOnPauseAndReset) {
  open_ = false;
  overlay_->playBullet();
  EXPECT_FALSE(overlay_->isScheduling());
  open_ = true;
  overlay_->playBullet();
  EXPECT_TRUE(overlay_->isScheduling());
  overlay_->pauseBullet();
  EXPECT_FALSE(overlay_->isScheduling());

  overlay_->playBullet();
  load({bullet("a", 1200)});
  tickAt(1.5);
  EXPECT_EQ(shownIds(), QStringList{"a"});
  overlay_->resetBullet();
  EXPECT_FALSE(overlay_->isScheduling());
  EXPECT_TRUE(overlay_->showingBullets().empty());
  EXPECT_TRUE(overlay_->findChildren<QVBulletView*>().empty()) << "every view leaves the overlay";
  EXPECT_EQ(overlay_->timeFlag(), -1);
  EXPECT_FALSE(overlay_->hasLoaded());
}

TEST_F(BulletOverlayTest, ShowsEachSecondOnceRetriesEmptyOnesAndShowsAgainAfterASeek) {
  overlay_->playBullet();
  load({bullet("zero", 0), bullet("three", 3100)});
  // Second 0 shows nothing even though a bullet sits at 0 ms.
  tickAt(0);
  EXPECT_TRUE(shownIds().isEmpty()) << "nothing at t = 0";
  tickAt(2.4);
  EXPECT_TRUE(shownIds().isEmpty());
  EXPECT_FALSE(overlay_->hasLoaded()) << "an empty second is not recorded";
  // Second 2 was empty at the last tick and was not recorded, so a bullet loaded now is picked up
  // by a later tick in that second.
  load({bullet("two", 2000)});
  tickAt(2.9);
  EXPECT_EQ(shownIds(), QStringList{"two"}) << "the same second is tried again";
  tickAt(3.2);
  tickAt(3.9);
  EXPECT_EQ(shownIds(), (QStringList{"two", "three"})) << "a second already shown adds nothing";
  // timeFlag records the last second shown; later ticks inside second 3 add nothing.
  EXPECT_EQ(overlay_->timeFlag(), 3);

  for (QVBulletView* view : overlay_->showingBullets()) land(view);
  tickAt(5.0);
  EXPECT_TRUE(shownIds().isEmpty()) << "landed views are cleaned up";
  // A seek back to second 3 shows its bullet again once the old views are gone.
  tickAt(3.4);
  EXPECT_EQ(shownIds(), QStringList{"three"}) << "a seek back shows the second again";
}

// At second 3 new bullets take rows in bucket order. n2 is dropped because row 2 still holds the
// long text near the right edge, and n3 and n4 keep rows 3 and 4 rather than moving up into the
// gap.
TEST_F(BulletOverlayTest, FillsRowsInBucketOrderAndDropsABulletThatWouldRunIntoItsRow) {
  overlay_->playBullet();
  // Second 2: short texts in rows 0 and 1 and a long one in row 2, which is
  // still near the right edge when second 3 starts.
  load({bullet("early0", 2000), bullet("early1", 2000),
        bullet("long", 2900, QStringLiteral("这是一条很长很长很长的弹幕评论内容呀"))});
  tickAt(2.1);
  ASSERT_EQ(shownRows(), (std::vector<int>{0, 1, 2}));
  load({bullet("n0", 3000), bullet("n1", 3000), bullet("n2", 3000), bullet("n3", 3000), bullet("n4", 3000)});
  tickAt(3.0);
  EXPECT_EQ(shownIds(), (QStringList{"early0", "early1", "long", "n0", "n1", "n3", "n4"}));
  EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 2, 0, 1, 3, 4}));
  // A new view starts just off the right edge (x 375) at its row's top: 64 + 3·36 = 172 for row 3.
  EXPECT_EQ(overlay_->showingBullets()[5]->geometry().topLeft(), QPoint(375, 64 + 3 * 36));
}

TEST_F(BulletOverlayTest, KeepsToTheRowsThatFitAndToThirtyViews) {
  overlay_->playBullet();
  std::vector<Bullet> many;
  for (int i = 0; i < 12; ++i) many.push_back(bullet(QStringLiteral("b%1").arg(i), 1000));
  load(many);
  tickAt(1.0);
  // (375 − 64) / 36 = 311 / 36, which truncates to 8, so 8 of the 12 bullets of second 1 appear.
  EXPECT_EQ(overlay_->showingBullets().size(), 8u) << "(375 - 64) / 36 rows";

  overlay_->resetBullet();
  overlay_->playBullet();
  // createBulletView bypasses the scheduler, so thirty echoes fill the view cap before the tick.
  for (int i = 0; i < 30; ++i) overlay_->createBulletView(bullet(QStringLiteral("echo%1").arg(i), 500));
  load({bullet("late", 4000)});
  tickAt(4.0);
  EXPECT_EQ(overlay_->showingBullets().size(), 30u);
  EXPECT_FALSE(shownIds().contains("late"));
  // The second still counts as loaded, so its unshown bullets are not retried on later ticks of
  // that second.
  EXPECT_TRUE(overlay_->hasLoaded()) << "the rest of the second is lost for this pass";
}

// The limit counts QString units: 30 units are skipped and 29 shown, and the skipped bullet takes
// no row, so the shown one is in row 0.
TEST_F(BulletOverlayTest, TextsOfThirtyUnitsOrMoreAreNeverScheduled) {
  overlay_->playBullet();
  load({bullet("thirty", 6000, QString(30, QLatin1Char('x'))),
        bullet("twentynine", 6000, QString(29, QLatin1Char('x')))});
  tickAt(6.0);
  EXPECT_EQ(shownIds(), QStringList{"twentynine"});
  EXPECT_EQ(shownRows(), std::vector<int>{0}) << "a skipped bullet uses no row";
}

TEST_F(BulletOverlayTest, FlightTimeShrinksAtRandomByUpToFourteenFifteenths) {
  // The flight lasts 9 s minus k/15 s, with k drawn with bound 15. k = 0 gives 9.0 s and k = 14
  // gives about 8.067 s, and each view makes exactly one draw.
  for (const auto& [k, seconds] : std::vector<std::pair<int, double>>{{0, 9.0}, {14, 9.0 - 14.0 / 15}}) {
    randomValue_ = k;
    overlay_->createBulletView(bullet(QStringLiteral("k%1").arg(k), 1000));
    EXPECT_DOUBLE_EQ(overlay_->showingBullets().back()->duration(), seconds) << k;
  }
  EXPECT_EQ(bounds_, (std::vector<int>{15, 15}));
}

TEST_F(BulletOverlayTest, FlightsRunLinearlyFreezeOnPauseAndContinueOnPlay) {
  overlay_->playBullet();
  // 28 wide characters make a view at least as wide as the 375-point screen.
  const QString longText = QString(28, QChar(0x597D));
  load({bullet("short", 1000), bullet("long", 1000, longText)});
  tickAt(1.0);
  ASSERT_EQ(overlay_->showingBullets().size(), 2u);
  QVBulletView* shortView = overlay_->showingBullets()[0];
  QVBulletView* longView = overlay_->showingBullets()[1];
  ASSERT_GE(longView->width(), 375);
  EXPECT_TRUE(shortView->isShowing());
  EXPECT_EQ(shortView->flight()->endValue().toDouble(), -375);
  // A short view ends at −375, and one at least a screen wide ends one point past its own width,
  // fully off the left edge.
  EXPECT_EQ(longView->flight()->endValue().toDouble(), -(longView->width() + 1.0));
  EXPECT_EQ(shortView->flight()->easingCurve().type(), QEasingCurve::Linear);

  // With randomValue_ 0 the flight lasts 9000 ms, so at 4500 ms a linear flight from 375 to −375
  // sits near x 0.
  shortView->flight()->setCurrentTime(4500);
  EXPECT_NEAR(shortView->x(), 0, 1) << "half-way through a 750-point flight";
  overlay_->pauseBullet();
  EXPECT_EQ(shortView->flight()->state(), QAbstractAnimation::Paused);
  const int frozenAt = shortView->x();
  // A running animation beside it shows that animation time went on.
  QVariantAnimation beside;
  beside.setDuration(10000);
  beside.setStartValue(0.0);
  beside.setEndValue(1.0);
  beside.start();
  // waitUntil runs the event loop, so a flight that was still running would have moved during
  // these 150 ms.
  ASSERT_TRUE(tunora::test::waitUntil([&] { return beside.currentTime() >= 150; }));
  EXPECT_EQ(shortView->x(), frozenAt);
  overlay_->playBullet();
  EXPECT_EQ(shortView->flight()->state(), QAbstractAnimation::Running);
  EXPECT_TRUE(tunora::test::waitUntil([&] { return shortView->x() < frozenAt; }));

  // Landing leaves the view at −375 and no longer showing; the next tick removes it and keeps the
  // long one, which is still flying.
  land(shortView);
  EXPECT_FALSE(shortView->isShowing());
  EXPECT_EQ(shortView->x(), -375);
  tickAt(2.0);
  EXPECT_EQ(shownIds(), QStringList{"long"}) << "the landed view is cleaned up; the flying one stays";
}

// A view created directly while paused goes to row 0 at x 375 with no collision check, even though
// row 0 holds a long text. It is visible but only starts flying on a tick after playBullet.
TEST_F(BulletOverlayTest, AnEchoWaitsBeyondTheRightEdgeInTheFirstRowUntilTheNextTick) {
  load({bullet("row0", 2000, QString(20, QChar(0x597D)))});
  overlay_->playBullet();
  tickAt(2.0);
  overlay_->pauseBullet();
  overlay_->createBulletView(bullet("echo", 2000));
  QVBulletView* echo = overlay_->showingBullets().back();
  EXPECT_EQ(echo->geometry().topLeft(), QPoint(375, 64)) << "no collision test for an echo";
  EXPECT_TRUE(echo->isVisible());
  EXPECT_FALSE(echo->isShowing()) << "it waits while the scheduler is stopped";
  overlay_->playBullet();
  tickAt(2.5);
  EXPECT_TRUE(echo->isShowing());
}

TEST_F(BulletOverlayTest, AnAvatarTapAsksForTheAuthorsPage) {
  overlay_->createBulletView(bullet("a", 1000));
  tunora::test::click(overlay_->showingBullets().back()->avatarBtn());
  // The route is /user/ plus the owner id, which the helper set to owner-a.
  EXPECT_EQ(delegate_.routes, QStringList{"/user/owner-a"});
}

// Before setup the view is 0 wide and 28 high. Afterwards it is 38 points wider than its label: a
// 24-point avatar at x 2, the label at x 30, and 8 points after the label.
TEST(BulletViewTest, SizesItselfToItsTextOnce) {
  QVBulletView view;
  EXPECT_EQ(view.size(), QSize(0, 28));
  view.setUpWithBullet(bullet("a", 0, QStringLiteral("好听")));
  const int textWidth = view.bulletLabel()->width();
  EXPECT_GT(textWidth, 20);
  EXPECT_EQ(view.size(), QSize(38 + textWidth, 28));
  EXPECT_EQ(view.bulletLabel()->geometry(), QRect(30, 0, textWidth, 28));
  EXPECT_EQ(view.avatarBtn()->geometry(), QRect(2, 2, 24, 24));
}

// The label is never narrower than its size hint, including wide punctuation and a trailing space,
// so the whole text fits.
TEST(BulletViewTest, ItsLabelHoldsTheWholeText) {
  for (const QString& text : {QStringLiteral("好听"), QStringLiteral("好听！"),
                              QStringLiteral("太好听了！！"), QStringLiteral("nice ")}) {
    QVBulletView view;
    view.setUpWithBullet(bullet("a", 0, text));
    EXPECT_GE(view.bulletLabel()->width(), view.bulletLabel()->sizeHint().width()) << text.toStdString();
  }
}

class RecordingInputDelegate : public QVFooterInputViewDelegate {
 public:
  // Records each text handed over, in order.
  void sendBulletWithContent(const QString& content) override { sent << content; }
  QStringList sent;
};

// The bar is a fixed 375×49, with the text field inset 8 and the send button taking the rightmost
// 80 points. Sending passes the text untrimmed, spaces and all, and clearInputView empties the
// field.
TEST(FooterInputViewTest, SendsTheTextAsTypedAndClearsOnRequest) {
  QVFooterInputView bar;
  EXPECT_EQ(bar.size(), QSize(375, 49));
  EXPECT_EQ(bar.inputTextField()->geometry(), QRect(8, 8, 287, 33));
  EXPECT_EQ(bar.sendBtn()->geometry(), QRect(295, 0, 80, 49));
  EXPECT_EQ(bar.inputTextField()->placeholderText(), "点击输入弹幕...");
  EXPECT_EQ(bar.sendBtn()->currentTitle(), "发射");
  // The normal and highlighted states share the same grey title colour.
  for (const auto state : {platform::ui::Button::State::Normal, platform::ui::Button::State::Highlighted})
    EXPECT_EQ(bar.sendBtn()->titleColor(state), QColor(128, 128, 128)) << "grey, half white";

  tunora::test::click(bar.sendBtn());  // no delegate: nothing to tell
  RecordingInputDelegate delegate;
  bar.setDelegate(&delegate);
  bar.inputTextField()->setText(QStringLiteral("  好听 "));
  tunora::test::click(bar.sendBtn());
  EXPECT_EQ(delegate.sent, QStringList{"  好听 "});
  bar.clearInputView();
  EXPECT_TRUE(bar.inputTextField()->text().isEmpty());
}

}  // namespace
