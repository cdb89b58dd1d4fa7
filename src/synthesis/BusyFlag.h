#pragma once

#include <atomic>

namespace synthesis {

// Lets one caller in at a time and turns the others away instead of making them wait.
class BusyFlag {
 public:
  // Testing and setting are one step, so two callers can never both get in.
  bool tryEnter() { return !busy_.exchange(true); }
  void leave() { busy_.store(false); }
  bool isBusy() const { return busy_.load(); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace synthesis
