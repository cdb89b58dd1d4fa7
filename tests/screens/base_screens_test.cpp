/*
 * Tests the shared screen pieces. These include the base screen's background and its text or image
 * title, and the bar-button builders with their width rule, side, edge shift and tap action. Also
 * covered are the safe index and subview helpers, the app font's CJK fallback, and the progress
 * slider's track, dragging and clamping. Every case builds its own widgets, and none depends on
 * another.
 */
#include "UiTestHelpers.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "screens/QVBarButtons.h"
#include "screens/QVBaseVC.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVProgressSlider.h"
#include "screens/QVSafeAccess.h"
#include "screens/QVStyle.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using platform::ui::ScreenController;

TEST(QVBaseVC, LoadsOnTheAppBackground) {
  QVBaseVC screen;
  const QWidget* view = screen.view();
  EXPECT_TRUE(view->autoFillBackground());
  // The view fills its own background, so the palette's Window colour is what actually shows.
  EXPECT_EQ(view->palette().color(QPalette::Window), QColor(235, 241, 241));
}

TEST(QVBaseVC, TitleIsAWhiteCentredLabelAcrossTheBarsMiddle) {
  QVBaseVC screen;
  screen.setTitle("我的歌曲");
  auto* label = qobject_cast<QLabel*>(screen.navigationItem().titleView());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "我的歌曲");
  // The label keeps a fixed 215 by 44 size rather than one fitted to its text; the text's own
  // width is what titleWidth reports.
  EXPECT_EQ(label->size(), QSize(375 - 160, 44));
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  EXPECT_EQ(label->font().pixelSize(), 16);
  EXPECT_EQ(label->font().families().value(0), "FZLTHJW--GB1-0");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(screen.titleKind(), QVBaseVC::TitleKind::Text);

  const double width = QFontMetricsF(QVStyle::font(16)).horizontalAdvance("我的歌曲");
  // titleWidth is the font's advance for the title text, rounded up to a whole pixel.
  EXPECT_EQ(screen.titleWidth(), std::ceil(width));
  EXPECT_GT(screen.titleWidth(), 16 * 3);  // four Chinese characters, so a CJK font drew them
}

TEST(QVStyle, TheAppFontDrawsChineseWithTheCjkFallback) {
  const QFont font = QVStyle::font(16);
  EXPECT_EQ(font.families().value(0), "FZLTHJW--GB1-0");
  // QFontInfo gives the family actually matched, so a system without the named font passes as long
  // as a Noto Sans CJK fallback was chosen.
  const QString family = QFontInfo(font).family();
  EXPECT_TRUE(family == "FZLTHJW--GB1-0" || family.startsWith("Noto Sans CJK")) << family.toStdString();
  EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x6B4C)));  // 歌
}

TEST(QVBaseVC, TitleImageTakesTheImagesWidth) {
  QVBaseVC screen;
  QPixmap logo(90, 30);
  logo.fill(Qt::red);
  screen.setTitleImage(logo);
  QWidget* title = screen.navigationItem().titleView();
  ASSERT_NE(title, nullptr);
  // An image title takes the pixmap's own size, and titleWidth is that width.
  EXPECT_EQ(title->size(), QSize(90, 30));
  EXPECT_EQ(screen.titleWidth(), 90);
  EXPECT_EQ(screen.titleKind(), QVBaseVC::TitleKind::Image);
}

TEST(TextBarButtonWidth, IsTheTextPlus22AtLeast66RoundedUp) {
  struct Case {
    double textWidth;
    int width;
  };
  // Width is max(66, ceil(textWidth + 22)): 43.9 gives 65.9 and so 66, 44.01 gives 66.01, which
  // rounds up to 67, and 48.2 gives 70.2, which becomes 71.
  const Case cases[] = {{0, 66}, {28, 66}, {43.9, 66}, {44, 66}, {44.01, 67}, {48.2, 71}, {100, 122}};
  for (const Case& c : cases) EXPECT_EQ(textBarButtonWidth(c.textWidth), c.width) << c.textWidth;
}

TEST(BarButtons, EachBuilderPutsItsButtonOnItsSideWithItsSizeAndShift) {
  QPixmap image(20, 20);
  image.fill(Qt::white);
  const QString longText = "保存并发布这首歌曲";
  // The same rule applied to 14-pixel text; the assertion makes sure this case really exceeds the
  // 66 minimum.
  const int longWidth =
      static_cast<int>(std::ceil(QFontMetricsF(QVStyle::font(14)).horizontalAdvance(longText) + 22));
  ASSERT_GT(longWidth, 66);

  // Each case names a builder, the side its button should land on, the expected size, and how far
  // the button shifts toward its edge.
  struct Case {
    const char* name;
    std::function<NavigationIOS7BarButton*(ScreenController&, BarButtonAction)> build;
    bool left;
    QSize size;
    int shift;
    QColor textColor;  // invalid: an image button
  };
  const std::vector<Case> cases = {
      {"back",
       [](ScreenController& s, BarButtonAction a) { return setUpBackBtn(s, a); },
       true,
       {66, 44},
       22,
       {}},
      {"left image",
       [&](ScreenController& s, BarButtonAction a) { return setUpLeftBtnWithImage(s, image, image, a); },
       true,
       {66, 44},
       22,
       {}},
      {"right image",
       [&](ScreenController& s, BarButtonAction a) { return setUpRightBtnWithImage(s, image, image, a); },
       false,
       {66, 44},
       22,
       {}},
      {"left text",
       [](ScreenController& s, BarButtonAction a) { return setUpLeftBtnWithText(s, "完成", a); },
       true,
       {66, 44},
       22,
       Qt::white},
      {"right text",
       [](ScreenController& s, BarButtonAction a) { return setUpRightBtnWithText(s, "完成", a); },
       false,
       {66, 44},
       22,
       Qt::white},
      {"right long coloured text",
       [&](ScreenController& s, BarButtonAction a) {
         // Text wider than the minimum widens the button to longWidth.
         return setUpRightBtnWithText(s, longText, Qt::cyan, a);
       },
       false,
       {longWidth, 44},
       22,
       Qt::cyan},
      {"left coloured text",
       [](ScreenController& s, BarButtonAction a) { return setUpLeftBtnWithText(s, "取消", Qt::gray, a); },
       true,
       {66, 44},
       22,
       Qt::gray},
      {"right text and image",
       [&](ScreenController& s, BarButtonAction a) {
         // With both text and an image, the edge shift is 11 instead of 22.
         return setUpRightBtnWithText(s, "5", Qt::white, image, image, a);
       },
       false,
       {66, 44},
       11,
       Qt::white},
  };
  for (const Case& c : cases) {
    // A fresh screen for each case, so no earlier button already occupies the side being checked.
    ScreenController screen;
    int taps = 0;
    NavigationIOS7BarButton* button = c.build(screen, [&taps] { ++taps; });
    ASSERT_NE(button, nullptr) << c.name;
    QWidget* placed = c.left ? screen.navigationItem().leftItem() : screen.navigationItem().rightItem();
    EXPECT_EQ(placed, button) << c.name;
    EXPECT_EQ(button->isLeftButton(), c.left) << c.name;
    EXPECT_EQ(button->size(), c.size) << c.name;
    EXPECT_EQ(button->edgeShift(), c.shift) << c.name;
    // The shift appears as an inset on the button's outer side only: the left for left buttons,
    // the right for right ones.
    const QMargins insets = c.left ? QMargins(c.shift, 0, 0, 0) : QMargins(0, 0, c.shift, 0);
    EXPECT_EQ(button->alignmentRectInsets(), insets) << c.name;
    // The button is shown so the helper's click reaches it, and the builder's action must run
    // exactly once.
    button->show();
    tunora::test::click(button);
    EXPECT_EQ(taps, 1) << c.name;
  }
}

TEST(BarButtons, ANewButtonReplacesTheOldOneOnItsSide) {
  ScreenController screen;
  QPointer<NavigationIOS7BarButton> first = setUpRightBtnWithText(screen, "下一步", {});
  NavigationIOS7BarButton* second = setUpRightBtnWithText(screen, "完成", {});
  // The replaced button is left for deferred deletion, so posted deletions are flushed before the
  // QPointer is checked for null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(screen.navigationItem().rightItem(), second);
  EXPECT_TRUE(first.isNull());
}

// safeObjectAtIndex returns an optional: the element when the index is in range, nullopt past the
// end, including index 0 of an empty container.
TEST(SafeAccess, ReadingPastTheEndYieldsNothing) {
  const std::vector<int> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(safeObjectAtIndex(five, 4), 5);
  EXPECT_EQ(safeObjectAtIndex(five, 5), std::nullopt);
  EXPECT_EQ(safeObjectAtIndex(std::vector<int>{}, 0), std::nullopt);
  const QList<QString> lines = {"一", "二"};
  EXPECT_EQ(safeObjectAtIndex(lines, 1), "二");
  EXPECT_EQ(safeObjectAtIndex(lines, 2), std::nullopt);
}

TEST(SafeAccess, AViewIsNeverAddedToItselfOrBelowItself) {
  QWidget root;
  auto* child = new QWidget(&root);
  auto* grandchild = new QWidget(child);

  // Making a view its own child, or putting a view under one of its own descendants, returns false
  // and leaves every parent as it was.
  EXPECT_FALSE(safeAddSubview(&root, &root));
  EXPECT_FALSE(safeAddSubview(grandchild, child));
  EXPECT_EQ(child->parentWidget(), &root);
  EXPECT_EQ(grandchild->parentWidget(), child);
  EXPECT_EQ(root.parentWidget(), nullptr);

  auto* loose = new QWidget;
  EXPECT_TRUE(safeAddSubview(grandchild, loose));
  EXPECT_EQ(loose->parentWidget(), grandchild);
  // Moving a view up the tree is allowed: grandchild leaves child and goes under root.
  EXPECT_TRUE(safeAddSubview(&root, grandchild));
  EXPECT_EQ(grandchild->parentWidget(), &root);
}

TEST(SafeAccess, AnAddedViewKeepsBeingHiddenOnlyWhenHiddenOnPurpose) {
  QWidget root;
  root.show();
  auto* shown = new QWidget;
  auto* hidden = new QWidget;
  hidden->hide();
  // A widget hidden on purpose before being added stays hidden, while one never hidden becomes
  // visible under its shown parent.
  safeAddSubview(&root, shown);
  safeAddSubview(&root, hidden);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(hidden->isVisible());
}

TEST(QVProgressSlider, TrackIsTheBoundsAtTheSlidersFullHeight) {
  QVProgressSlider slider;
  slider.resize(200, 19);
  // trackRect keeps the given rectangle's x, y and width but takes the slider's own height of 19.
  EXPECT_EQ(slider.trackRect(QRect(0, 8, 200, 2)), QRect(0, 8, 200, 19));
  EXPECT_EQ(slider.trackRect(QRect(10, 0, 50, 40)), QRect(10, 0, 50, 19));
}

TEST(QVProgressSlider, PressingAndDraggingMovesTheValueAndReportsTheTouch) {
  QVProgressSlider slider;
  slider.resize(200, 19);
  slider.show();
  QSignalSpy pressed(&slider, &QAbstractSlider::sliderPressed);
  QSignalSpy released(&slider, &QAbstractSlider::sliderReleased);

  // Position maps to fraction across the 200-pixel width: x 50 gives 0.25, x 150 gives 0.75, and a
  // release at 260, past the end, clamps to 1.0.
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 9));
  EXPECT_DOUBLE_EQ(slider.fraction(), 0.25);
  EXPECT_TRUE(slider.isSliderDown());
  QTest::mouseMove(&slider, QPoint(150, 9));
  EXPECT_DOUBLE_EQ(slider.fraction(), 0.75);
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(260, 9));
  EXPECT_DOUBLE_EQ(slider.fraction(), 1.0);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(released.count(), 1);

  // Fractions below zero and NaN both come out as 0.
  slider.setFraction(-3);
  EXPECT_DOUBLE_EQ(slider.fraction(), 0.0);
  slider.setFraction(std::nan(""));
  EXPECT_DOUBLE_EQ(slider.fraction(), 0.0);
}

}  // namespace
