#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QVBaseAPI;

// The requests of one owner (a view model, a screen), cancelled together
// when the owner goes away: a closed screen's requests then report nothing
// and write no cache. A group that delivers on the main thread hands every
// answer to its request's handlers there, and only while the group lives;
// as a member of its owner, destroyed with it on the main thread, it lets the
// handlers use the owner without a check of their own. Answers are still
// decoded and mapped on the request's thread. Safe to use from any thread.
class QVRequestGroup {
 public:
  enum class Delivery {
    OnRequestThread,  // handlers run on the request's thread
    OnMainThread,     // handlers run on the main thread while the group lives
  };

  explicit QVRequestGroup(Delivery delivery = Delivery::OnRequestThread);
  QVRequestGroup(const QVRequestGroup&) = delete;
  QVRequestGroup& operator=(const QVRequestGroup&) = delete;
  // Cancels every request still under way.
  ~QVRequestGroup();

  // The user's own changes on the service (a vote, a follow, a bullet, a read
  // mark): they finish even when the screen that sent them closes first, so
  // their handlers, on the main thread, reach that screen only while it lives.
  static QVRequestGroup& userChanges();

  // Adds `request` to the group and to the request queue.
  void send(const std::shared_ptr<QVBaseAPI>& request);
  void cancelAll();

  // `handler` made to run where this group delivers its answers, for work of
  // the owner's that reports from other threads beside its requests (an
  // upload to storage). Callable from any thread; the result may outlive
  // the group, and then does nothing.
  template <class... Args>
  std::function<void(Args...)> delivering(std::function<void(Args...)> handler) const {
    if (!handler) return {};
    return [deliver = deliverer(), handler = std::move(handler)](Args... args) {
      deliver([handler, args...] { handler(args...); });
    };
  }

 private:
  using Deliver = std::function<void(std::function<void()>)>;
  // Runs a call as the group delivers: at once, or posted to the main
  // thread and dropped there once the group is gone.
  Deliver deliverer() const;

  const Delivery delivery_;
  // Expires with the group, on its owner's thread.
  const std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::mutex mutex_;
  // Weak: the queue keeps a request alive while it runs, the group does not.
  std::vector<std::weak_ptr<QVBaseAPI>> requests_;
};
