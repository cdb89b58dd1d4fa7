#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

class NavigationController;

// Pops a stack's top screen when the user drags rightward anywhere on it.
// Watches the mouse application-wide, so screens need do nothing for it; a
// drag that starts on something that can still scroll left scrolls instead,
// and one that starts on a horizontal slider moves the slider.
class SwipeBackGesture : public QObject {
  Q_OBJECT
 public:
  explicit SwipeBackGesture(NavigationController& stack);
  ~SwipeBackGesture() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isOnTopScreen(QWidget* widget) const;
  // Whether a rightward drag from widget is its own: a horizontal slider, or
  // something that can still scroll left.
  bool takesRightwardDrags(QWidget* widget) const;
  void start(const QPointF& position, quint64 time);
  void cancelPress();
  void reset();

  struct SeenEvent {
    int type = 0;
    quint64 time = 0;
    QPointF position;
    bool operator==(const SeenEvent&) const = default;
  };

  NavigationController& stack_;
  SeenEvent lastSeen_;
  QPointer<QWidget> pressed_;
  QPointF startPosition_;
  QPointF lastPosition_;
  quint64 lastMoveTime_ = 0;  // event timestamp, milliseconds
  double speed_ = 0.0;        // points per millisecond, rightward
  bool tracking_ = false;
  bool active_ = false;
};

}  // namespace platform::ui
