/*
 * Tests AttributedLabel, which draws one string with per-range colours and tap actions. The
 * fixture lays out "歌手/小鱼  切换" in a 300 x 44 label, colours characters 7 and 8 (切换) as a link, and
 * counts taps on it. The tests then check painted pixels, the rectangles from rectForRange, tap
 * hit-testing, and both the per-label and static sizeThatFits measurements.
 */
#include "platform/ui/AttributedLabel.h"

#include "UiTestHelpers.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

const QColor kLink(0, 213, 250);
const QColor kGrey(170, 170, 170);

QFont font(int size) {
  QFont font;
  // A fixed CJK family makes glyph widths predictable; the measurement test relies on each
  // character advancing by about the pixel size.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(size);
  return font;
}

// Whether any pixel inside `area` of the label's picture is drawn in `color`.
bool drawsColourIn(AttributedLabel& label, const QRect& area, const QColor& color) {
  // Grabbing renders the label as it paints, and colours are compared exactly, so only glyph
  // pixels drawn at full strength match.
  const QImage picture = label.grab().toImage();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (picture.pixelColor(x, y) == color) return true;
    }
  }
  return false;
}

class AttributedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    label_.setFont(font(14));
    label_.setTextColor(kGrey);
    label_.setGeometry(0, 0, 300, 44);
    label_.setText("歌手/小鱼  切换");
    // TextRange is start then length: index 7 is 切 and 8 is 换, after the two spaces at 5 and 6.
    label_.addLink(TextRange{7, 2}, kLink, [this] { ++taps_; });
    label_.show();
  }

  QPoint centreOf(TextRange range) { return label_.rectForRange(range).center().toPoint(); }

  AttributedLabel label_;
  int taps_ = 0;
};

TEST_F(AttributedLabelTest, DrawsEachRangeInItsColour) {
  const QRect link = label_.rectForRange({7, 2}).toAlignedRect();
  const QRect name = label_.rectForRange({3, 2}).toAlignedRect();
  ASSERT_FALSE(link.isEmpty());
  // The link's rectangle must lie wholly right of 小鱼 (indices 3 and 4), showing that each range
  // maps to its own glyph positions.
  EXPECT_GT(link.left(), name.right());
  // Text in the middle of the label's height.
  EXPECT_NEAR(link.center().y(), 22, 2);

  EXPECT_TRUE(drawsColourIn(label_, link, kLink));
  EXPECT_FALSE(drawsColourIn(label_, name, kLink));
  EXPECT_TRUE(drawsColourIn(label_, name, kGrey));
  EXPECT_EQ(label_.textColorAt(8), kLink);
  // Index 6 is the second space, outside the link, so it keeps the label's grey.
  EXPECT_EQ(label_.textColorAt(6), kGrey);
}

TEST_F(AttributedLabelTest, ATapOnTheLinkRunsItsActionOnce) {
  QTest::mouseClick(&label_, Qt::LeftButton, Qt::NoModifier, centreOf({8, 1}));
  EXPECT_EQ(taps_, 1);
  // On other words, on the empty part of the label, or released off the link.
  QTest::mouseClick(&label_, Qt::LeftButton, Qt::NoModifier, centreOf({3, 1}));
  QTest::mouseClick(&label_, Qt::LeftButton, Qt::NoModifier, QPoint(290, 22));
  QTest::mousePress(&label_, Qt::LeftButton, Qt::NoModifier, centreOf({8, 1}));
  // Pressed on the link but released over 手: a tap counts only when press and release both land on
  // the link.
  QTest::mouseRelease(&label_, Qt::LeftButton, Qt::NoModifier, centreOf({1, 1}));
  EXPECT_EQ(taps_, 1);
}

TEST_F(AttributedLabelTest, NewTextDropsLinksAndColours) {
  // Setting even the same text again resets the link, so the colour returns to grey and taps no
  // longer count.
  label_.setText("歌手/小鱼  切换");
  EXPECT_EQ(label_.textColorAt(8), kGrey);
  QTest::mouseClick(&label_, Qt::LeftButton, Qt::NoModifier, centreOf({8, 1}));
  EXPECT_EQ(taps_, 0);
}

TEST_F(AttributedLabelTest, RightAlignedTextEndsAtTheRightEdge) {
  label_.setText("已完成 12/30");
  label_.setAlignment(Qt::AlignRight);
  // Range 0 with length 9 covers all of "已完成 12/30", so its right edge must reach the label's
  // 300-point width.
  EXPECT_NEAR(label_.rectForRange({0, 9}).right(), 300, 1);
}

TEST(AttributedLabelMeasure, WrapsAtTheGivenWidth) {
  AttributedLabel label;
  label.setFont(font(16));
  label.setText("我们一起唱一首新歌");
  const QSizeF oneLine = label.sizeThatFits(1000);
  EXPECT_NEAR(oneLine.width(), 9 * 16, 2);
  // At 80 points, five 16-pixel characters fit on a line, so nine characters break into lines of
  // five and four, giving twice the one-line height.
  const QSizeF wrapped = label.sizeThatFits(5 * 16);
  EXPECT_LE(wrapped.width(), 5 * 16);
  EXPECT_NEAR(wrapped.height(), 2 * oneLine.height(), 1);
  // Measuring again at the first width gives the same answer, so a narrower measurement leaves
  // nothing behind.
  EXPECT_EQ(label.sizeThatFits(1000), oneLine);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

TEST(AttributedLabelSizeTest, ALineBreakStartsANewLineAndALabelMeasuresAsItsTextDoes) {
  const double oneLine = AttributedLabel::sizeThatFits("天空", font(14), 300).height();
  ASSERT_GT(oneLine, 0);
  // The newline puts 天空 and 大地 on separate lines, doubling the height and narrowing the width to
  // one two-character line.
  EXPECT_DOUBLE_EQ(AttributedLabel::sizeThatFits("天空\n大地", font(14), 300).height(), 2 * oneLine);
  EXPECT_LT(AttributedLabel::sizeThatFits("天空\n大地", font(14), 300).width(),
            AttributedLabel::sizeThatFits("天空大地", font(14), 300).width());

  AttributedLabel label;
  label.setFont(font(14));
  label.setText("天空\n大地");
  label.addLink({3, 2}, Qt::blue, [] {});
  // Links and colours do not change the size: the label measures the same as its bare text in the
  // same font.
  EXPECT_EQ(label.sizeThatFits(300), AttributedLabel::sizeThatFits("天空\n大地", font(14), 300));
  label.setGeometry(0, 0, 300, 80);
  EXPECT_GT(label.rectForRange({3, 2}).top(), label.rectForRange({0, 2}).bottom() - 1)
      << "大地 on the second line";
}

}  // namespace
}  // namespace platform::ui
