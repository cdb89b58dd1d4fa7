#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

namespace platform::ui {

// A running eased animation of a value from `from` to `to`, owned by `owner`.
// `step` gets every value, `done` runs once at the end (also when the
// animation is finished early with finishNow()).
class Animation {
 public:
  Animation() = default;
  static Animation start(QObject* owner, int milliseconds, double from, double to,
                         std::function<void(double)> step, std::function<void()> done);

  bool isRunning() const;
  // Jumps to the end, running the last step and `done` now.
  void finishNow();
  // Stops where it is; `done` does not run.
  void stop();

 private:
  QPointer<QVariantAnimation> animation_;
};

}  // namespace platform::ui
