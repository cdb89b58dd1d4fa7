/*
 * Turns a scroll offset into a bar alpha, paints the bar with it, and keeps the page from pulling
 * down.
 */
#include "screens/QVNavigationBarFade.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVStyle.h"

#include <algorithm>

namespace {

double capped(double alpha) { return std::clamp(alpha, 0.0, 1.0); }

}  // namespace

double QVNavigationBarFade::homeAlpha(double offsetY, double threshold, double barHeight) {
  const double denominator = 3 * barHeight + threshold;
  // With b 44 and T 200: y -132 gives 0, y 0 gives 132/332 ≈ 0.40, and y 200 gives 1. A
  // non-positive denominator gives 1.
  return denominator > 0 ? capped((3 * barHeight + offsetY) / denominator) : 1.0;
}

double QVNavigationBarFade::pageAlpha(double offsetY, double threshold) {
  // With T 100, y 50 gives 0.5; T of 0 or below gives 1.
  return threshold > 0 ? capped(offsetY / threshold) : 1.0;
}

void QVNavigationBarFade::apply(platform::ui::ScreenController& screen, double alpha) {
  platform::ui::NavigationController* stack = screen.navigationController();
  if (stack == nullptr) return;
  QColor color = QVStyle::kNavigationBarColor;
  color.setAlphaF(static_cast<float>(capped(alpha)));
  stack->navigationBar()->setBackgroundOverlayColor(color);
  stack->navigationBar()->setShadowLineVisible(false);
}

void QVNavigationBarFade::stopAtTop(platform::ui::ScrollView& scrollView) {
  // Any y under 1 is reset, negative or not, unless the offset is already at the origin.
  if (scrollView.contentOffset().y() < 1 && scrollView.contentOffset() != QPointF(0, 0)) {
    scrollView.setContentOffset(QPointF(0, 0));
  }
}
