#pragma once

#include "network/QVUserChange.h"

#include <functional>
#include <memory>

class QVUserModel;

// The signed-in user follows or unfollows another user: the user model shows
// the change at once, the request goes to the service, and a refused change
// is put back, so no screen keeps showing a follow the service did not take.
//
// Taps can come faster than the answers. While changes of one user are under
// way, every model they touched shows the latest tap; once the last answer is
// in, each shows what the service took (the last change it accepted, or the
// state before the first of them). The change finishes when the screen that
// made it closes first. Main thread only.
class QVFollowAction {
 public:
  using Outcome = QVChangeOutcome;
  // Called on the main thread when this change's answer is in, after the
  // models have been set as above.
  using OutcomeHandler = std::function<void(Outcome)>;

  // Shows `follow` on `user` and sends it. Nothing happens for a user without
  // an id.
  static void send(const std::shared_ptr<QVUserModel>& user, bool follow, OutcomeHandler outcome = {});
};
