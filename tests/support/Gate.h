#pragma once

// A gate that threads of a loopback server wait at while it is held, so that
// a test decides when an answer goes out.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tunora::test {

class Gate {
 public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // Nothing waits at the gate once the test is over.
  ~Gate() { release(); }

  void hold() {
    std::lock_guard lock(state_->mutex);
    state_->held = true;
  }
  void release() {
    {
      std::lock_guard lock(state_->mutex);
      state_->held = false;
    }
    state_->released.notify_all();
  }
  // Returns at once while the gate is open, else once it is released. The
  // waiting thread shares the state, which may outlive the gate.
  void pass() {
    const std::shared_ptr<State> state = state_;
    std::unique_lock lock(state->mutex);
    state->released.wait(lock, [&] { return !state->held; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tunora::test
