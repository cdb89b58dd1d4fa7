/*
 * Holds one process-wide pace in an atomic, read and written with relaxed ordering since it is a
 * lone flag. When the pace is instant, paced durations fall to at most one millisecond, and
 * ScopedPace puts back the pace it found.
 */
#include "platform/ui/Pace.h"

#include <algorithm>
#include <atomic>

namespace platform::ui {
namespace {

std::atomic<Pace> currentPace{Pace::Natural};

}  // namespace

void setPace(Pace pace) { currentPace.store(pace, std::memory_order_relaxed); }

Pace pace() { return currentPace.load(std::memory_order_relaxed); }

std::chrono::milliseconds paced(std::chrono::milliseconds natural) {
  if (pace() == Pace::Natural) return natural;
  // min keeps a natural length of zero at zero rather than raising it to one.
  return std::min(natural, std::chrono::milliseconds(1));
}

int pacedMilliseconds(int natural) {
  return static_cast<int>(paced(std::chrono::milliseconds(natural)).count());
}

ScopedPace::ScopedPace(Pace pace) : earlier_(platform::ui::pace()) { setPace(pace); }

ScopedPace::~ScopedPace() { setPace(earlier_); }

}  // namespace platform::ui
