#pragma once

// Waiting for the app's requests, in tests that link core.

#include "MainQueue.h"
#include "network/QVAPIQueue.h"

namespace tunora::test {

// Lets every request queued so far finish, then what they handed to the
// main thread run: what would follow, had a request been sent.
[[nodiscard]] inline bool waitForRequestsToSettle() {
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  return waitForMainQueue();
}

}  // namespace tunora::test
