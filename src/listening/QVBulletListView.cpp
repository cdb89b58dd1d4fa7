/*
 * Flies bullet comments across the screen from right to left. A repeating timer, made by the
 * injected factory, calls showBulletListView each tick. Each tick deletes views that have flown
 * off, loads the current second's bucket once, and sends off any view not yet flying. showBucket
 * puts each bullet on the next row under firstRowTop and drops views that would run into an
 * earlier one. Timers and randomness are injected and fall back to the main loop and uniformRandom
 * when none is given.
 */
#include "listening/QVBulletListView.h"

#include "listening/QVBulletBuckets.h"
#include "listening/QVBulletModel.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Seconds of flight shave off up to 14/15 s at random, so that bullets of
// one second drift apart.
constexpr int kDurationSteps = 15;
constexpr double kPointsPerFlightSecond = 40;

int uniformRandom(int bound) {
  static std::mt19937 generator{std::random_device{}()};
  // Returns 0 to bound - 1; with 15 steps that is 0 to 14.
  return std::uniform_int_distribution<int>(0, bound - 1)(generator);
}

// How far a view travels: in from the right edge and fully out on the left.
double travelOf(const QVBulletView& view, double width) {
  // Example: width 375 gives 750 for a 100-wide view and 776 for a 400-wide one.
  return width + (view.width() < width ? width : view.width() + 1);
}

}  // namespace

QVBulletListView::QVBulletListView(const QRect& frame, QWidget* parent,
                                   platform::RepeatingTimerFactory timers, RandomSource random)
    : QWidget(parent),
      timers_(timers ? std::move(timers) : platform::RepeatingTimerFactory(platform::makeMainLoopTimer)),
      random_(random ? std::move(random) : RandomSource(uniformRandom)) {
  setGeometry(frame);
  setAttribute(Qt::WA_TranslucentBackground);
}

int QVBulletListView::firstRowTop() {
  return platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;
}

void QVBulletListView::playBullet() {
  if (dataSouce_ == nullptr || !dataSouce_->isBulletOpen()) return;
  // A timer is made only when isScheduling() is false, so playing again while running keeps the
  // one timer.
  if (!isScheduling()) {
    showBulletTimer_ = timers_();
    showBulletTimer_->start(kTickInterval, [this] { showBulletListView(); });
  }
  for (QVBulletView* view : showingBullets_) view->resumeLayer();
}

void QVBulletListView::pauseBullet() {
  if (showBulletTimer_) showBulletTimer_->stop();
  showBulletTimer_.reset();
  for (QVBulletView* view : showingBullets_) view->pauseLayer();
}

void QVBulletListView::resetBullet() {
  pauseBullet();
  hasLoaded_ = false;
  // -1 matches no second, so the first tick at any time counts as a new second.
  timeFlag_ = -1;
  for (QVBulletView* view : showingBullets_) delete view;
  showingBullets_.clear();
}

void QVBulletListView::createBulletView(std::shared_ptr<QVBulletModel> bullet) {
  addShowing(bulletViewWithBullet(bullet, 0));
}

void QVBulletListView::showVCWithRoute(const QString& route) {
  if (delegate_ != nullptr) delegate_->showVCWithRoute(route);
}

void QVBulletListView::showBulletListView() {
  const double now = dataSouce_ != nullptr ? dataSouce_->currentTime() : 0;
  // A non-finite time counts as 0; 12.7 falls in second 12.
  const auto second = static_cast<qint64>(std::floor(std::isfinite(now) ? now : 0));
  // A new second clears the flag so that second's bucket is loaded.
  if (hasLoaded_ && second != timeFlag_) hasLoaded_ = false;
  removeLandedBullets();
  // Nothing is loaded while the time is 0 or below.
  if (!hasLoaded_ && now > 0) showBucket(second);
  launchWaitingBullets();
}

void QVBulletListView::removeLandedBullets() {
  std::size_t landed = 0;
  for (QVBulletView* view : showingBullets_) {
    // Views sit in the order they were added, so removal stops at the first view still on screen
    // or still flying; later ones wait for a later tick.
    if (view->x() + view->width() > 0 || view->isShowing()) break;
    delete view;
    ++landed;
  }
  showingBullets_.erase(showingBullets_.begin(),
                        showingBullets_.begin() + static_cast<std::ptrdiff_t>(landed));
}

void QVBulletListView::showBucket(qint64 second) {
  const QVBulletBuckets* buckets = dataSouce_->preparedBullets();
  if (buckets == nullptr || buckets->bucket(second).empty()) return;
  // Example: 300 points below the first row with a 30-point pitch gives 10 rows.
  const int maxRows = (height() - firstRowTop()) / kRowPitch;
  int row = 0;
  for (const auto& bullet : buckets->bucket(second)) {
    if (showingBullets_.size() >= kMaxShowing || row >= maxRows) break;
    const bool inSecond = static_cast<qint64>(std::floor(bullet->timepoint())) == second;
    // Bullets from another second or with overlong content are skipped and take no row.
    if (!inSecond || bullet->content.value_or(QString()).size() >= kMaxContentLength) continue;
    if (isOnOverlay(*bullet)) continue;
    QVBulletView* view = bulletViewWithBullet(bullet, row);
    if (isIntersect(view)) {
      delete view;
    } else {
      addShowing(view);
    }
    // A view dropped for colliding still uses up its row, so the next bullet goes one row lower.
    ++row;
  }
  // Marked as loaded even after an early stop, so the rest of the bucket is not shown in this
  // second.
  hasLoaded_ = true;
  timeFlag_ = second;
}

// A bullet sent from this page is on the overlay as its echo before the
// block that holds it is loaded again; the loaded copy must not fly beside it.
bool QVBulletListView::isOnOverlay(const QVBulletModel& bullet) const {
  // A bullet without an id never matches.
  if (!bullet._id) return false;
  return std::any_of(showingBullets_.begin(), showingBullets_.end(), [&](const QVBulletView* view) {
    return view->bullet() && view->bullet()->_id == bullet._id;
  });
}

void QVBulletListView::launchWaitingBullets() {
  const double overlayWidth = width();
  for (QVBulletView* view : showingBullets_) {
    if (view->isShowing()) continue;
    // The same distance as travelOf beyond the right-edge start: -375 for a 100-wide view on a
    // 375-wide overlay, -401 for a 400-wide one.
    view->flyTo(view->width() < overlayWidth ? -overlayWidth : -(view->width() + 1.0));
  }
}

void QVBulletListView::addShowing(QVBulletView* view) {
  showingBullets_.push_back(view);
  view->show();
}

QVBulletView* QVBulletListView::bulletViewWithBullet(const std::shared_ptr<QVBulletModel>& bullet, int row) {
  auto* view = new QVBulletView(this);
  view->hide();
  view->setUpWithBullet(bullet);
  // Example: width 375 gives floor(9.375) = 9 seconds, less 0 to 14/15, so between about 8.07 and
  // 9.
  view->setDuration(std::floor(width() / kPointsPerFlightSecond) -
                    random_(kDurationSteps) / static_cast<double>(kDurationSteps));
  // It starts just past the right edge, hidden until addShowing shows it.
  view->move(width(), firstRowTop() + row * kRowPitch);
  view->setDelegate(this);
  return view;
}

// Where an earlier view of the row stands by the time the new one would
// enter, from the difference of their time points: a new view that would
// start on top of it collides.
bool QVBulletListView::isIntersect(const QVBulletView* view) const {
  const double overlayWidth = width();
  const QRectF frame(view->geometry());
  // Newest views are checked first.
  for (auto it = showingBullets_.rbegin(); it != showingBullets_.rend(); ++it) {
    const QVBulletView& shown = **it;
    // Views with no duration are skipped, which also avoids dividing by zero.
    if (shown.duration() <= 0) continue;
    const double speed = travelOf(shown, overlayWidth) / shown.duration();
    // Example: a view travelling 750 points in 9 seconds, sent 0.6 s earlier, stands 50 points
    // left of the new view's start.
    const double x = frame.left() - speed * (view->bullet()->timepoint() - shown.bullet()->timepoint());
    if (QRectF(x, shown.y(), shown.width(), shown.height()).intersects(frame)) return true;
  }
  return false;
}
