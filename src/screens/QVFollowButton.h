#pragma once

namespace platform::ui {
class Button;
}

// The look of every follow button: "关注" on the accent colour, "已关注" on
// light grey when selected, the add mark before the title, 12-point text,
// corners of 4.
void setUpFollowButton(platform::ui::Button& button);
