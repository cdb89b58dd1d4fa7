#pragma once

#include <atomic>

namespace platform {

// The phone's status bar above the app's window: shown or hidden, and drawn
// dark-on-light (Default) or light-on-dark (LightContent).
class StatusBar {
 public:
  enum class Style { Default, LightContent };

  static void setHidden(bool hidden) { hidden_ = hidden; }
  static bool isHidden() { return hidden_; }
  static void setStyle(Style style) { style_ = style; }
  static Style style() { return style_; }

 private:
  static inline std::atomic<bool> hidden_{false};
  static inline std::atomic<Style> style_{Style::Default};
};

}  // namespace platform
