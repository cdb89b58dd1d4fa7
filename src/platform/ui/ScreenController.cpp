/*
 * Lazily loads a screen's view, finds its enclosing stack and outermost container, presents one
 * screen over another, and runs the appearance state machine that fires the will/did hooks.
 * Presentation state lives on the outermost container. presentScreen links that container and the
 * new screen, then either parks the request in waitingPresentation_ while the container is still
 * appearing, or calls showPresented. showPresented and dismissPresented both begin appearance
 * transitions, move the view with Animation, and end everything in a shared finish closure.
 * endAppearanceTransition is where a parked presentation finally runs.
 */
#include "platform/ui/ScreenController.h"

#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TransitionInputBlock.h"
#include "platform/ui/ViewAlpha.h"

#include <memory>

namespace platform::ui {

namespace {

// Moves or fades a presented view in (progress 1) or out (progress 0).
void placePresentedView(QWidget* view, PresentationStyle style, double progress) {
  // Full screen slides up from below. With a parent 800 high and progress 0.25, the top sits at y
  // = 600; at progress 1 it sits at 0.
  if (style == PresentationStyle::FullScreen) {
    // After showPresented reparents the view, its parent is the window, so the slide covers the
    // window's height.
    const int height = view->parentWidget() ? view->parentWidget()->height() : view->height();
    view->move(0, static_cast<int>((1.0 - progress) * height));
    return;
  }
  setViewAlpha(view, progress);
}

}  // namespace

ScreenController::ScreenController(QObject* parent) : QObject(parent) {}

ScreenController::~ScreenController() {
  // Both pointers are guarded, so a screen or view already deleted gives null here, and deleting
  // null does nothing.
  delete presented_.data();
  delete view_.data();
}

QWidget* ScreenController::view() {
  requireMainThread("ScreenController::view");
  if (view_ == nullptr) {
    view_ = createView();
    // Runs once per load; after unloadView, the next view() call runs createView and viewDidLoad
    // again.
    viewDidLoad();
  }
  return view_;
}

QWidget* ScreenController::createView() { return new QWidget(); }

void ScreenController::unloadView() {
  delete view_.data();
  view_ = nullptr;
}

bool ScreenController::isViewInWindow() const {
  if (view_ == nullptr) return false;
  QWidget* window = view_->window();
  // False when the view is its own top-level window, is hidden inside its window, or the window
  // itself is hidden.
  return window != view_ && view_->isVisibleTo(window) && window->isVisible();
}

NavigationController* ScreenController::navigationController() const {
  // Starts at the parent, so a NavigationController never counts as its own stack; the nearest one
  // up the chain wins.
  for (ScreenController* parent = parentScreen_; parent != nullptr; parent = parent->parentScreen_) {
    if (auto* stack = qobject_cast<NavigationController*>(parent)) return stack;
  }
  return nullptr;
}

// The root of the parentScreen_ chain. presentedScreen and presentingScreen ask it, so any child
// of a container gets the same answer.
ScreenController* ScreenController::outermostContainer() {
  ScreenController* screen = this;
  while (screen->parentScreen_ != nullptr) screen = screen->parentScreen_;
  return screen;
}

const ScreenController* ScreenController::outermostContainer() const {
  return const_cast<ScreenController*>(this)->outermostContainer();
}

ScreenController* ScreenController::presentedScreen() const { return outermostContainer()->presented_; }

ScreenController* ScreenController::presentingScreen() const { return outermostContainer()->presenting_; }

bool ScreenController::presentScreen(ScreenController* screen, bool animated,
                                     std::function<void()> completion) {
  assertMainThread("ScreenController::presentScreen");
  ScreenController* host = outermostContainer();
  // Refuses a null screen, a second presentation on the same container, and a container presenting
  // itself.
  if (screen == nullptr || host->presented_ != nullptr || screen == host) return false;
  // As the container's QObject child, the screen goes away with its presenter.
  screen->setParent(host);
  host->presented_ = screen;
  screen->presenting_ = host;
  // Covering a host before it has appeared would leave it marked appeared
  // under the new screen, and the new screen without its appearance.
  if (host->appearance_ == Appearance::Appearing) {
    // presented_ is already set, so a further presentScreen is refused while this one waits.
    host->waitingPresentation_ = WaitingPresentation{screen, animated, std::move(completion)};
    return true;
  }
  host->showPresented(animated, std::move(completion));
  return true;
}

void ScreenController::runWaitingPresentation() {
  if (!waitingPresentation_) return;
  WaitingPresentation waiting = std::move(*waitingPresentation_);
  waitingPresentation_.reset();
  // Runs only if the parked screen still exists and is still the one presented.
  if (waiting.screen != nullptr && waiting.screen == presented_) {
    showPresented(waiting.animated, std::move(waiting.completion));
  }
}

void ScreenController::showPresented(bool animated, std::function<void()> completion) {
  ScreenController* host = this;
  ScreenController* screen = presented_;
  QWidget* hostView = host->view();
  QWidget* window = hostView->window();
  QWidget* view = screen->view();
  // The presented view covers the host's whole window, above everything else in it.
  view->setParent(window);
  view->setGeometry(window->rect());
  const PresentationStyle style = screen->presentationStyle_;
  // An animated presentation starts at progress 0, off screen or transparent; otherwise it goes
  // straight to its final place.
  placePresentedView(view, style, animated ? 0.0 : 1.0);
  view->show();
  view->raise();

  // Callbacks fire only when the host has fully appeared. An over-full-screen presentation leaves
  // the host appeared.
  const bool hostShowing = host->appearance_ == Appearance::Appeared;
  const bool coversHost = style == PresentationStyle::FullScreen;
  if (hostShowing) {
    if (coversHost) host->beginAppearanceTransition(false, animated);
    screen->beginAppearanceTransition(true, animated);
  }
  // Guarded pointers let finish skip screens deleted during the animation.
  QPointer<ScreenController> guardedHost = host;
  QPointer<ScreenController> guardedScreen = screen;
  auto inputBlock = std::make_shared<TransitionInputBlock>();
  auto finish = [guardedHost, guardedScreen, hostShowing, coversHost, completion, inputBlock] {
    inputBlock->release();
    if (guardedScreen) {
      // The host's view stays visible during the slide and is hidden only once it is covered.
      if (guardedHost && coversHost) guardedHost->view()->hide();
      if (hostShowing) guardedScreen->endAppearanceTransition();
    }
    if (guardedHost && hostShowing && coversHost) guardedHost->endAppearanceTransition();
    if (completion) completion();
  };
  if (!animated) {
    // Without animation, finish and the completion run before presentScreen returns.
    finish();
    return;
  }
  Animation::start(
      view, kTransitionMilliseconds, 0.0, 1.0,
      [view, style](double progress) { placePresentedView(view, style, progress); }, finish);
}

void ScreenController::dismissScreen(bool animated, std::function<void()> completion) {
  assertMainThread("ScreenController::dismissScreen");
  ScreenController* host = outermostContainer();
  if (host->presented_ != nullptr) {
    host->dismissPresented(animated, std::move(completion));
  } else if (host->presenting_ != nullptr) {
    // The container presents nothing, so its own presenter dismisses it.
    host->presenting_->dismissPresented(animated, std::move(completion));
  } else if (completion) {
    // With nothing to dismiss, the completion still runs, at once.
    completion();
  }
}

void ScreenController::dismissPresented(bool animated, std::function<void()> completion) {
  QPointer<ScreenController> screen = presented_;
  if (screen == nullptr) return;
  // A parked presentation was never shown, so it has no appearance state to unwind.
  if (waitingPresentation_ && waitingPresentation_->screen == screen) {
    // Never shown: it goes at once, without appearance callbacks.
    waitingPresentation_.reset();
    presented_ = nullptr;
    screen->presenting_ = nullptr;
    screen->deleteLater();
    if (completion) completion();
    return;
  }
  // What the dismissed screen presents goes first, at once.
  if (screen->presented_ != nullptr) screen->dismissPresented(false, {});

  const PresentationStyle style = screen->presentationStyle_;
  const bool coversHost = style == PresentationStyle::FullScreen;
  const bool screenShowing = screen->appearance_ == Appearance::Appeared;
  // The host is shown first, so it is visible beneath the view as that view slides or fades away.
  if (coversHost) view()->show();
  if (screenShowing) {
    screen->beginAppearanceTransition(false, animated);
    if (coversHost) beginAppearanceTransition(true, animated);
  }
  // Cleared before the animation, so a new presentScreen is accepted at once; while the host is
  // still appearing, that new presentation is parked.
  presented_ = nullptr;
  QPointer<ScreenController> host = this;
  auto inputBlock = std::make_shared<TransitionInputBlock>();
  auto finish = [host, screen, screenShowing, coversHost, completion, inputBlock] {
    inputBlock->release();
    if (screen) {
      if (screenShowing) screen->endAppearanceTransition();
      // Checking isViewLoaded avoids loading a view only to hide it.
      if (screen->isViewLoaded()) screen->view()->hide();
      screen->presenting_ = nullptr;
      screen->deleteLater();
    }
    if (host && screenShowing && coversHost) host->endAppearanceTransition();
    if (completion) completion();
  };
  // This loads the view if needed, so the animation always has a target.
  QWidget* view = screen->view();
  if (!animated) {
    finish();
    return;
  }
  Animation::start(
      view, kTransitionMilliseconds, 1.0, 0.0,
      [view, style](double progress) { placePresentedView(view, style, progress); }, finish);
}

void ScreenController::beginAppearanceTransition(bool appearing, bool animated) {
  const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
  const Appearance settled = appearing ? Appearance::Appeared : Appearance::Disappeared;
  // A repeated call, or a request for a state already reached, changes nothing. For example,
  // begin(true) on an Appeared screen is ignored.
  if (appearance_ == target || appearance_ == settled) return;
  appearance_ = target;
  animatedTransition_ = animated;
  if (appearing) {
    // Ensures the view is loaded before viewWillAppear runs.
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  for (ScreenController* child : appearingChildren()) child->beginAppearanceTransition(appearing, animated);
}

void ScreenController::endAppearanceTransition() {
  // Children settle before this screen's did-hook. A parked presentation runs last, after
  // viewDidAppear or viewDidDisappear.
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    for (ScreenController* child : appearingChildren()) child->endAppearanceTransition();
    viewDidAppear(animatedTransition_);
    runWaitingPresentation();
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    for (ScreenController* child : appearingChildren()) child->endAppearanceTransition();
    viewDidDisappear(animatedTransition_);
    runWaitingPresentation();
  }
}

void ScreenController::receiveMemoryWarning() {
  // The order is this screen, then its children, then the screen it presents, which passes the
  // warning on to its own.
  didReceiveMemoryWarning();
  for (ScreenController* child : childScreens()) child->receiveMemoryWarning();
  if (presented_ != nullptr) presented_->receiveMemoryWarning();
}

}  // namespace platform::ui
