#pragma once

#include <memory>
#include <mutex>
#include <vector>

class QVBaseAPI;

// The requests of one owner (a view model), cancelled together when the
// owner goes away: a closed screen's requests then report nothing and write
// no cache. Safe to use from any thread.
class QVRequestGroup {
 public:
  QVRequestGroup() = default;
  QVRequestGroup(const QVRequestGroup&) = delete;
  QVRequestGroup& operator=(const QVRequestGroup&) = delete;
  // Cancels every request still under way.
  ~QVRequestGroup();

  // The user's own changes on the service (a vote, a follow, a bullet, a read
  // mark): they finish even when the screen that sent them closes first, so
  // their handlers reach that screen only while it lives.
  static QVRequestGroup& userChanges();

  // Adds `request` to the group and to the request queue.
  void send(const std::shared_ptr<QVBaseAPI>& request);
  void cancelAll();

 private:
  std::mutex mutex_;
  // Weak: the queue keeps a request alive while it runs, the group does not.
  std::vector<std::weak_ptr<QVBaseAPI>> requests_;
};
