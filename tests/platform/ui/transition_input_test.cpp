#include "platform/ui/NavigationController.h"
#include "platform/ui/ReusableView.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/TransitionInputBlock.h"
#include "platform/ui/Window.h"

#include "UiTestHelpers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
namespace {

using tunora::test::waitUntil;

// A screen with one button across its middle that counts its clicks.
class MovingButtonScreen : public ScreenController {
 public:
  int clicks = 0;
  QPushButton* button = nullptr;

 protected:
  void viewDidLoad() override {
    button = new QPushButton(QStringLiteral("按钮"), view());
    button->setGeometry(40, 300, 295, 60);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
  }
};

// Mouse input as the window system hands it over: to the window, which
// passes it to the widget under the pointer, with the time of each event.
class TimedPointer {
 public:
  // A case's first press comes well after the last case's, not as the
  // second press of a double click.
  explicit TimedPointer(QWidget* window) : window_(window->windowHandle()) { pause(); }

  void press(QPoint at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
  void release(QPoint at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
  void click(QPoint at) {
    press(at);
    release(at);
  }
  // Moves the clock on, so that the next press is a click of its own.
  void pause() { time_ += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100; }

 private:
  void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    time_ += 20;
    QMouseEvent event(type, at, window_->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(time_);
    QGuiApplication::sendEvent(window_, &event);
  }

  QWindow* window_;
  // One clock for every case, as the window system's: the app remembers the
  // last press, and a press stamped with an earlier case's time would pass
  // for that one seen again.
  static inline quint64 time_ = 1'000'000;
};

class TransitionInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<Window>();
    first = new MovingButtonScreen;
    stack = new NavigationController(first);
    window->setRootScreen(stack);
    window->makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  QPoint buttonCentre(MovingButtonScreen* screen) const {
    return screen->button->mapTo(window.get(), screen->button->rect().center());
  }
  bool settled() const { return !TransitionInputBlock::isBlocking(); }

  std::unique_ptr<Window> window;
  MovingButtonScreen* first = nullptr;
  NavigationController* stack = nullptr;
};

struct MovingScreenTransition {
  std::string name;
  // Starts a transition that ends with `target` on top; `first` is the stack's first screen.
  std::function<void(NavigationController&, MovingButtonScreen& target)> start;
  bool pushTargetFirst;  // the target is pushed without animation beforehand
};

class TransitionInputCases : public TransitionInputTest,
                             public ::testing::WithParamInterface<MovingScreenTransition> {};

TEST_P(TransitionInputCases, AClickOnTheMovingScreenDoesNothingAndOneAfterwardsPresses) {
  auto* target = new MovingButtonScreen;
  MovingButtonScreen* shown = target;
  if (GetParam().pushTargetFirst) {
    stack->pushScreen(target, false);
    shown = first;
  }
  TimedPointer pointer(window.get());
  GetParam().start(*stack, *target);
  ASSERT_TRUE(TransitionInputBlock::isBlocking());

  shown->button->setGeometry(0, 0, 375, 667);  // under the pointer wherever the slide has it
  pointer.click(buttonCentre(shown));
  QTest::keyClick(shown->button, Qt::Key_Space);
  EXPECT_EQ(shown->clicks, 0);

  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  pointer.pause();
  pointer.click(buttonCentre(shown));
  EXPECT_EQ(shown->clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, TransitionInputCases,
    ::testing::Values(
        MovingScreenTransition{
            "Push",
            [](NavigationController& stack, MovingButtonScreen& target) { stack.pushScreen(&target, true); },
            false},
        MovingScreenTransition{
            "Pop", [](NavigationController& stack, MovingButtonScreen&) { stack.popScreen(true); }, true},
        MovingScreenTransition{"Present",
                               [](NavigationController& stack, MovingButtonScreen& target) {
                                 stack.presentScreen(&target, true);
                               },
                               false},
        // An alert fades in where it will stand: a click in flight as it
        // appears would choose an action nobody has seen yet.
        MovingScreenTransition{"PresentFadingIn",
                               [](NavigationController& stack, MovingButtonScreen& target) {
                                 target.setPresentationStyle(PresentationStyle::OverFullScreen);
                                 stack.presentScreen(&target, true);
                               },
                               false},
        MovingScreenTransition{"SwipeBackEnding",
                               [](NavigationController& stack, MovingButtonScreen&) {
                                 ASSERT_TRUE(stack.beginInteractivePop());
                                 stack.updateInteractivePop(0.6);
                                 stack.endInteractivePop(true);
                               },
                               true}),
    [](const ::testing::TestParamInfo<MovingScreenTransition>& info) { return info.param.name; });

TEST_F(TransitionInputTest, ADismissalTakesNoClickAndTheScreenUnderneathTakesOnesAfterwards) {
  auto* presented = new MovingButtonScreen;
  stack->presentScreen(presented, false);
  TimedPointer pointer(window.get());
  presented->dismissScreen(true);
  ASSERT_TRUE(TransitionInputBlock::isBlocking());
  first->button->raise();
  pointer.click(buttonCentre(first));
  EXPECT_EQ(first->clicks, 0);
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  pointer.pause();
  pointer.click(buttonCentre(first));
  EXPECT_EQ(first->clicks, 1);
}

// The second click of a double click comes after a push without animation,
// or after a slide that ended before it: it must not press the new screen.
// A suite of its own, so that it runs in a process of its own, where the
// double click is the first input the app ever sees.
class FirstDoubleClickTest : public TransitionInputTest {};

TEST_F(FirstDoubleClickTest, TheSecondClickOfADoubleClickNeverReachesTheScreenItsFirstOpened) {
  auto* next = new MovingButtonScreen;
  QPushButton* opener = first->button;
  QObject::connect(opener, &QPushButton::clicked, [&] { stack->pushScreen(next, false); });
  TimedPointer pointer(window.get());

  pointer.click(buttonCentre(first));
  ASSERT_EQ(stack->topScreen(), next);
  pointer.click(buttonCentre(next));
  EXPECT_EQ(next->clicks, 0);

  pointer.pause();
  pointer.click(buttonCentre(next));
  EXPECT_EQ(next->clicks, 1);
  EXPECT_EQ(first->clicks, 1);
}

TEST_F(TransitionInputTest, ADoubleClickOnAScreenThatStaysPressesTwice) {
  TimedPointer pointer(window.get());
  pointer.click(buttonCentre(first));
  pointer.click(buttonCentre(first));
  EXPECT_EQ(first->clicks, 2);
}

// A cell fires on release; a release whose press was dropped must not tap it.
TEST_F(TransitionInputTest, AReleaseAfterTheSlideOfAPressDroppedDuringItTapsNothing) {
  auto* next = new ScreenController;
  auto* cell = new ListCell(next->view());
  cell->setGeometry(0, 0, 375, 667);
  int taps = 0;
  QObject::connect(cell, &ListCell::tapped, [&] { ++taps; });
  TimedPointer pointer(window.get());
  stack->pushScreen(next, true);
  pointer.press({180, 330});
  ASSERT_TRUE(waitUntil([&] { return settled(); }));
  pointer.release({180, 330});
  EXPECT_EQ(taps, 0);
  pointer.pause();
  pointer.click({180, 330});
  EXPECT_EQ(taps, 1);
}

TEST_F(TransitionInputTest, ABlockEndsWhenItsTransitionGoesAway) {
  {
    TransitionInputBlock block;
    EXPECT_TRUE(TransitionInputBlock::isBlocking());
  }
  EXPECT_FALSE(TransitionInputBlock::isBlocking());
  auto block = std::make_unique<TransitionInputBlock>();
  block->release();
  block->release();
  EXPECT_FALSE(TransitionInputBlock::isBlocking());
}

}  // namespace
}  // namespace platform::ui
