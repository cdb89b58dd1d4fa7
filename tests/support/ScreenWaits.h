#pragma once

// Waits on screen controllers in UI tests.

#include "UiTestHelpers.h"
#include "platform/ui/ScreenController.h"

namespace tunora::test {

// Runs the event loop until `screen` has appeared (a push or presentation
// and its animation are over); false when it never does.
[[nodiscard]] inline bool waitUntilAppeared(const platform::ui::ScreenController& screen) {
  return waitUntil(
      [&] { return screen.appearance() == platform::ui::ScreenController::Appearance::Appeared; });
}

}  // namespace tunora::test
