#pragma once

#include "network/QVUserChange.h"

#include <functional>
#include <memory>
#include <vector>

class QVNotificationModel;

// The signed-in user reads notices: a notice shows as read at once, the mark
// goes to the service, and a refused mark is put back, so no notice keeps
// showing as read while the service holds it unread. Once the service agrees,
// the signed-in user's notice count drops (by one for a notice, to 0 for all)
// and is saved. Marks finish, and the count changes, even when the list that
// made them closes first.
//
// A notice marked by a mark of its own and by "all" at once shows read while
// either is under way, and in the end as read if either was taken. Main
// thread only.
class QVNoticeReadMarks {
 public:
  using Outcome = QVChangeOutcome;
  // Called on the main thread when the mark's answer is in, after the
  // notices and the count have been set as above.
  using OutcomeHandler = std::function<void(Outcome)>;

  // Marks `notice` read. False, and nothing is sent, for a notice that shows
  // as read already.
  static bool markRead(const std::shared_ptr<QVNotificationModel>& notice, OutcomeHandler outcome = {});
  // Marks every notice read: the `shown` ones at once, the rest on the
  // service. The service takes it only when it answers success.
  static void markAllRead(const std::vector<std::shared_ptr<QVNotificationModel>>& shown,
                          OutcomeHandler outcome = {});
};
