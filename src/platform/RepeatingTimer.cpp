/*
 * Wraps a QTimer owned by the object. start swaps the single tick connection and restarts the
 * timer; stop halts it and disconnects.
 */
#include "platform/RepeatingTimer.h"

#include <QTimer>

namespace platform {

namespace {

class MainLoopTimer final : public RepeatingTimer {
 public:
  void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
    // Dropping the previous connection keeps a restart from firing both the old and the new tick.
    QObject::disconnect(connection_);
    connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    timer_.start(interval);
  }
  void stop() override {
    timer_.stop();
    QObject::disconnect(connection_);
  }
  bool isRunning() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<RepeatingTimer> makeMainLoopTimer() { return std::make_unique<MainLoopTimer>(); }

}  // namespace platform
