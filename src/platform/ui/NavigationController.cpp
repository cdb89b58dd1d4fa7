/*
 * A screen controller that keeps a stack of screens and shows the top one: screen views fill
 * content_, and the bar lies over their top inside a StackView. Each push, pop or setScreens first
 * finishes any running transition, rewrites stack_ at once, then calls transition. That shows the
 * new top, sends appearance calls while the stack is on screen, and either completes at once or
 * slides the views with placeViews for kTransitionMilliseconds. Leaving screens are detached at
 * the start and released in completeTransition; the swipe-back gesture drives begin, update and
 * endInteractivePop, which end in the same animation and completion.
 */
#include "platform/ui/NavigationController.h"

#include "platform/Dispatch.h"
#include "platform/ui/FillingView.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/SwipeBackGesture.h"
#include "platform/ui/TransitionInputBlock.h"

#include <QAbstractButton>

#include <algorithm>
#include <memory>

namespace platform::ui {

namespace {

// The stack's view: screen views below, the bar across the top.
class StackView : public QWidget {
 public:
  StackView(FillingView* content, NavigationBar* bar) : content_(content), bar_(bar) {
    content->setParent(this);
    bar->setParent(this);
    resize(375, 667);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    content_->setGeometry(rect());
    bar_->setGeometry(0, 0, width(), kStatusBarHeight + kNavigationBarHeight);
    // Raised so the bar stays above the screen views in content_.
    bar_->raise();
  }

 private:
  FillingView* content_;
  NavigationBar* bar_;
};

// How far the covered screen moves while another slides over it.
constexpr double kParallax = 0.3;

}  // namespace

NavigationController::NavigationController(ScreenController* root, QObject* parent)
    : ScreenController(parent), swipeBack_(std::make_unique<SwipeBackGesture>(*this)) {
  if (root != nullptr) pushScreen(root, false);
}

NavigationController::~NavigationController() = default;

QWidget* NavigationController::createView() {
  content_ = new FillingView();
  content_->setObjectName("navigationContent");
  bar_ = new NavigationBar();
  auto* view = new StackView(content_, bar_);
  view->setObjectName("navigationStack");
  return view;
}

NavigationBar* NavigationController::navigationBar() {
  // view() is called first so that createView has run and bar_ is set.
  view();
  return bar_;
}

QList<ScreenController*> NavigationController::screens() const {
  QList<ScreenController*> result;
  for (const auto& screen : stack_) {
    // Null entries in stack_ are skipped.
    if (screen) result.append(screen);
  }
  return result;
}

ScreenController* NavigationController::topScreen() const {
  const auto all = screens();
  return all.isEmpty() ? nullptr : all.last();
}

QList<ScreenController*> NavigationController::appearingChildren() const {
  if (ScreenController* top = topScreen()) return {top};
  return {};
}

bool NavigationController::performEscape() {
  ScreenController* top = topScreen();
  // The top screen gets the first chance; without a top the escape is not handled.
  if (top == nullptr || top->performEscape()) return top != nullptr;
  // A root screen with nothing presenting it has nowhere to go back to.
  if (screens().size() < 2 && presentingScreen() == nullptr) return false;
  // Going back clicks the top screen's left bar item, so it runs as a tap would, and only if that
  // item is an enabled button.
  auto* back = qobject_cast<QAbstractButton*>(top->navigationItem().leftItem());
  if (back == nullptr || !back->isEnabled()) return false;
  back->click();
  return true;
}

bool NavigationController::isTransitioning() const { return animation_.isRunning() || interactive_; }

void NavigationController::finishTransition() {
  // An interactive pop still under way is called off before the animation is run to its end.
  if (interactive_) endInteractivePop(false);
  animation_.finishNow();
}

void NavigationController::adopt(ScreenController* screen) {
  screen->setParent(this);
  screen->setParentScreen(this);
}

void NavigationController::release(ScreenController* screen) {
  // Hidden now, deleted once control returns to the event loop.
  if (screen->isViewLoaded()) screen->view()->hide();
  screen->deleteLater();
}

void NavigationController::showScreenView(ScreenController* screen) {
  view();
  QWidget* screenView = screen->view();
  if (screenView->parentWidget() != content_) screenView->setParent(content_);
  screenView->setGeometry(content_->rect());
  screenView->show();
  screenView->raise();
  bar_->showItemStrip(screen->navigationItem().strip());
}

void NavigationController::pushScreen(ScreenController* screen, bool animated) {
  // Null screens and screens already in the stack are ignored.
  if (screen == nullptr || screens().contains(screen)) return;
  finishTransition();
  ScreenController* from = topScreen();
  adopt(screen);
  stack_.append(screen);
  transition(from, screen, Direction::Forward, animated, {});
}

bool NavigationController::popScreen(bool animated) {
  finishTransition();
  const auto all = screens();
  if (all.size() < 2) return false;
  return popToScreen(all[all.size() - 2], animated);
}

bool NavigationController::popToRootScreen(bool animated) {
  finishTransition();
  const auto all = screens();
  return !all.isEmpty() && popToScreen(all.first(), animated);
}

bool NavigationController::popToScreen(ScreenController* screen, bool animated) {
  finishTransition();
  auto all = screens();
  const auto index = all.indexOf(screen);
  // Nothing to pop when the screen is not in the stack or already on top.
  if (index < 0 || index == all.size() - 1) return false;
  ScreenController* from = all.last();
  const QList<ScreenController*> leaving = all.mid(index + 1);
  stack_.clear();
  for (ScreenController* kept : all.mid(0, index + 1)) stack_.append(kept);
  transition(from, screen, Direction::Backward, animated, leaving);
  return true;
}

void NavigationController::setScreens(const QList<ScreenController*>& newScreens, bool animated) {
  finishTransition();
  const auto old = screens();
  ScreenController* from = old.isEmpty() ? nullptr : old.last();
  QList<ScreenController*> leaving;
  for (ScreenController* screen : old) {
    if (!newScreens.contains(screen)) leaving.append(screen);
  }
  stack_.clear();
  for (ScreenController* screen : newScreens) {
    if (screen == nullptr) continue;
    if (!old.contains(screen)) adopt(screen);
    stack_.append(screen);
  }
  ScreenController* to = topScreen();
  // With the top unchanged or the stack emptied there is no transition, and leaving screens are
  // detached and released at once.
  if (to == from || to == nullptr) {
    for (ScreenController* screen : leaving) {
      screen->setParentScreen(nullptr);
      release(screen);
    }
    return;
  }
  // Backward when the new top was already stacked, as with going from [A, B] to [A]; Forward
  // otherwise.
  transition(from, to, old.contains(to) ? Direction::Backward : Direction::Forward, animated, leaving);
}

void NavigationController::transition(ScreenController* from, ScreenController* to, Direction direction,
                                      bool animated, QList<ScreenController*> leaving) {
  assertMainThread("NavigationController: a push or a pop");
  const bool showing = isShowing();
  // Only a change that the user sees holds input back.
  auto inputBlock = showing ? std::make_shared<TransitionInputBlock>() : nullptr;
  showScreenView(to);
  // Going back, the leaving view stays above so it slides off the one under it.
  if (from != nullptr && direction == Direction::Backward) from->view()->raise();
  if (showing) {
    if (from != nullptr) from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
  }
  // Screens leaving the stack no longer belong to it when they have disappeared.
  for (ScreenController* screen : leaving) screen->setParentScreen(nullptr);

  // No slide when not animated, with nothing to slide from, or while the stack is not on screen.
  if (!animated || from == nullptr || !showing) {
    completeTransition(from, to, leaving, true);
    return;
  }
  // Filling stays suspended while placeViews moves the views and is resumed in completeTransition.
  content_->setFillingSuspended(true);
  QPointer<ScreenController> guardedFrom = from;
  // Guarded so a screen deleted during the slide is not moved.
  QPointer<ScreenController> guardedTo = to;
  animation_ = Animation::start(
      content_, kTransitionMilliseconds, 0.0, 1.0,
      [this, guardedFrom, guardedTo, direction](double progress) {
        if (guardedFrom && guardedTo) placeViews(guardedFrom, guardedTo, direction, progress);
      },
      [this, guardedFrom, guardedTo, leaving, inputBlock] {
        // The completion lambda holds the input block until the slide ends.
        inputBlock->release();
        completeTransition(guardedFrom, guardedTo, leaving, true);
      });
}

void NavigationController::placeViews(ScreenController* from, ScreenController* to, Direction direction,
                                      double progress) {
  const int width = content_->width();
  if (direction == Direction::Forward) {
    // Example at width 375 and progress 0.5: going forward the new view is at x 187 and the old at
    // -56 (375 × 0.3 × 0.5 = 56.25); going back the old is at 187 and the new at -56.
    to->view()->move(static_cast<int>(width * (1.0 - progress)), 0);
    from->view()->move(static_cast<int>(-width * kParallax * progress), 0);
  } else {
    from->view()->move(static_cast<int>(width * progress), 0);
    to->view()->move(static_cast<int>(-width * kParallax * (1.0 - progress)), 0);
  }
}

void NavigationController::completeTransition(ScreenController* from, ScreenController* to,
                                              const QList<ScreenController*>& leaving, bool toShown) {
  content_->setFillingSuspended(false);
  // toShown is false only for a called-off pop, where from stays and to is hidden again.
  ScreenController* hidden = toShown ? from : to;
  ScreenController* shown = toShown ? to : from;
  if (hidden != nullptr && hidden->isViewLoaded()) hidden->view()->hide();
  if (shown != nullptr) bar_->showItemStrip(shown->navigationItem().strip());
  if (from != nullptr) from->endAppearanceTransition();
  if (to != nullptr) to->endAppearanceTransition();
  // Released after the appearance calls have ended.
  for (ScreenController* screen : leaving) release(screen);
}

bool NavigationController::beginInteractivePop() {
  const auto all = screens();
  // Refused with fewer than two screens, during a transition, off screen, or under a presented
  // screen.
  if (all.size() < 2 || isTransitioning() || !isShowing() || presentedScreen() != nullptr) return false;
  interactive_ = true;
  interactiveProgress_ = 0.0;
  interactiveFrom_ = all.last();
  interactiveTo_ = all[all.size() - 2];
  ScreenController* from = interactiveFrom_;
  ScreenController* to = interactiveTo_;
  showScreenView(to);
  // The bar keeps the top screen's strip until the pop completes.
  bar_->showItemStrip(from->navigationItem().strip());
  from->view()->raise();
  from->beginAppearanceTransition(false, true);
  to->beginAppearanceTransition(true, true);
  content_->setFillingSuspended(true);
  placeViews(from, to, Direction::Backward, 0.0);
  return true;
}

void NavigationController::updateInteractivePop(double progress) {
  if (!interactive_ || !interactiveFrom_ || !interactiveTo_) return;
  interactiveProgress_ = std::clamp(progress, 0.0, 1.0);
  placeViews(interactiveFrom_, interactiveTo_, Direction::Backward, interactiveProgress_);
}

void NavigationController::endInteractivePop(bool commit) {
  if (!interactive_) return;
  interactive_ = false;
  QPointer<ScreenController> from = interactiveFrom_;
  QPointer<ScreenController> to = interactiveTo_;
  // With either screen gone the pop stops here and filling resumes.
  if (!from || !to) {
    content_->setFillingSuspended(false);
    return;
  }
  if (commit) {
    // On commit the top screen leaves the stack at once, before the slide finishes.
    stack_.removeAll(from);
    from->setParentScreen(nullptr);
  } else {
    // The pop is called off: the top screen comes back, the one below goes again.
    from->beginAppearanceTransition(true, true);
    to->beginAppearanceTransition(false, true);
  }
  const double target = commit ? 1.0 : 0.0;
  // Only the rest of the way is animated: from progress 0.75 a commit takes 300 × 0.25 = 75 ms and
  // a cancel 225 ms, with at least 1 ms.
  const int duration = static_cast<int>(kTransitionMilliseconds * std::abs(target - interactiveProgress_));
  const QList<ScreenController*> leaving =
      commit ? QList<ScreenController*>{from} : QList<ScreenController*>{};
  auto inputBlock = std::make_shared<TransitionInputBlock>();
  animation_ = Animation::start(
      content_, std::max(duration, 1), interactiveProgress_, target,
      [this, from, to](double progress) {
        if (from && to) placeViews(from, to, Direction::Backward, progress);
      },
      [this, from, to, leaving, commit, inputBlock] {
        inputBlock->release();
        completeTransition(from, to, leaving, commit);
      });
}

}  // namespace platform::ui
