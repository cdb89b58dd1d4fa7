/*
 * Drives a QVariantAnimation owned by `owner` and returns a handle that tracks it through a
 * QPointer, so the handle reads as not running once the object is deleted. On finish the last step
 * is forced to `to`, the animation schedules its own deletion, and `done` runs. stop disconnects
 * first, so neither of these runs.
 */
#include "platform/ui/Animation.h"

#include "platform/ui/Pace.h"

#include <QEasingCurve>

namespace platform::ui {

Animation Animation::start(QObject* owner, int milliseconds, double from, double to,
                           std::function<void(double)> step, std::function<void()> done) {
  auto* animation = new QVariantAnimation(owner);
  animation->setDuration(pacedMilliseconds(milliseconds));
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                   [step](const QVariant& value) { step(value.toDouble()); });
  QObject::connect(animation, &QVariantAnimation::finished, animation, [animation, step, to, done] {
    // Reports exactly `to`, so the final value reaches `step`.
    step(to);
    animation->deleteLater();
    if (done) done();
  });
  Animation handle;
  handle.animation_ = animation;
  animation->start();
  return handle;
}

bool Animation::isRunning() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

void Animation::finishNow() {
  // Setting the time to the full duration makes Qt finish the animation, which fires the finished
  // handler above.
  if (isRunning()) animation_->setCurrentTime(animation_->duration());
}

}  // namespace platform::ui

namespace platform::ui {

void Animation::stop() {
  if (animation_ == nullptr) return;
  // Removes the step and done connections before stopping, so a stopped animation reports nothing
  // more.
  animation_->disconnect();
  animation_->stop();
  animation_->deleteLater();
  animation_ = nullptr;
}

}  // namespace platform::ui
