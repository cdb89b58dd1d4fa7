#pragma once

namespace platform::ui {
class ScreenController;
class ScrollView;
}  // namespace platform::ui

// The navigation bar over a page whose header picture scrolls away under it:
// clear (or half clear) at rest, opaque once the content has scrolled
// `threshold` points. Alphas are capped to [0, 1].
namespace QVNavigationBarFade {

// The home page's rule: (3b + y) / (3b + T), b the bar height.
double homeAlpha(double offsetY, double threshold, double barHeight);
// Every other page: y / T.
double pageAlpha(double offsetY, double threshold);

// Lays the bar colour at `alpha` behind the bar of `screen`'s stack and drops
// the bar's bottom hairline. Nothing when the screen is in no stack.
void apply(platform::ui::ScreenController& screen, double alpha);

// Such a page does not pull down past its top: an offset above 1 point
// goes back to 0.
void stopAtTop(platform::ui::ScrollView& scrollView);

}  // namespace QVNavigationBarFade
