#pragma once

// Fixed sizes of the phone screen pieces, in points (one point is one pixel at 1x).
namespace platform::ui {

inline constexpr int kStatusBarHeight = 20;
inline constexpr int kNavigationBarHeight = 44;
// Distance of a bar item's alignment edge from the screen edge.
inline constexpr int kBarItemMargin = 16;
// Length of push, pop and modal transitions.
inline constexpr int kTransitionMilliseconds = 300;

}  // namespace platform::ui
