#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// A timer that runs `tick` on the main thread every interval until it is
// stopped or destroyed. Screens take a factory for it, so that tests can
// drive the ticks themselves.
class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
  virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

using RepeatingTimerFactory = std::function<std::unique_ptr<RepeatingTimer>()>;

// A timer on the main thread's event loop.
std::unique_ptr<RepeatingTimer> makeMainLoopTimer();

}  // namespace platform
