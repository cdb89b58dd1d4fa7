// bench_bullets   time per overlay tick (500 bullets in the bucket, 22 or 30
//                 on screen) and frame time of the player while 30 bullets fly

#include "Percentiles.h"
#include "listening/QVBulletBuckets.h"
#include "listening/QVBulletListView.h"
#include "listening/QVBulletModel.h"
#include "listening/QVSongPlayerView.h"
#include "main/isolated_environment.h"
#include "platform/ui/ImageView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::percentile;
using bench::report;

// tickTimes times seconds 1 to 199, so each call gives 199 ticks.
constexpr int kSeconds = 200;
constexpr int kBucketSize = 500;
constexpr int kFrames = 600;

// 500 bullets in each of the first kSeconds seconds, texts of 2 to 16
// characters.
QVBulletBuckets fullBuckets() {
  // With 200 seconds of 500 bullets, 100,000 models are made before any timing starts.
  std::vector<std::shared_ptr<QVBulletModel>> bullets;
  for (int second = 0; second < kSeconds; ++second) {
    for (int i = 0; i < kBucketSize; ++i) {
      auto bullet = std::make_shared<QVBulletModel>();
      bullet->_id = QStringLiteral("b%1-%2").arg(second).arg(i);
      // Lengths cycle from 2 to 16: i = 0 gives two characters, i = 14 gives sixteen, and i = 15
      // gives two again. Each text repeats one character picked by i.
      bullet->content = QString(2 + (i % 15), QChar(0x4E00 + i));
      // Since i stays below 500, i % 1000 is i itself: second 3 gets timepoints 3000 to 3499.
      bullet->setTimepoint(second * 1000.0 + (i % 1000));
      bullet->owner = std::make_shared<QVUserModel>();
      bullets.push_back(std::move(bullet));
    }
  }
  QVBulletBuckets buckets;
  buckets.merge(bullets, kSeconds);
  return buckets;
}

// Replaces the overlay's repeating timer. start ignores the interval and stores the callback in
// the caller's std::function, so a tick happens only when the bench calls it. stop empties it, and
// isRunning reports whether one is stored.
class TickClock : public platform::RepeatingTimer {
 public:
  explicit TickClock(std::function<void()>* tick) : tick_(tick) {}
  void start(std::chrono::milliseconds, std::function<void()> tick) override { *tick_ = std::move(tick); }
  void stop() override { *tick_ = nullptr; }
  bool isRunning() const override { return static_cast<bool>(*tick_); }

 private:
  // Not owned: it points at a local of tickTimes, which is declared before the overlay and so
  // outlives it.
  std::function<void()>* tick_;
};

struct Source : QVBulletListViewDataSource {
  const QVBulletBuckets* preparedBullets() override { return &buckets; }
  double currentTime() override { return now; }
  bool isBulletOpen() override { return true; }
  // Built per Source, so every tickTimes and frameTimes call pays for fullBuckets again before it
  // measures anything.
  QVBulletBuckets buckets = fullBuckets();
  double now = 0;
};

std::shared_ptr<QVBulletModel> echo(int i) {
  auto bullet = std::make_shared<QVBulletModel>();
  bullet->content = QStringLiteral("回声%1").arg(i);
  bullet->setTimepoint(0);
  return bullet;
}

// Each timed tick starts with `onScreen` views that have not landed and
// moves into a second whose bucket holds 500 bullets.
std::vector<double> tickTimes(std::size_t onScreen) {
  Source source;
  std::function<void()> tick;
  QVBulletListView overlay(QRect(0, 0, 375, 375), nullptr,
                           [&tick] { return std::make_unique<TickClock>(&tick); });
  overlay.setDataSouce(&source);
  overlay.show();
  overlay.playBullet();
  std::vector<double> times;
  QElapsedTimer timer;
  for (int second = 1; second < kSeconds; ++second) {
    // Each round restarts playback and then places exactly onScreen echo views, so every timed
    // tick begins from the same load.
    overlay.resetBullet();
    overlay.playBullet();
    for (std::size_t i = 0; i < onScreen; ++i) overlay.createBulletView(echo(static_cast<int>(i)));
    // Half-way into the second: second 1 gives 1.5.
    source.now = second + 0.5;
    timer.start();
    // Calls the callback the clock stored when playback started. If nothing is stored, the empty
    // std::function throws std::bad_function_call.
    tick();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return times;
}

// The player with 30 bullets in flight: one drawn frame per step.
std::vector<double> frameTimes() {
  Source source;
  QVSongPlayerView player;
  QPixmap cover(750, 750);
  cover.fill(QColor(60, 90, 140));
  player.coverImageView()->setImage(cover);
  player.show();
  QVBulletListView* overlay = player.bulletListView();
  overlay->setDataSouce(&source);
  overlay->playBullet();
  // Moves the time forward one second at a time, showing bullets at each step, until the overlay
  // holds kMaxShowing of them.
  for (int second = 1; overlay->showingBullets().size() < QVBulletListView::kMaxShowing; ++second) {
    source.now = second + 0.5;
    overlay->showBulletListView();
  }
  std::vector<double> frames;
  QElapsedTimer timer;
  for (int i = 0; i < kFrames; ++i) {
    timer.start();
    // Pending events are handled inside the timed span, and then repaint draws synchronously, so
    // each figure covers both.
    QCoreApplication::processEvents();
    player.repaint();
    frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  // The last argument 0 keeps a platform the caller already set. It must come before QApplication,
  // which picks the platform when it is made.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  report("tick, 500 in bucket, 22 on screen", tickTimes(22), "goal < 1 ms");
  report("tick, 500 in bucket, 30 on screen", tickTimes(30), "goal < 1 ms");
  report("frame, 30 bullets flying", frameTimes(), "goal p95 <= 8 ms");
  return 0;
}
