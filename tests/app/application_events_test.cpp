/*
 * Checks two app-level adapters. ApplicationEvents turns each desktop application state into the
 * delegate's own state, and QVStatusBarHelper's hide and show calls reach the platform status bar
 * with the chosen style.
 */
#include "app/ApplicationEvents.h"
#include "app/QVAppDelegate.h"
#include "app/QVStatusBarHelper.h"
#include "platform/StatusBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = QVAppDelegate::ApplicationState;

// Inactive maps to Inactive, Active to Active, and both Hidden and Suspended to Background. The
// table ends with Active twice, so a change to the state already held is covered too.
TEST(ApplicationEvents, DesktopStatesBecomeTheDelegatesApplicationStates) {
  struct Step {
    Qt::ApplicationState desktop;
    State expected;
  };
  // Starting active, as after launch.
  const std::vector<Step> steps = {
      {Qt::ApplicationInactive, State::Inactive},    {Qt::ApplicationActive, State::Active},
      {Qt::ApplicationHidden, State::Background},    {Qt::ApplicationInactive, State::Inactive},
      {Qt::ApplicationSuspended, State::Background}, {Qt::ApplicationActive, State::Active},
      {Qt::ApplicationActive, State::Active},
  };
  QVAppDelegate delegate;
  ApplicationEvents events(delegate);
  // Making the delegate active first means the opening Inactive step is a real change away from
  // Active.
  delegate.applicationDidBecomeActive();
  for (const Step& step : steps) {
    events.applicationStateChanged(step.desktop);
    EXPECT_EQ(delegate.applicationState(), step.expected) << "after desktop state " << step.desktop;
  }
}

TEST(QVStatusBarHelper, HidesAndShowsInEitherStyle) {
  using platform::StatusBar;
  QVStatusBarHelper::hideStatusBar();
  EXPECT_TRUE(StatusBar::isHidden());
  QVStatusBarHelper::showLightContentStatusBar();
  EXPECT_FALSE(StatusBar::isHidden());
  EXPECT_EQ(StatusBar::style(), StatusBar::Style::LightContent);
  // Hiding between the two shows checks that the default-style show makes a hidden bar visible,
  // not just restyles a visible one.
  QVStatusBarHelper::hideStatusBar();
  QVStatusBarHelper::showDefaultStatusBar();
  EXPECT_FALSE(StatusBar::isHidden());
  EXPECT_EQ(StatusBar::style(), StatusBar::Style::Default);
}

}  // namespace
