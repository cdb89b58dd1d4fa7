/*
 * Blocks are counted in one app-wide event filter that drops presses, wheel, key, touch and
 * context-menu events for widgets and windows while the count is above zero. A block adds to the
 * count when made and takes one away at most once, on release or destruction. Each press is judged
 * once per timestamp; a dropped press also drops its click's held-button moves and its release.
 */
#include "platform/ui/TransitionInputBlock.h"

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace platform::ui {
namespace {

// Sees the input of every window and widget of the app before they do.
class InputGate : public QObject {
 public:
  static InputGate& shared() {
    // Made on first use, parented to and installed on the application object, so it sees events
    // for every object; later calls return the same gate.
    static InputGate* gate = [] {
      auto* made = new InputGate(QCoreApplication::instance());
      QCoreApplication::instance()->installEventFilter(made);
      return made;
    }();
    return *gate;
  }

  void begin() {
    ++running_;
    // Never goes down, so a press can compare it with the value stored at the last press to tell
    // whether a transition began between them.
    ++transitionsBegun_;
  }
  void end() { --running_; }
  bool isBlocking() const { return running_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events for other objects, such as the application itself, always pass.
    if (!watched->isWidgetType() && !watched->isWindowType()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return takesPress(static_cast<QMouseEvent&>(*event));
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        return takesRestOfClick(static_cast<QMouseEvent&>(*event));
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
        return isBlocking();
      default:
        return false;
    }
  }

 private:
  explicit InputGate(QObject* parent) : QObject(parent) {}

  // A press reaches the window first and then each widget it is handed to;
  // all of them see the one decision, made at its first sighting.
  bool takesPress(const QMouseEvent& press) {
    // The same press reaches each object it is passed on to with its timestamp unchanged, so it
    // gets the first answer again; a double-click event follows its press.
    if (press.type() == QEvent::MouseButtonDblClick || press.timestamp() == lastPress_.timestamp) {
      return swallowingClick_;
    }
    const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool secondOfDoubleClick =
        lastPress_.timestamp != 0 && press.timestamp() - lastPress_.timestamp <= interval;
    const bool movedSinceLastPress = transitionsBegun_ != lastPress_.transitionsBegun;
    swallowingClick_ = isBlocking() || (secondOfDoubleClick && movedSinceLastPress);
    lastPress_ = {press.timestamp(), transitionsBegun_};
    return swallowingClick_;
  }

  bool takesRestOfClick(const QMouseEvent& event) {
    if (!swallowingClick_) return false;
    // Dropping lasts until the release that leaves no button down; that release is dropped too.
    if (event.type() == QEvent::MouseButtonRelease && event.buttons() == Qt::NoButton) {
      swallowingClick_ = false;
      return true;
    }
    return event.buttons() != Qt::NoButton;
  }

  struct Press {
    quint64 timestamp = 0;
    quint64 transitionsBegun = 0;
  };

  int running_ = 0;
  quint64 transitionsBegun_ = 0;
  Press lastPress_;
  bool swallowingClick_ = false;
};

}  // namespace

TransitionInputBlock::TransitionInputBlock() {
  requireMainThread("TransitionInputBlock");
  InputGate::shared().begin();
}

TransitionInputBlock::~TransitionInputBlock() { release(); }

void TransitionInputBlock::release() {
  if (!held_) return;
  held_ = false;
  InputGate::shared().end();
}

bool TransitionInputBlock::isBlocking() { return InputGate::shared().isBlocking(); }

void TransitionInputBlock::watchInput() {
  requireMainThread("TransitionInputBlock");
  InputGate::shared();
}

}  // namespace platform::ui
