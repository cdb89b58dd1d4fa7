/*
 * Sets the process-wide default bar look first, so that bars made later take it, then applies the
 * same values directly to the given controller's bar, which already exists.
 */
#include "app/NavigationBarAppearance.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVStyle.h"

void setUpNavigationBarAppearance(platform::ui::NavigationController* existing) {
  using platform::ui::NavigationBar;
  const NavigationBar::Appearance appearance{QVStyle::kNavigationBarColor, NavigationBar::Style::Black};
  NavigationBar::setDefaultAppearance(appearance);
  // A null controller is allowed; only the default changes then.
  if (existing == nullptr) return;
  NavigationBar* bar = existing->navigationBar();
  bar->setBarTintColor(appearance.barTintColor);
  bar->setStyle(appearance.style);
}
