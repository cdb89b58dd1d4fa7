#pragma once

namespace platform::ui {
class ScreenController;
}

// The sign-in gate in front of actions that need a signed-in user with a
// complete profile: true when the user may go on; otherwise sign-in, or
// profile completion, is presented from `screen` and the action is dropped.
bool passSignInGate(platform::ui::ScreenController& screen);
