#pragma once

#include <QObject>

namespace platform::ui {

// One drag gesture runs at a time: the first gesture to claim the touch has
// it until it lets go (nested scroll views and the swipe-back drag).
class GestureClaim {
 public:
  // False when another owner holds the touch.
  static bool claim(QObject* owner);
  static void release(QObject* owner);
  static bool isHeldByOther(const QObject* owner);
};

}  // namespace platform::ui
