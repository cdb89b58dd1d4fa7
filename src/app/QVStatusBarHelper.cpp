/*
 * Wraps the global status bar; each show method sets the style before unhiding, so the bar appears
 * already styled.
 */
#include "app/QVStatusBarHelper.h"

#include "platform/StatusBar.h"

using platform::StatusBar;

void QVStatusBarHelper::hideStatusBar() { StatusBar::setHidden(true); }

void QVStatusBarHelper::showDefaultStatusBar() {
  StatusBar::setStyle(StatusBar::Style::Default);
  StatusBar::setHidden(false);
}

void QVStatusBarHelper::showLightContentStatusBar() {
  StatusBar::setStyle(StatusBar::Style::LightContent);
  StatusBar::setHidden(false);
}
