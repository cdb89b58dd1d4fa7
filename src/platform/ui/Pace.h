#pragma once

#include <chrono>

namespace platform::ui {

// The pace of what is there only for the eye: animations, and the pauses
// that let a person take in a state (the end of a refresh, a status
// message). The program runs them at their natural length. A test process
// sets them to a moment, so that a case waits for the event that ends them
// rather than for a person; the order of events stays, since a moment still
// ends on a later turn of the event loop.
enum class Pace { Natural, Instant };

void setPace(Pace pace);
Pace pace();

// `natural` at the current pace: itself, or one millisecond when instant.
std::chrono::milliseconds paced(std::chrono::milliseconds natural);
int pacedMilliseconds(int natural);

// Sets a pace for its lifetime and puts the earlier one back.
class ScopedPace {
 public:
  explicit ScopedPace(Pace pace);
  ~ScopedPace();
  ScopedPace(const ScopedPace&) = delete;
  ScopedPace& operator=(const ScopedPace&) = delete;

 private:
  Pace earlier_;
};

}  // namespace platform::ui
