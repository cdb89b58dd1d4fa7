#pragma once

#include <QString>

// Playback times as the player shows them.
class QVTimeHelper {
 public:
  // "mm:ss" below an hour, "hh:mm:ss" from an hour on; the seconds are
  // truncated, and negative or undefined times count as 0.
  static QString formatTime(double seconds);
};
