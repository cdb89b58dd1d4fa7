#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace platform {

// The completion callback the system hands over when it wakes the app for
// background transfer events. The app delegate keeps it here; the download
// manager takes it once its transfers have delivered all their events.
class BackgroundSessionEvents {
 public:
  using CompletionHandler = std::function<void()>;

  static void setCompletionHandler(CompletionHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  static CompletionHandler completionHandler() {
    std::lock_guard lock(mutex_);
    return handler_;
  }
  // Reads and clears the callback in one step, so that it runs at most once.
  static CompletionHandler takeCompletionHandler() {
    std::lock_guard lock(mutex_);
    return std::exchange(handler_, nullptr);
  }

 private:
  static inline std::mutex mutex_;
  static inline CompletionHandler handler_;
};

}  // namespace platform
