/*
 * Dismisses a screen's whole navigation stack, or the screen alone when it is in none, animated
 * either way.
 */
#include "social/QVScreenSupport.h"

#include "platform/ui/NavigationController.h"

void dismissOwnStack(platform::ui::ScreenController& screen) {
  if (auto* stack = screen.navigationController()) {
    stack->dismissScreen(true);
  } else {
    screen.dismissScreen(true);
  }
}
