#pragma once

#include "listening/QVBulletView.h"
#include "platform/RepeatingTimer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QVBulletBuckets;
class QVBulletModel;

// What the overlay reads at each tick; every answer is optional.
class QVBulletListViewDataSource {
 public:
  virtual ~QVBulletListViewDataSource() = default;
  // The loaded buckets, or null before the first load.
  virtual const QVBulletBuckets* preparedBullets() { return nullptr; }
  // Playback seconds; 0 before there is a song.
  virtual double currentTime() { return 0; }
  virtual bool isBulletOpen() { return false; }
};

class QVBulletListViewDelegate {
 public:
  virtual ~QVBulletListViewDelegate() = default;
  virtual void showVCWithRoute(const QString& /*route*/) {}
};

// The bullet overlay over the song's cover. Once a second, while it runs, it
// launches the bullets of the current second of playback from its right edge,
// one row each, keeping at most kMaxShowing on screen and dropping a bullet
// that would run into the one before it in its row. Main thread only.
class QVBulletListView : public QWidget, public QVBulletViewDelegate {
  Q_OBJECT
 public:
  // A uniformly random integer in [0, bound).
  using RandomSource = std::function<int(int bound)>;

  static constexpr int kRowPitch = 36;
  static constexpr std::size_t kMaxShowing = 30;
  static constexpr int kMaxContentLength = 30;  // UTF-16 units; this long is never shown
  static constexpr std::chrono::milliseconds kTickInterval{1000};

  // `timers` and `random` default to the main loop's timer and a uniform
  // random source.
  explicit QVBulletListView(const QRect& frame, QWidget* parent = nullptr,
                            platform::RepeatingTimerFactory timers = {}, RandomSource random = {});

  void setDataSouce(QVBulletListViewDataSource* dataSource) { dataSouce_ = dataSource; }
  void setDelegate(QVBulletListViewDelegate* delegate) { delegate_ = delegate; }

  // Runs the scheduler and the flights, when the data source says bullets
  // are on.
  void playBullet();
  // Stops the scheduler and freezes every flight where it is.
  void pauseBullet();
  // Pauses, forgets the shown second and takes every bullet off.
  void resetBullet();
  // Puts `bullet` in the first row at once, without the collision test or
  // the limits; it starts flying at the next tick.
  void createBulletView(std::shared_ptr<QVBulletModel> bullet);

  void showVCWithRoute(const QString& route) override;

  // Oldest first.
  const std::vector<QVBulletView*>& showingBullets() const { return showingBullets_; }
  bool hasLoaded() const { return hasLoaded_; }
  qint64 timeFlag() const { return timeFlag_; }
  bool isScheduling() const { return showBulletTimer_ && showBulletTimer_->isRunning(); }
  // The top of the first row.
  static int firstRowTop();

  // The tick: cleans up landed bullets, shows the current second's bucket
  // once, and launches what waits.
  void showBulletListView();

 private:
  QVBulletView* bulletViewWithBullet(const std::shared_ptr<QVBulletModel>& bullet, int row);
  bool isIntersect(const QVBulletView* view) const;
  bool isOnOverlay(const QVBulletModel& bullet) const;
  void removeLandedBullets();
  void showBucket(qint64 second);
  void launchWaitingBullets();
  void addShowing(QVBulletView* view);

  QVBulletListViewDataSource* dataSouce_ = nullptr;
  QVBulletListViewDelegate* delegate_ = nullptr;
  platform::RepeatingTimerFactory timers_;
  RandomSource random_;
  std::unique_ptr<platform::RepeatingTimer> showBulletTimer_;
  std::vector<QVBulletView*> showingBullets_;
  bool hasLoaded_ = false;
  qint64 timeFlag_ = 0;
};
