#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Calls handed to the thread this object lives on, run there by its event
// loop one per posted event, in the order they were posted. Qt's event queue
// carries only the wake-up; the calls pass under a lock of ours, so a thread
// checker sees the hand-over (the system's Qt is not built with one, and its
// own locks are invisible to it). Callable from any thread.
class PostedCalls : public QObject {
 public:
  PostedCalls() = default;
  PostedCalls(const PostedCalls&) = delete;
  PostedCalls& operator=(const PostedCalls&) = delete;

  void post(std::function<void()> call);

 protected:
  // Each of our events; the event itself is not looked at, since its fields
  // were written on the posting thread before Qt's hand-over.
  void customEvent(QEvent* event) override;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace platform
