#pragma once

#include <QString>

namespace platform::ui {

// Stands in for the phone's on-screen keyboard. When the focus moves into a
// text input from outside one, the keyboard "will show"; when it leaves text
// inputs, it "will hide". Both are posted on the default notification centre
// with the keyboard's end frame (in window coordinates) under kEndFrameKey.
class Keyboard {
 public:
  static inline const QString kWillShowNotification = QStringLiteral("KeyboardWillShowNotification");
  static inline const QString kWillHideNotification = QStringLiteral("KeyboardWillHideNotification");
  static inline const QString kEndFrameKey = QStringLiteral("KeyboardFrameEndUserInfoKey");
  // A phone's portrait keyboard, in points.
  static constexpr int kHeight = 216;

  // Starts watching the focus; later calls do nothing. Main thread only.
  static void install();
};

}  // namespace platform::ui
