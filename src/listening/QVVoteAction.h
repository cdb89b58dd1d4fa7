#pragma once

#include "listening/QVVoteChange.h"
#include "network/QVUserChange.h"

#include <functional>

// The signed-in user votes for a song or takes the vote back: the song shows
// the change at once (the vote and its count), the request goes to the
// service, and a refused change is put back, so no page keeps showing a vote
// the service did not take.
//
// Taps can come faster than the answers. While votes of one song are under
// way, every song model they touched shows the latest tap; once the last
// answer is in, each shows what the service took (the last change it
// accepted, or the state before the first of them) with the count that goes
// with it. The change finishes when the page that made it closes first.
// Main thread only.
class QVVoteAction {
 public:
  using Outcome = QVChangeOutcome;
  // Called on the main thread when this change's answer is in, after the
  // models have been set as above.
  using OutcomeHandler = std::function<void(Outcome)>;

  // Shows `change` on its song (which may show it already) and sends it.
  // Nothing happens for a song without an id.
  static void send(const QVVoteChange& change, OutcomeHandler outcome = {});
};
