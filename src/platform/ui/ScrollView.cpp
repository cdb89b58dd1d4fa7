/*
 * Scrolls content by a floating-point offset, using the mouse as a finger, the wheel, or code. An
 * application-wide event filter watches presses over the viewport. Past a slop distance it claims
 * the gesture through GestureClaim, cancels the pressed widget's press, and maps finger travel to
 * the offset, with rubber-banding past the ends. On release, releaseTarget chooses a spring-back,
 * page or glide target, and glideTo animates the offset there with Animation. Every offset change
 * goes through applyOffset, which moves the content widget, syncs the hidden scroll bars, lays out
 * the content and tells the delegate.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/GestureClaim.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
// Finger travel before a press becomes a drag.
constexpr double kDragSlop = 8.0;
// Share of the finger's travel that moves the content beyond its ends.
constexpr double kRubberBand = 0.5;
// Slower releases stop where they are (points per millisecond).
constexpr double kFlickSpeed = 0.1;
// How far a flick glides: its speed times this many milliseconds.
constexpr double kGlideMilliseconds = 325.0;
// Also used for animated setContentOffset and for paging.
constexpr int kSpringBackMilliseconds = 400;
constexpr int kGlideDurationMilliseconds = 800;
// Points moved by one wheel notch.
constexpr double kWheelStep = 40.0;

// With low 0 and raw -40, the result is -20 when bouncing and 0 otherwise. With high 1000 and raw
// 1040, it is 1020.
double rubberBand(double raw, double low, double high, bool bounces) {
  if (raw < low) return bounces ? low - (low - raw) * kRubberBand : low;
  if (raw > high) return bounces ? high + (raw - high) * kRubberBand : high;
  return raw;
}
}  // namespace

ScrollView::ScrollView(QWidget* parent) : QAbstractScrollArea(parent), contentView_(new QWidget(viewport())) {
  setFrameShape(QFrame::NoFrame);
  // The bars stay hidden but still exist; syncScrollBars keeps their ranges and values current.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  contentView_->setObjectName("scrollContent");
  // Filtering the application lets the view see presses on widgets inside the content before those
  // widgets act on them.
  qApp->installEventFilter(this);
}

ScrollView::~ScrollView() {
  qApp->removeEventFilter(this);
  // Gives up any gesture claim still held, such as during a drag.
  GestureClaim::release(this);
}

// A top inset of 20 lets the offset reach -20, showing 20 points of room above the content.
QPointF ScrollView::minimumOffset() const { return {-inset_.left, -inset_.top}; }

QPointF ScrollView::maximumOffset() const {
  const QPointF low = minimumOffset();
  const QSize size = viewport()->size();
  // Content 1000 high in a 600-high view, with no insets, gives a maximum of 400. Shorter content
  // gives maximum = minimum.
  return {std::max(low.x(), contentSize_.width() + inset_.right - size.width()),
          std::max(low.y(), contentSize_.height() + inset_.bottom - size.height())};
}

bool ScrollView::canScrollVertically() const {
  // alwaysBounceVertical_ allows a drag even when the content fits and the range is empty.
  return alwaysBounceVertical_ || maximumOffset().y() > minimumOffset().y();
}

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || maximumOffset().x() > minimumOffset().x();
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
  // Stops any glide first, so the new offset is not overwritten by an old animation.
  stopMotion();
  if (!animated) {
    applyOffset(offset);
    return;
  }
  // Marks the glide as programmatic, so its end reports scrollViewDidEndScrollingAnimation.
  animatingProgrammatically_ = true;
  glideTo(offset, kSpringBackMilliseconds);
}

void ScrollView::setContentSize(const QSizeF& size) {
  // An unchanged size skips the relayout.
  if (size == contentSize_) return;
  contentSize_ = size;
  placeContentView();
  syncScrollBars();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  if (inset == inset_) return;
  inset_ = inset;
  syncScrollBars();
  layoutContent();
}

void ScrollView::applyOffset(const QPointF& offset) {
  // An unchanged offset sends no scroll notification.
  if (offset == offset_) return;
  offset_ = offset;
  placeContentView();
  syncScrollBars();
  layoutContent();
  notifyScroll();
}

void ScrollView::notifyScroll() {
  if (scrollDelegate_ != nullptr) scrollDelegate_->scrollViewDidScroll(*this);
}

void ScrollView::placeContentView() {
  const QSize size = viewport()->size();
  // The content widget sits at the negated, rounded offset. It is at least as large as the
  // viewport, so it covers the viewport when the content is small.
  contentView_->setGeometry(static_cast<int>(std::round(-offset_.x())),
                            static_cast<int>(std::round(-offset_.y())),
                            std::max(size.width(), static_cast<int>(std::ceil(contentSize_.width()))),
                            std::max(size.height(), static_cast<int>(std::ceil(contentSize_.height()))));
}

// The hidden scroll bars mirror the offset, so generic code can ask whether
// the view can scroll further.
void ScrollView::syncScrollBars() {
  const QPointF low = minimumOffset();
  const QPointF high = maximumOffset();
  // Blocks the bars' change signals while their range and value are set here.
  const QSignalBlocker blockHorizontal(horizontalScrollBar());
  const QSignalBlocker blockVertical(verticalScrollBar());
  // Floor and ceil make the integer range cover fractional ends.
  horizontalScrollBar()->setRange(static_cast<int>(std::floor(low.x())),
                                  static_cast<int>(std::ceil(high.x())));
  verticalScrollBar()->setRange(static_cast<int>(std::floor(low.y())), static_cast<int>(std::ceil(high.y())));
  horizontalScrollBar()->setValue(static_cast<int>(std::round(offset_.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::round(offset_.y())));
}

void ScrollView::scrollContentsBy(int, int) {
  // Scrolling is driven by the offset alone.
}

bool ScrollView::viewportEvent(QEvent* event) {
  // A new viewport size changes maximumOffset, so the content is placed and laid out again.
  if (event->type() == QEvent::Resize) {
    placeContentView();
    syncScrollBars();
    layoutContent();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void ScrollView::wheelEvent(QWheelEvent* event) {
  // The wheel does nothing while scrolling is disabled or a drag is in progress.
  if (!scrollEnabled_ || dragging_) return;
  QPointF delta = event->pixelDelta();
  // Without pixel deltas, one notch (120 angle units) moves 40 points, so an angle delta of 240
  // gives 80.
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 120.0 * kWheelStep;
  if (!canScrollHorizontally()) delta.setX(0);
  if (!canScrollVertically()) delta.setY(0);
  if (delta.isNull()) {
    // An ignored wheel event goes on to the parent widget, so an outer scroller can take it.
    event->ignore();
    return;
  }
  stopMotion();
  const QPointF low = minimumOffset();
  const QPointF high = maximumOffset();
  // Wheel scrolling is clamped to the resting range and never rubber-bands.
  applyOffset({std::clamp(offset_.x() - delta.x(), low.x(), high.x()),
               std::clamp(offset_.y() - delta.y(), low.y(), high.y())});
  event->accept();
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
  // Filtering the whole application, this sees the events posted from worker
  // threads too; only widgets' events are read.
  if (!watched->isWidgetType()) return QAbstractScrollArea::eventFilter(watched, event);
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return QAbstractScrollArea::eventFilter(watched, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  // An event that no widget takes travels up the parents; look at it once.
  const SeenEvent seen{type, mouse->timestamp(), mouse->globalPosition()};
  // A repeat of the last event, with the same type, time and position, is the same event
  // travelling up the parents. It is consumed exactly when a drag is running.
  if (seen == lastSeen_) return dragging_;
  lastSeen_ = seen;
  // Presses with other buttons are never tracked.
  if (type == QEvent::MouseButtonPress && mouse->button() != Qt::LeftButton) return false;
  return handleMouse(static_cast<QWidget*>(watched), type, mouse->globalPosition(), mouse->timestamp());
}

bool ScrollView::handleMouse(QWidget* widget, QEvent::Type type, const QPointF& position, quint64 time) {
  if (type == QEvent::MouseButtonPress) {
    // Only presses inside the viewport or its descendants are tracked.
    tracking_ = scrollEnabled_ && isVisible() && (widget == viewport() || viewport()->isAncestorOf(widget));
    dragging_ = false;
    if (!tracking_) return false;
    // A touch stops a gliding view where it is.
    if (motion_.isRunning()) stopMotion();
    pressed_ = widget;
    pressPosition_ = lastPosition_ = position;
    lastTime_ = time;
    velocity_ = {};
    // The press is not consumed, so a button under the finger still goes down.
    return false;
  }
  if (!tracking_) return false;
  if (type == QEvent::MouseMove) {
    if (!dragging_) {
      const QPointF moved = position - pressPosition_;
      // Vertical wins ties. A move of (9, 9) starts a vertical drag if that axis can scroll; a
      // move of exactly 8 is still inside the slop.
      const bool vertical = canScrollVertically() && std::abs(moved.y()) > kDragSlop &&
                            std::abs(moved.y()) >= std::abs(moved.x());
      const bool horizontal = canScrollHorizontally() && std::abs(moved.x()) > kDragSlop &&
                              std::abs(moved.x()) > std::abs(moved.y());
      if (!vertical && !horizontal) return false;
      // If another scroll view holds the gesture, this press is given up until the next one.
      if (!GestureClaim::claim(this)) {
        tracking_ = false;
        return false;
      }
      // An axis that cannot scroll stays at its drag-start value.
      lockVertical_ = !canScrollVertically();
      lockHorizontal_ = !canScrollHorizontally();
      beginDragging(position);
    }
    dragTo(position, time);
    // Consumed, so widgets under the finger see no moves once dragging.
    return true;
  }
  // Release.
  tracking_ = false;
  if (!dragging_) return false;
  endDragging();
  return true;
}

void ScrollView::beginDragging(const QPointF& position) {
  dragging_ = true;
  // Travel is measured from where the drag began, not from the press, so the content does not jump
  // by the slop distance.
  dragStartPosition_ = lastPosition_ = position;
  dragStartOffset_ = offset_;
  cancelPress();
  if (scrollDelegate_ != nullptr) scrollDelegate_->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(const QPointF& position, quint64 time) {
  const QPointF travel = position - dragStartPosition_;
  const QPointF low = minimumOffset();
  const QPointF high = maximumOffset();
  QPointF target = dragStartOffset_;
  if (!lockHorizontal_)
    target.setX(rubberBand(dragStartOffset_.x() - travel.x(), low.x(), high.x(), bounces_));
  if (!lockVertical_) target.setY(rubberBand(dragStartOffset_.y() - travel.y(), low.y(), high.y(), bounces_));
  // At least 1 ms, so two events with the same timestamp never divide by zero.
  const double elapsed = static_cast<double>(std::max<quint64>(time - lastTime_, 1));
  // Velocity is the opposite of the finger's motion. A finger moving up 10 points in 5 ms gives +2
  // points/ms, raising the offset.
  if (time != lastTime_ || position != lastPosition_) velocity_ = -(position - lastPosition_) / elapsed;
  lastPosition_ = position;
  lastTime_ = time;
  applyOffset(target);
}

QPointF ScrollView::restingOffset(const QPointF& offset) const {
  const QPointF low = minimumOffset();
  const QPointF high = maximumOffset();
  return {std::clamp(offset.x(), low.x(), high.x()), std::clamp(offset.y(), low.y(), high.y())};
}

QPointF ScrollView::releaseTarget() const {
  if (pagingEnabled_) {
    const QSize page = viewport()->size();
    auto settle = [](double offset, double speed, double pageLength) {
      if (pageLength <= 0) return offset;
      // With pages 600 high and an offset of 700, the index is 1.17. Speed 0.5 settles at 1200,
      // speed -0.5 at 600, and a slower release rounds to 600.
      const double index = offset / pageLength;
      if (speed > kFlickSpeed) return std::ceil(index) * pageLength;
      if (speed < -kFlickSpeed) return std::floor(index) * pageLength;
      return std::round(index) * pageLength;
    };
    return restingOffset({settle(offset_.x(), velocity_.x(), page.width()),
                          settle(offset_.y(), velocity_.y(), page.height())});
  }
  const QPointF resting = restingOffset(offset_);
  // A release past an end springs back to that end, whatever the velocity.
  if (resting != offset_) return resting;
  const bool flicked = std::hypot(velocity_.x(), velocity_.y()) > kFlickSpeed;
  // A flick at 2 points/ms glides 650 points further, clamped to the range.
  return flicked ? restingOffset(offset_ + velocity_ * kGlideMilliseconds) : offset_;
}

void ScrollView::endDragging() {
  dragging_ = false;
  GestureClaim::release(this);
  const QPointF target = releaseTarget();
  // Nothing moves after release when the target equals the current offset.
  const bool willDecelerate = target != offset_;
  if (scrollDelegate_ != nullptr) scrollDelegate_->scrollViewDidEndDragging(*this, willDecelerate);
  if (!willDecelerate) return;
  // Report the released position once more, now that the finger is off.
  notifyScroll();
  decelerating_ = true;
  const bool springingBack = restingOffset(offset_) != offset_;
  // Spring-backs and page snaps take 400 ms; free glides take 800 ms.
  glideTo(target, springingBack || pagingEnabled_ ? kSpringBackMilliseconds : kGlideDurationMilliseconds);
}

void ScrollView::glideTo(const QPointF& target, int milliseconds) {
  const QPointF start = offset_;
  motion_ = Animation::start(
      this, milliseconds, 0.0, 1.0,
      [this, start, target](double t) { applyOffset(start + (target - start) * t); },
      [this] {
        const bool wasDecelerating = decelerating_;
        const bool wasAnimating = animatingProgrammatically_;
        // Flags are cleared before the delegate calls, so callbacks see the view at rest and may
        // start a new motion.
        decelerating_ = false;
        animatingProgrammatically_ = false;
        if (scrollDelegate_ == nullptr) return;
        if (wasDecelerating) scrollDelegate_->scrollViewDidEndDecelerating(*this);
        if (wasAnimating) scrollDelegate_->scrollViewDidEndScrollingAnimation(*this);
      });
}

void ScrollView::stopMotion() {
  if (!motion_.isRunning()) return;
  // Stop where the motion is now, without jumping to its end.
  motion_.stop();
  decelerating_ = false;
  animatingProgrammatically_ = false;
}

// The widget that took the press gets a release far outside itself, so a
// button under the finger goes back up without firing.
void ScrollView::cancelPress() {
  QPointer<QWidget> widget = pressed_;
  pressed_ = nullptr;
  if (!widget) return;
  // A point this far away lies outside any widget, so the release counts as ending off the widget.
  const QPointF outside(-100000, -100000);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, widget->mapToGlobal(outside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  const bool wasTracking = tracking_;
  // With tracking_ false, handleMouse lets this synthetic release pass. Tracking is restored
  // afterwards so the drag continues.
  tracking_ = false;  // let the release through this filter
  QApplication::sendEvent(widget, &release);
  tracking_ = wasTracking;
}

}  // namespace platform::ui
