/*
 * Clicks a widget carrying a four-tap recognizer and checks that its callback fires once per four
 * quick clicks, and that a pause throws away a partial count.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(TapGestureRecognizer, CountsOnlyTapsInQuickSuccession) {
  QWidget widget;
  widget.resize(100, 44);
  int recognized = 0;
  new TapGestureRecognizer(&widget, 4, [&] { ++recognized; });
  widget.show();
  const auto taps = [&](int count) {
    for (int tap = 0; tap < count; ++tap)
      QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 22));
  };

  taps(3);
  EXPECT_EQ(recognized, 0);
  taps(1);
  EXPECT_EQ(recognized, 1);
  // A pause starts the count again.
  taps(3);
  QTest::qWait(TapGestureRecognizer::kTapIntervalMilliseconds + 100);
  taps(3);
  EXPECT_EQ(recognized, 1);
  taps(1);
  EXPECT_EQ(recognized, 2);
  // Eight quick taps make two full groups of four, taking the count from 2 to 4.
  taps(8);
  EXPECT_EQ(recognized, 4);
}

}  // namespace
}  // namespace platform::ui
