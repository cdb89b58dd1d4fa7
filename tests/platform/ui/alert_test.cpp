/*
 * Drives AlertController inside a real window whose root is a navigation stack over one blank
 * screen. Each test presents an alert from the stack's top screen and waits for the presentation
 * callback before looking at widgets. Buttons are found by the object name "alertAction" and put
 * in the order they appear in the window, so the tests check on-screen layout rather than the
 * order actions were added. Actions are pressed with simulated clicks, and waitUntil and
 * waitForMainQueue let queued work run before outcomes are checked.
 */
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include "UiTestHelpers.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

using tunora::test::click;
using tunora::test::findByText;
using tunora::test::shownText;
using tunora::test::waitUntil;
using Style = AlertAction::Style;

class AlertTest : public ::testing::Test {
 protected:
  // A fresh window and stack per test keep one test's presented alert from leaking into the next.
  void SetUp() override {
    window = std::make_unique<Window>();
    stack = new NavigationController(new ScreenController());
    window->setRootScreen(stack);
    window->makeKeyAndVisible();
  }

  // Presents `alert` from the stack's screen and waits until it is up.
  void present(AlertController* alert) {
    bool shown = false;
    // The completion flag is captured by reference and the wait below spins until it flips, so
    // present returns only once the alert is fully up.
    ASSERT_TRUE(stack->topScreen()->presentScreen(alert, true, [&] { shown = true; }));
    ASSERT_TRUE(waitUntil([&] { return shown; }));
  }

  QStringList buttonTexts(AlertController* alert) {
    QStringList texts;
    auto buttons = alert->view()->findChildren<QPushButton*>("alertAction");
    // Sorting by row first and column second gives reading order; for a side-by-side pair both
    // buttons share a y, so x decides.
    std::sort(buttons.begin(), buttons.end(), [&](QPushButton* a, QPushButton* b) {
      const QPoint pa = a->mapTo(window.get(), QPoint());
      const QPoint pb = b->mapTo(window.get(), QPoint());
      return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (auto* button : buttons) texts << button->text();
    return texts;
  }

  std::unique_ptr<Window> window;
  NavigationController* stack = nullptr;
};

struct OrderCase {
  AlertController::Style style;
  std::vector<std::pair<QString, Style>> actions;
  QStringList shown;  // top to bottom, left to right
};

TEST_F(AlertTest, CancelActionTakesItsPlace) {
  const std::vector<OrderCase> cases = {
      {AlertController::Style::Alert, {{"确定", Style::Default}, {"取消", Style::Cancel}}, {"取消", "确定"}},
      {AlertController::Style::Alert,
       {{"一", Style::Default}, {"取消", Style::Cancel}, {"二", Style::Default}},
       {"一", "二", "取消"}},
      {AlertController::Style::Alert, {{"确定", Style::Cancel}}, {"确定"}},
      {AlertController::Style::ActionSheet,
       {{"取消", Style::Cancel}, {"相册", Style::Default}, {"拍照", Style::Default}},
       {"相册", "拍照", "取消"}},
      {AlertController::Style::ActionSheet,
       {{"举报", Style::Destructive}, {"取消", Style::Cancel}},
       {"举报", "取消"}},
  };
  // In a two-button alert the cancel action goes first on the left, but with three buttons it
  // drops to the bottom. In an action sheet it ends up last wherever it was added, below a
  // destructive action. A lone cancel stays on its own.
  for (const auto& c : cases) {
    auto* alert = new AlertController("标题", {}, c.style);
    for (const auto& [title, style] : c.actions) alert->addAction({title, style, {}});
    present(alert);
    EXPECT_EQ(buttonTexts(alert), c.shown) << c.shown.join(",").toStdString();
    // Dismissing without animation clears the presented alert before the next case presents
    // another.
    stack->dismissScreen(false);
  }
}

TEST_F(AlertTest, PressingAnActionClosesTheAlertAndThenRunsOnlyItsHandler) {
  auto* alert = new AlertController("取消关注", {}, AlertController::Style::Alert);
  int cancelled = 0;
  int confirmed = 0;
  bool alertGoneFirst = false;
  alert->addAction({"取消", Style::Cancel, [&] { ++cancelled; }});
  alert->addAction({"确定", Style::Default, [&] {
                      ++confirmed;
                      // Recorded inside the handler, so it shows the alert had already been
                      // dismissed when the handler ran.
                      alertGoneFirst = stack->presentedScreen() == nullptr;
                    }});
  present(alert);
  EXPECT_NE(findByText(window.get(), "取消关注"), nullptr);
  // The screen underneath stays on screen behind an alert.
  EXPECT_EQ(stack->topScreen()->appearance(), ScreenController::Appearance::Appeared);

  QWidget* confirm = findByText(window.get(), "确定");
  click(confirm);
  // A second press at once, while it closes, changes nothing.
  QTest::mouseClick(confirm, Qt::LeftButton, Qt::NoModifier, confirm->rect().center());
  ASSERT_TRUE(waitUntil([&] { return confirmed == 1; }));
  EXPECT_TRUE(alertGoneFirst);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(findByText(window.get(), "取消关注"), nullptr);
  // Letting queued work finish before the last check catches a second handler run that the double
  // press might have scheduled late.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(confirmed, 1);
}

TEST_F(AlertTest, TitleAndMessageAreShown) {
  auto* alert = new AlertController({}, "是否确认退出", AlertController::Style::Alert);
  alert->addAction({"退出", Style::Default, {}});
  present(alert);
  EXPECT_NE(findByText(window.get(), "是否确认退出"), nullptr);
  EXPECT_EQ(shownText(findByText(window.get(), "退出")), "退出");
}

TEST_F(AlertTest, TapBesideAnActionSheetIsItsCancel) {
  auto* sheet = new AlertController("分享给好友", {}, AlertController::Style::ActionSheet);
  bool cancelled = false;
  sheet->addAction({"微博", Style::Default, {}});
  sheet->addAction({"取消", Style::Cancel, [&] { cancelled = true; }});
  present(sheet);
  // This point lies outside the sheet, and a tap there is treated like pressing the sheet's cancel
  // action.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(187, 100));
  ASSERT_TRUE(waitUntil([&] { return cancelled; }));
  EXPECT_EQ(stack->presentedScreen(), nullptr);
}

TEST_F(AlertTest, TapBesideAnAlertDoesNothing) {
  auto* alert = new AlertController("标题", {}, AlertController::Style::Alert);
  bool cancelled = false;
  alert->addAction({"取消", Style::Cancel, [&] { cancelled = true; }});
  present(alert);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(187, 40));
  // Waiting for the queue gives any wrongly scheduled dismissal the chance to happen before the
  // checks.
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(stack->presentedScreen(), alert);
}

}  // namespace
}  // namespace platform::ui
