/*
 * Formats elapsed time by picking the largest unit the gap reaches and flooring the count. A gap
 * under a minute, or a negative one, gives the just-now text.
 */
#include "platform/RelativeTime.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace platform {

QString relativeTimeText(double secondsSince1970, double nowSecondsSince1970) {
  const double elapsed = nowSecondsSince1970 - secondsSince1970;
  struct Unit {
    double seconds;
    const char* suffix;
  };
  // Largest unit first; a month counts as 30 days and a year as 365.
  static const std::array<Unit, 5> units = {{{365 * 86400.0, "年前"},
                                             {30 * 86400.0, "个月前"},
                                             {86400.0, "天前"},
                                             {3600.0, "小时前"},
                                             {60.0, "分钟前"}}};
  for (const Unit& unit : units) {
    if (elapsed >= unit.seconds) {
      // Example: 7,200 s is below a day but reaches an hour, so floor(7200/3600) = 2 with the hour
      // suffix. 89 s gives 1 with the minute suffix.
      return QString::number(static_cast<qint64>(std::floor(elapsed / unit.seconds))) +
             QString::fromUtf8(unit.suffix);
    }
  }
  return QStringLiteral("刚刚");
}

QString relativeTimeText(double secondsSince1970) {
  return relativeTimeText(secondsSince1970,
                          static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

}  // namespace platform
