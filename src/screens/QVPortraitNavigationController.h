#pragma once

#include "platform/ui/NavigationController.h"

// The app's navigation stack. The window is portrait only, so the stack
// needs nothing beyond the kit's; the type marks the stacks the app makes.
class QVPortraitNavigationController : public platform::ui::NavigationController {
  Q_OBJECT
 public:
  using NavigationController::NavigationController;
};
