/*
 * Tests the lifecycle order and geometry of screens under Window, NavigationController,
 * presentation and NavigationBar. RecordingScreen appends "name.event" strings to a log owned by
 * the fixture and, in didDisappear, records whether it still had a navigation controller, which
 * tells covered screens from removed ones. The fixture roots a window at a stack holding screen A
 * and clears the log after showing it, so each test sees only the calls it causes. takeLog returns
 * and empties the log, splitting expectations into phases such as before and after an animation
 * ends. QPointer handles detect deferred deletion of popped or dismissed screens by waiting until
 * they become null.
 */
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/Window.h"

#include "UiTestHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

using tunora::test::drag;
using tunora::test::waitUntil;

using Log = std::vector<std::string>;
// Per screen name: whether it still had a stack when it last disappeared.
using StackSeen = std::map<std::string, bool>;

// A screen that writes each lifecycle call, with its name, to a shared log.
class RecordingScreen : public ScreenController {
 public:
  // The log is held by reference and must outlive the screen; a null stackSeen turns off the stack
  // recording.
  RecordingScreen(std::string name, Log& log, StackSeen* stackSeen = nullptr)
      : name_(std::move(name)), log_(log), stackSeen_(stackSeen) {}

 protected:
  void viewDidLoad() override { log_.push_back(name_ + ".load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override {
    // Read inside didDisappear, so a popped screen records false because it has already left its
    // stack, while a covered one records true.
    if (stackSeen_ != nullptr) (*stackSeen_)[name_] = navigationController() != nullptr;
    log_.push_back(name_ + ".didDisappear");
  }
  void didReceiveMemoryWarning() override { log_.push_back(name_ + ".memoryWarning"); }

 private:
  std::string name_;
  Log& log_;
  StackSeen* stackSeen_;
};

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<Window>();
    stack = new NavigationController(screen("A"));
    window->setRootScreen(stack);
    window->makeKeyAndVisible();
    log.clear();
  }

  // The new screen has no parent until it is pushed or presented; a test that never hands one over
  // deletes it itself.
  RecordingScreen* screen(const std::string& name) { return new RecordingScreen(name, log, &stackSeen); }
  // std::exchange hands back the current entries and leaves an empty log for the next phase.
  Log takeLog() { return std::exchange(log, {}); }

  // The log is declared before the window, so the window and its screens are destroyed first and
  // no screen writes to a destroyed log.
  Log log;
  StackSeen stackSeen;
  std::unique_ptr<Window> window;
  NavigationController* stack = nullptr;
};

TEST_F(NavigationTest, WindowHasThePhoneSizeAndShowsTheRootFirstScreen) {
  EXPECT_EQ(window->size(), QSize(375, 667));
  // Equal minimum and maximum sizes mean the window cannot be resized away from 375x667.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(stack->view()->size(), window->size());
  EXPECT_EQ(stack->topScreen()->appearance(), ScreenController::Appearance::Appeared);
  EXPECT_EQ(Window::keyWindow(), window.get());
}

// Counts the frames it is drawn in.
class PaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  // Only counts; nothing is drawn.
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(WindowFirstFrameTest, WorkWaitsForTheFirstFrameAndRunsAtOnceAfterIt) {
  Window window;
  auto* screen = new ScreenController;
  auto* content = new PaintCounter(screen->view());
  content->resize(100, 100);
  window.setRootScreen(screen);

  std::vector<int> paintsSeen;  // the content's paints when each callback ran
  // Both callbacks are queued before the window shows and are expected to run in the order they
  // were added.
  window.afterFirstFrame([&] { paintsSeen.push_back(content->paints); });
  window.afterFirstFrame([&] { paintsSeen.push_back(content->paints); });
  window.makeKeyAndVisible();
  // makeKeyAndVisible alone does not run queued work; it waits for the first frame to be painted.
  EXPECT_TRUE(paintsSeen.empty()) << "nothing runs before the window is on screen";
  EXPECT_FALSE(window.hasShownFirstFrame());

  ASSERT_TRUE(waitUntil([&] { return paintsSeen.size() == 2; }));
  EXPECT_TRUE(window.hasShownFirstFrame());
  EXPECT_GE(paintsSeen.at(0), 1) << "the callbacks run after the frame is drawn";
  EXPECT_GE(paintsSeen.at(1), 1);

  window.afterFirstFrame([&] { paintsSeen.push_back(-1); });
  // Once the first frame has been shown, new work runs inside afterFirstFrame itself, so the size
  // is checked without waiting.
  EXPECT_EQ(paintsSeen.size(), 3u) << "later work runs at once";
}

TEST_F(NavigationTest, PushWithoutAnimationRunsTheLifecycleInOrder) {
  auto* b = screen("B");
  stack->pushScreen(b, false);
  // The new screen loads first, then both will-calls run, then both did-calls: disappearing before
  // appearing in each pair.
  EXPECT_EQ(takeLog(), (Log{"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(stack->topScreen(), b);
  EXPECT_EQ(b->navigationController(), stack);
  EXPECT_TRUE(stackSeen.at("A"));  // covered, not removed
  EXPECT_TRUE(b->isViewInWindow());
  // The covered root's view is taken out of the window while B is on top.
  EXPECT_FALSE(stack->screens().first()->isViewInWindow());
}

TEST_F(NavigationTest, AnimatedPushFinishesItsLifecycleWhenTheSlideEnds) {
  auto* b = screen("B");
  stack->pushScreen(b, true);
  // With animation only the will-calls happen at once; the did-calls follow when the slide ends.
  EXPECT_EQ(takeLog(), (Log{"B.load", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(stack->isTransitioning());
  ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }));
  EXPECT_EQ(takeLog(), (Log{"A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(b->view()->geometry(), window->rect());
}

TEST_F(NavigationTest, PopLeavesTheStackBeforeDidDisappearAndIsDeleted) {
  auto* b = screen("B");
  stack->pushScreen(b, false);
  // QPointer lets the test see when the popped screen has been deleted.
  QPointer<ScreenController> popped = b;
  takeLog();
  ASSERT_TRUE(stack->popScreen(true));
  EXPECT_EQ(takeLog(), (Log{"B.willDisappear", "A.willAppear"}));
  ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }));
  EXPECT_EQ(takeLog(), (Log{"B.didDisappear", "A.didAppear"}));
  EXPECT_FALSE(stackSeen.at("B"));
  // Deletion happens later, not inside popScreen, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return popped.isNull(); }));
  EXPECT_EQ(stack->screens().size(), 1);
}

TEST_F(NavigationTest, PopOfTheOnlyScreenIsRefused) {
  EXPECT_FALSE(stack->popScreen(false));
  EXPECT_FALSE(stack->popToRootScreen(false));
  // Refused pops make no lifecycle calls at all.
  EXPECT_TRUE(log.empty());
}

TEST_F(NavigationTest, PopToRootSkipsTheLifecycleOfScreensInBetween) {
  stack->pushScreen(screen("B"), false);
  stack->pushScreen(screen("C"), false);
  QPointer<ScreenController> b = stack->screens()[1];
  takeLog();
  ASSERT_TRUE(stack->popToRootScreen(false));
  // B, in between, gets no calls; only the leaving top C and the returning root A do.
  EXPECT_EQ(takeLog(), (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
  EXPECT_EQ(stack->screens().size(), 1);
  EXPECT_TRUE(waitUntil([&] { return b.isNull(); }));
}

TEST_F(NavigationTest, SetScreensKeepsTheFirstAndReplacesTheRest) {
  ScreenController* a = stack->topScreen();
  QPointer<ScreenController> b = screen("B");
  QPointer<ScreenController> c = screen("C");
  stack->pushScreen(b, false);
  stack->pushScreen(c, false);
  takeLog();
  auto* d = screen("D");
  // A stays; B and C are replaced by D, and only the old top C and the new top D get lifecycle
  // calls.
  stack->setScreens({a, d}, false);
  EXPECT_EQ(stack->screens(), (QList<ScreenController*>{a, d}));
  EXPECT_EQ(takeLog(), (Log{"D.load", "C.willDisappear", "D.willAppear", "C.didDisappear", "D.didAppear"}));
  EXPECT_TRUE(waitUntil([&] { return b.isNull() && c.isNull(); }));
}

TEST_F(NavigationTest, StackThatIsNotShownDefersAppearanceUntilItIs) {
  Log own;
  NavigationController hidden(new RecordingScreen("X", own));
  hidden.pushScreen(new RecordingScreen("Y", own), false);
  // A stack that is not in a window only loads the screens it is given; no appearance calls run.
  EXPECT_EQ(own, (Log{"X.load", "Y.load"}));
  hidden.beginAppearanceTransition(true, false);
  // The appearance calls are passed to the top screen Y only; the covered X gets none.
  hidden.endAppearanceTransition();
  EXPECT_EQ(own, (Log{"X.load", "Y.load", "Y.willAppear", "Y.didAppear"}));
}

TEST_F(NavigationTest, FullScreenPresentationHidesThePresenterUntilDismissed) {
  QPointer<NavigationController> modal = new NavigationController(screen("M"));
  ScreenController* a = stack->topScreen();
  bool presented = false;
  ASSERT_TRUE(a->presentScreen(modal, true, [&] { presented = true; }));
  EXPECT_EQ(takeLog(), (Log{"M.load", "A.willDisappear", "M.willAppear"}));
  ASSERT_TRUE(waitUntil([&] { return presented; }));
  // After the animation M.didAppear comes before A.didDisappear, the reverse of the order used for
  // a push.
  EXPECT_EQ(takeLog(), (Log{"M.didAppear", "A.didDisappear"}));
  EXPECT_EQ(stack->presentedScreen(), modal);
  EXPECT_EQ(a->presentedScreen(), modal);
  // The presentation is recorded on the stack, the container of A, so the presenting screen is the
  // stack rather than A itself.
  EXPECT_EQ(modal->presentingScreen(), stack);
  EXPECT_EQ(window->topPresentedScreen(), modal);
  EXPECT_EQ(modal->view()->geometry(), window->rect());
  EXPECT_FALSE(a->isViewInWindow());

  // A second presentation from the same stack is refused while one is up.
  auto* refused = new ScreenController();
  EXPECT_FALSE(a->presentScreen(refused, false));
  // A refused screen is not taken over, so the test deletes it.
  delete refused;

  // Dismissing from a screen inside the presented stack closes the stack.
  bool dismissed = false;
  // Dismissing from the presented stack's own top screen closes the whole presented stack.
  modal->topScreen()->dismissScreen(true, [&] { dismissed = true; });
  EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "A.willAppear"}));
  ASSERT_TRUE(waitUntil([&] { return dismissed; }));
  EXPECT_EQ(takeLog(), (Log{"M.didDisappear", "A.didAppear"}));
  EXPECT_EQ(stack->presentedScreen(), nullptr);
  EXPECT_TRUE(a->isViewInWindow());
  QPointer<NavigationController> gone = modal;
  EXPECT_TRUE(waitUntil([&] { return gone.isNull(); }));
}

// Closing the sign-in and tapping a gated button within the animation: the
// second screen is presented while the first one's dismissal still runs.
TEST_F(NavigationTest, PresentingDuringADismissalShowsTheNewScreenOnceTheDismissalEnds) {
  ScreenController* a = stack->topScreen();
  ASSERT_TRUE(a->presentScreen(new NavigationController(screen("M")), false));
  takeLog();
  bool dismissed = false;
  a->dismissScreen(true, [&] { dismissed = true; });
  EXPECT_EQ(takeLog(), (Log{"M.willDisappear", "A.willAppear"}));

  QPointer<NavigationController> next = new NavigationController(screen("N"));
  bool presented = false;
  // Presenting while a dismissal runs is accepted and deferred, and presentedScreen already
  // reports the new stack.
  ASSERT_TRUE(a->presentScreen(next, true, [&] { presented = true; }));
  EXPECT_EQ(a->presentedScreen(), next) << "a third presentation must be refused meanwhile";
  ASSERT_TRUE(waitUntil([&] { return presented; }));
  EXPECT_TRUE(dismissed);
  // N loads at once; M's dismissal finishes first, then N's presentation runs as a full cycle of
  // its own.
  EXPECT_EQ(takeLog(), (Log{"N.load", "M.didDisappear", "A.didAppear", "A.willDisappear", "N.willAppear",
                            "N.didAppear", "A.didDisappear"}));
  EXPECT_EQ(stack->appearance(), ScreenController::Appearance::Disappeared);
  EXPECT_EQ(next->appearance(), ScreenController::Appearance::Appeared);
  EXPECT_EQ(window->topPresentedScreen(), next);
  EXPECT_FALSE(a->isViewInWindow());
  EXPECT_TRUE(next->topScreen()->isViewInWindow());
}

TEST_F(NavigationTest, AScreenDismissedBeforeItsDeferredPresentationNeverAppears) {
  ScreenController* a = stack->topScreen();
  ASSERT_TRUE(a->presentScreen(screen("M"), false));
  a->dismissScreen(true);
  QPointer<ScreenController> next = screen("N");
  ASSERT_TRUE(a->presentScreen(next, true));
  bool dismissed = false;
  a->dismissScreen(true, [&] { dismissed = true; });
  // N is dismissed before its deferred presentation runs, so it is deleted without ever loading;
  // the log has no N entries.
  ASSERT_TRUE(waitUntil([&] { return dismissed && next.isNull(); }));
  ASSERT_TRUE(waitUntil([&] { return stack->appearance() == ScreenController::Appearance::Appeared; }));
  EXPECT_EQ(takeLog(), (Log{"M.load", "A.willDisappear", "M.willAppear", "M.didAppear", "A.didDisappear",
                            "M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
  EXPECT_EQ(a->presentedScreen(), nullptr);
  EXPECT_TRUE(a->isViewInWindow());
}

TEST_F(NavigationTest, OverFullScreenPresentationLeavesThePresenterShowing) {
  auto* sheet = screen("S");
  sheet->setPresentationStyle(PresentationStyle::OverFullScreen);
  ASSERT_TRUE(stack->presentScreen(sheet, false));
  // With OverFullScreen the presenter gets no lifecycle calls and its top screen stays in the
  // window.
  EXPECT_EQ(takeLog(), (Log{"S.load", "S.willAppear", "S.didAppear"}));
  EXPECT_TRUE(stack->topScreen()->isViewInWindow());
  stack->dismissScreen(false);
  EXPECT_EQ(takeLog(), (Log{"S.willDisappear", "S.didDisappear"}));
}

TEST_F(NavigationTest, DismissingAStackAlsoRemovesWhatItPresents) {
  auto* modal = new NavigationController(screen("M"));
  stack->presentScreen(modal, false);
  auto* alert = screen("S");
  alert->setPresentationStyle(PresentationStyle::OverFullScreen);
  modal->topScreen()->presentScreen(alert, false);
  takeLog();
  stack->dismissScreen(false);
  // Dismissal works from the innermost screen out: S, presented by M's screen, goes first, then M
  // leaves and A returns.
  EXPECT_EQ(takeLog(), (Log{"S.willDisappear", "S.didDisappear", "M.willDisappear", "A.willAppear",
                            "M.didDisappear", "A.didAppear"}));
  // With nothing presented, the top presented screen is the stack itself.
  EXPECT_EQ(window->topPresentedScreen(), stack);
}

TEST_F(NavigationTest, MemoryWarningReachesEveryScreen) {
  stack->pushScreen(screen("B"), false);
  stack->presentScreen(new NavigationController(screen("M")), false);
  takeLog();
  window->receiveMemoryWarning();
  // The warning reaches the stacked screens in stack order, then the presented one.
  EXPECT_EQ(takeLog(), (Log{"A.memoryWarning", "B.memoryWarning", "M.memoryWarning"}));
}

TEST_F(NavigationTest, UnloadedViewLoadsAgainOnNextUse) {
  auto* b = screen("B");
  b->view();
  b->unloadView();
  EXPECT_FALSE(b->isViewLoaded());
  b->view();
  EXPECT_EQ(takeLog(), (Log{"B.load", "B.load"}));
  // b was never pushed, so the test owns it and deletes it.
  delete b;
}

TEST_F(NavigationTest, SwipeRightPastHalfTheWidthPopsTheTopScreen) {
  auto* b = screen("B");
  stack->pushScreen(b, false);
  takeLog();
  // The drag covers 260 points, more than half of the 375-point width, so the pop completes.
  drag(b->view(), {40, 300}, {300, 310});
  ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }));
  EXPECT_EQ(stack->screens().size(), 1);
  const Log expected{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"};
  // Only the first four entries are compared; later log entries are not checked.
  EXPECT_EQ(Log(log.begin(), log.begin() + 4), expected);
}

TEST_F(NavigationTest, ShortSlowSwipeIsCalledOffAndTheButtonUnderItDoesNotFire) {
  auto* b = screen("B");
  stack->pushScreen(b, false);
  auto* button = new QPushButton("按钮", b->view());
  button->setGeometry(20, 200, 100, 40);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  takeLog();

  // The drag starts on the button and covers 90 points, under half the width, so the interactive
  // pop begins and is then called off.
  drag(button, {10, 10}, {100, 12}, 9, 100);
  ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }));

  EXPECT_EQ(stack->topScreen(), b);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isDown());
  // The cancelled pop first sends the will-calls for a pop, then reverses them with will-calls for
  // the original order and the did-calls for B on top.
  EXPECT_EQ(log, (Log{"B.willDisappear", "A.willAppear", "B.willAppear", "A.willDisappear", "B.didAppear",
                      "A.didDisappear"}));
  EXPECT_EQ(b->view()->geometry(), window->rect());
}

TEST_F(NavigationTest, VerticalDragAndDragOnTheRootScreenDoNotPop) {
  ScreenController* a = stack->topScreen();
  // On the root screen a horizontal drag starts no pop, since there is nothing to pop to.
  drag(a->view(), {40, 100}, {300, 110});
  EXPECT_FALSE(stack->isTransitioning());
  auto* b = screen("B");
  stack->pushScreen(b, false);
  // This drag moves 10 points across and 400 down, so it counts as vertical and starts no pop.
  drag(b->view(), {100, 100}, {110, 500});
  EXPECT_FALSE(stack->isTransitioning());
  EXPECT_EQ(stack->topScreen(), b);
}

TEST_F(NavigationTest, ARightwardDragThatStartsOnASliderMovesTheSliderAndDoesNotPop) {
  auto* b = screen("B");
  stack->pushScreen(b, false);
  auto* slider = new QSlider(Qt::Horizontal, b->view());
  slider->setRange(0, 100);
  slider->setGeometry(20, 200, 300, 20);
  slider->show();
  // The drag starts at x = 4, over the handle at value 0, and ends at 270 of the slider's 300
  // points.
  drag(slider, {4, 10}, {slider->width() * 9 / 10, 12});  // from the handle at 0
  EXPECT_FALSE(stack->isTransitioning());
  EXPECT_EQ(stack->topScreen(), b);
  EXPECT_GT(slider->value(), 50) << "the slider followed the drag";
}

class NavigationBarTest : public NavigationTest {};

TEST_F(NavigationBarTest, BarCoversTheStatusBarAndFortyFourPoints) {
  NavigationBar* bar = stack->navigationBar();
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 375, kStatusBarHeight + kNavigationBarHeight));
  // The item area sits below the status bar and is 44 points tall.
  EXPECT_EQ(bar->itemArea()->geometry(), QRect(0, 20, 375, 44));
}

TEST_F(NavigationBarTest, ItemsArePlacedByTheirEdgesAndTheTitleIsCentred) {
  auto* b = screen("B");
  auto* title = new QLabel("标题");
  // 375 - 160 = 215 points wide.
  title->resize(375 - 160, 44);
  auto* left = new QPushButton("左");
  left->resize(66, 44);
  auto* right = new QPushButton("右");
  right->resize(80, 44);
  b->navigationItem().setTitleView(title);
  // The second argument moves an item toward the screen edge: the left item ends 22 points left of
  // the margin and the right one 11 points right of it.
  b->navigationItem().setLeftItem(left, 22);
  b->navigationItem().setRightItem(right, 11);
  stack->pushScreen(b, false);

  // The title is centred horizontally: (375 - 215) / 2 = 80.
  EXPECT_EQ(title->geometry(), QRect(80, 0, 215, 44));
  EXPECT_EQ(left->geometry(), QRect(kBarItemMargin - 22, 0, 66, 44));
  EXPECT_EQ(right->geometry(), QRect(375 - kBarItemMargin + 11 - 80, 0, 80, 44));
  EXPECT_EQ(stack->navigationBar()->shownItemStrip(), b->navigationItem().strip());
  EXPECT_TRUE(title->isVisible());

  // A later, wider title is centred again.
  title->resize(100, 30);
  // Resizing re-centres the title: x = (375 - 100) / 2 = 137.5, shown as 137, and y = (44 - 30) /
  // 2 = 7.
  EXPECT_EQ(title->geometry(), QRect(137, 7, 100, 30));

  stack->popScreen(false);
  EXPECT_EQ(stack->navigationBar()->shownItemStrip(), stack->topScreen()->navigationItem().strip());
  // After the pop the bar shows A's strip, and B's left item is hidden with B's strip.
  EXPECT_FALSE(left->isVisible());
}

TEST_F(NavigationBarTest, ReplacedItemIsDeleted) {
  ScreenController* a = stack->topScreen();
  QPointer<QWidget> first = new QPushButton("一");
  a->navigationItem().setRightItem(first);
  a->navigationItem().setRightItem(new QPushButton("二"));
  // The replaced item is deleted inside setRightItem, so it is checked at once without waiting.
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(tunora::test::shownText(a->navigationItem().rightItem()), "二");
}

TEST_F(NavigationBarTest, NewBarsTakeTheDefaultAppearanceAndTheOverlayReplacesTheTint) {
  const auto saved = NavigationBar::defaultAppearance();
  // The default is changed only around the construction of `later`; the bar keeps the colours it
  // took when it was created.
  NavigationBar::setDefaultAppearance({QColor(0x1A1B1F), NavigationBar::Style::Black});
  NavigationController later(new ScreenController());
  NavigationBar* bar = later.navigationBar();
  NavigationBar::setDefaultAppearance(saved);

  EXPECT_EQ(bar->barTintColor(), QColor(0x1A1B1F));
  // The Black style gives a white foreground.
  EXPECT_EQ(bar->foregroundColor(), QColor(Qt::white));
  EXPECT_FALSE(bar->hasBackgroundOverlay());
  bar->setBackgroundOverlayColor(QColor(26, 27, 31, 128));
  EXPECT_EQ(bar->backgroundOverlayColor().alpha(), 128);
  QImage shot(bar->size(), QImage::Format_ARGB32);
  shot.fill(Qt::transparent);
  bar->render(&shot, {}, {}, QWidget::DrawChildren);
  // An alpha of 128 in the rendered bar shows that the half-transparent overlay is drawn instead
  // of the tint, not on top of it.
  EXPECT_EQ(shot.pixelColor(10, 10).alpha(), 128);
}

}  // namespace
}  // namespace platform::ui
