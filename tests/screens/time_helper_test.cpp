/*
 * Checks QVTimeHelper::formatTime against a table: under 3600 s it gives mm:ss, from 3600 s on
 * hh:mm:ss with hours past two digits, fractions are dropped, and negative, NaN or infinite input
 * gives 00:00.
 */
#include "screens/QVTimeHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TimeCase {
  double seconds;
  const char* text;
};

TEST(QVTimeHelper, FormatsMinutesBelowAnHourAndHoursFromThenOn) {
  const TimeCase cases[] = {
      {0, "00:00"},
      {59.9, "00:59"},
      {60, "01:00"},
      {61.5, "01:01"},
      {3599, "59:59"},
      {3599.99, "59:59"},
      {3600, "01:00:00"},
      {3661, "01:01:01"},
      {86399, "23:59:59"},
      {360000, "100:00:00"},
      {-5, "00:00"},
      {-0.5, "00:00"},
      {std::nan(""), "00:00"},
      {std::numeric_limits<double>::infinity(), "00:00"},
  };
  for (const TimeCase& c : cases) {
    // The streamed seconds name the failing row, since every case shares this one test.
    EXPECT_EQ(QVTimeHelper::formatTime(c.seconds).toStdString(), c.text) << "for " << c.seconds << " s";
  }
}

}  // namespace
