/*
 * Static helpers that hide the status bar or show it styled.
 */
#pragma once

class QVStatusBarHelper {
 public:
  static void hideStatusBar();
  static void showDefaultStatusBar();
  static void showLightContentStatusBar();
};
