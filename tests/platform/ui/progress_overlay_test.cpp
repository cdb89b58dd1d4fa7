/*
 * Runs the ProgressOverlay static API against a real key window. Its root screen holds a button
 * under the tap point, so a tap shows whether an overlay lets touches through. The tests cover a
 * spinner with a status, black and absent masks, clamped progress, success and error toasts that
 * hide on their own after a time that depends on their text, delayed dismissal, and line breaking
 * of toast text. Every call goes through static functions that act on the one overlay, so TearDown
 * dismisses it to keep one test from leaking into the next.
 */
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/Window.h"

#include "UiTestHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

using namespace std::chrono_literals;
using tunora::test::findByText;
using tunora::test::waitUntil;

class ProgressOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<Window>();
    auto* screen = new ScreenController();
    window->setRootScreen(screen);
    button = new QPushButton("下面的按钮", screen->view());
    // The button covers x 137 to 237 and y 313 to 353, so the tap at (187, 333) lands on its
    // centre.
    button->setGeometry(137, 313, 100, 40);
    button->show();
    QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
    // Making the window key is what lets the overlay below find it as its host window.
    window->makeKeyAndVisible();
  }
  void TearDown() override { ProgressOverlay::dismiss(); }

  void tapMiddle() {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(187, 333));
  }

  std::unique_ptr<Window> window;
  QPushButton* button = nullptr;
  int presses = 0;
};

TEST_F(ProgressOverlayTest, StatusShowsOverTheKeyWindowWithASpinner) {
  ProgressOverlay::showStatus("准备上传...");
  ASSERT_TRUE(ProgressOverlay::isShowing());
  ProgressOverlay* overlay = ProgressOverlay::current();
  // The overlay is placed over the window made key in SetUp.
  EXPECT_EQ(overlay->window(), window.get());
  EXPECT_EQ(overlay->kind(), ProgressOverlay::Kind::Spinner);
  EXPECT_EQ(overlay->status(), "准备上传...");
  EXPECT_NE(findByText(window.get(), "准备上传..."), nullptr);
  ProgressOverlay::dismiss();
  EXPECT_FALSE(ProgressOverlay::isShowing());
  EXPECT_EQ(findByText(window.get(), "准备上传..."), nullptr);
}

TEST_F(ProgressOverlayTest, WithoutMaskTouchesReachTheScreen) {
  // show with no arguments uses no mask, so the tap below still presses the button.
  ProgressOverlay::show();
  tapMiddle();
  EXPECT_EQ(presses, 1);
}

TEST_F(ProgressOverlayTest, BlackMaskBlocksTouchesUntilDismissed) {
  ProgressOverlay::show(ProgressOverlay::Mask::Black);
  tapMiddle();
  // With the black mask up, the tap never reaches the button.
  EXPECT_EQ(presses, 0);
  ProgressOverlay::dismiss();
  tapMiddle();
  EXPECT_EQ(presses, 1);
}

TEST_F(ProgressOverlayTest, ProgressIsClampedAndKeepsItsStatus) {
  // Pairs of given and shown values: -1.0 clamps to 0.0, 1.5 clamps to 1.0, and values from 0 to 1
  // are kept.
  const std::vector<std::pair<double, double>> cases = {{0.4, 0.4}, {-1.0, 0.0}, {1.5, 1.0}, {1.0, 1.0}};
  for (const auto& [given, shown] : cases) {
    // Each call updates the one current overlay, and the status must survive every update.
    ProgressOverlay::showProgress(given, "正在上传...");
    EXPECT_EQ(ProgressOverlay::current()->kind(), ProgressOverlay::Kind::Progress);
    EXPECT_DOUBLE_EQ(ProgressOverlay::current()->progress(), shown);
    EXPECT_EQ(ProgressOverlay::current()->status(), "正在上传...");
  }
}

TEST_F(ProgressOverlayTest, SuccessAndErrorGoAwayByThemselves) {
  // Both statics share one signature, so their addresses go in one list and the same checks run
  // for each.
  for (auto show : {&ProgressOverlay::showSuccess, &ProgressOverlay::showError}) {
    show("感谢您的支持");
    ASSERT_TRUE(ProgressOverlay::isShowing());
    // These toasts use no mask, so touches still reach the screen beneath.
    EXPECT_EQ(ProgressOverlay::current()->mask(), ProgressOverlay::Mask::None);
    EXPECT_TRUE(QTest::qWaitFor([] { return !ProgressOverlay::isShowing(); }, 3000));
  }
}

TEST_F(ProgressOverlayTest, AShowingAfterAnErrorKeepsTheOverlayUp) {
  ProgressOverlay::showError("上传失败，请重试");
  ProgressOverlay::showStatus("正在发布...");
  // A timer of the error's display time, started after it, fires after the
  // error's own would have.
  bool errorTimeOver = false;
  // The timer starts after the error was shown and lasts as long as the error's own display time,
  // so by the time it fires the error's automatic hiding is already due; the overlay must still be
  // up showing the later status.
  QTimer::singleShot(ProgressOverlay::displayDuration("上传失败，请重试"), [&] { errorTimeOver = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return errorTimeOver; }, 30000));
  EXPECT_TRUE(ProgressOverlay::isShowing());
  EXPECT_EQ(ProgressOverlay::current()->status(), "正在发布...");
}

TEST_F(ProgressOverlayTest, DismissAfterADelay) {
  ProgressOverlay::showProgress(0.5, "歌手语音库下载中，请稍后…");
  // dismissAfter only schedules the hiding, so the overlay is still showing right after the call.
  ProgressOverlay::dismissAfter(100ms);
  EXPECT_TRUE(ProgressOverlay::isShowing());
  EXPECT_TRUE(waitUntil([] { return !ProgressOverlay::isShowing(); }, 1000ms));
}

// Whatever its length, a toast never leaves one character alone on its last
// line, and its text reads as one.
TEST_F(ProgressOverlayTest, AToastLeavesNoCharacterAloneOnALine) {
  const QString words = QStringLiteral("网络不太稳定请稍后再试");
  // Lengths 2 to 60 are built by cycling through the 11 characters of words; length 13, for
  // example, gives all 11 and then the first 2 again.
  for (int length = 2; length <= 60; ++length) {
    QString status;
    while (status.size() < length) status += words.at(status.size() % words.size());
    ProgressOverlay::showError(status);
    // The label is found by its object name.
    auto* label = ProgressOverlay::current()->findChild<QLabel*>("progressOverlayStatus");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ProgressOverlay::current()->status(), status);
    // The accessible name holds the status without line breaks, even when the shown text has them.
    EXPECT_EQ(label->accessibleName(), status);
    const QStringList lines = label->text().split('\n');
    // Joining the lines with nothing between them must give the status back, so the only thing a
    // break adds is the newline itself.
    EXPECT_EQ(lines.join(QString()), status);
    for (const QString& line : lines) {
      EXPECT_GE(line.size(), 2) << length << " characters: " << lines.join('|').toStdString();
    }
    // The first line must fit within the label's width.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(lines.first()), label->width());
  }
}

TEST(ProgressOverlayDuration, GrowsWithTheTextWithinBounds) {
  // The empty text gets 1500 ms, 20 characters get 1700 ms, and 200 characters get 5000 ms.
  EXPECT_EQ(ProgressOverlay::displayDuration(""), 1500ms);
  EXPECT_EQ(ProgressOverlay::displayDuration(QString(20, 'x')), 1700ms);
  EXPECT_EQ(ProgressOverlay::displayDuration(QString(200, 'x')), 5000ms);
}

}  // namespace
}  // namespace platform::ui
