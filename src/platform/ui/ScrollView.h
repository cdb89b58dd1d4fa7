#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/ListTypes.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

namespace platform::ui {

class ScrollView;

// Told of scrolling; every operation is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
};

// A view that shows part of a larger content and moves it with the finger
// (a mouse drag), the wheel, or the code. The content offset is the content
// point at the view's top left corner; the content insets add room around
// the content, so at rest the offset runs from (-left, -top) to
// (content width + right - view width, content height + bottom - view height).
// A drag may pull past those ends (by half the finger's travel) when the view
// bounces; on release it springs back, or glides on when flicked.
//
// Child widgets go into contentView(), in content coordinates.
class ScrollView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  // Not owned; clear it before the delegate goes away.
  void setScrollDelegate(ScrollViewDelegate* delegate) { scrollDelegate_ = delegate; }
  ScrollViewDelegate* scrollDelegate() const { return scrollDelegate_; }

  QWidget* contentView() const { return contentView_; }

  QPointF contentOffset() const { return offset_; }
  // Any offset is allowed here, also one outside the resting range.
  void setContentOffset(const QPointF& offset, bool animated = false);
  QSizeF contentSize() const { return contentSize_; }
  void setContentSize(const QSizeF& size);
  EdgeInsets contentInset() const { return inset_; }
  void setContentInset(const EdgeInsets& inset);

  QPointF minimumOffset() const;
  QPointF maximumOffset() const;

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isTracking() const { return tracking_; }

  void setBounces(bool bounces) { bounces_ = bounces; }
  bool bounces() const { return bounces_; }
  // Lets the content be dragged (and bounce) along an axis even when it fits.
  void setAlwaysBounceVertical(bool always) { alwaysBounceVertical_ = always; }
  void setAlwaysBounceHorizontal(bool always) { alwaysBounceHorizontal_ = always; }
  // A released drag settles on a whole multiple of the view's size.
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isScrollEnabled() const { return scrollEnabled_; }

 protected:
  // Called whenever the offset, the content or the view's size changed, to
  // place what the content shows.
  virtual void layoutContent() {}
  // The offset's latest value goes to the delegate.
  void notifyScroll();

  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct SeenEvent {
    int type = 0;
    quint64 time = 0;
    QPointF position;
    bool operator==(const SeenEvent&) const = default;
  };

  bool canScrollVertically() const;
  bool canScrollHorizontally() const;
  void applyOffset(const QPointF& offset);
  void syncScrollBars();
  void placeContentView();
  bool handleMouse(QWidget* widget, QEvent::Type type, const QPointF& position, quint64 time);
  void beginDragging(const QPointF& position);
  void dragTo(const QPointF& position, quint64 time);
  void endDragging();
  QPointF restingOffset(const QPointF& offset) const;
  QPointF releaseTarget() const;
  void glideTo(const QPointF& target, int milliseconds);
  void stopMotion();
  void cancelPress();

  ScrollViewDelegate* scrollDelegate_ = nullptr;
  QWidget* contentView_;
  QPointF offset_;
  QSizeF contentSize_;
  EdgeInsets inset_;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool pagingEnabled_ = false;
  bool scrollEnabled_ = true;

  // Touch tracking.
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool lockVertical_ = false;
  bool lockHorizontal_ = false;
  QPointer<QWidget> pressed_;
  QPointF pressPosition_;
  QPointF dragStartPosition_;
  QPointF dragStartOffset_;
  QPointF lastPosition_;
  quint64 lastTime_ = 0;
  QPointF velocity_;  // offset change, points per millisecond
  SeenEvent lastSeen_;
  Animation motion_;
  bool animatingProgrammatically_ = false;
};

}  // namespace platform::ui
