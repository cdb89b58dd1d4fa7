#pragma once

namespace platform::ui {
class ScreenController;
}

// Closes the stack `screen` stands in (or `screen` itself when it is in none).
void dismissOwnStack(platform::ui::ScreenController& screen);
