/*
 * Formats a playback time in seconds as zero-padded minutes and seconds, adding hours from one
 * hour on.
 */
#include "screens/QVTimeHelper.h"

#include <cmath>
#include <limits>

QString QVTimeHelper::formatTime(double seconds) {
  long long s = 0;
  // NaN, infinities and non-positive times become 0, and very large values saturate instead of
  // overflowing the cast.
  if (std::isfinite(seconds) && seconds > 0) {
    s = seconds >= static_cast<double>(std::numeric_limits<long long>::max())
            ? std::numeric_limits<long long>::max()
            : static_cast<long long>(seconds);
  }
  const auto two = [](long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  if (s < 3600) return two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
  // For example, 3725.9 seconds truncates to 3725 and gives 01:02:05.
  return two(s / 3600) + QLatin1Char(':') + two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
}
