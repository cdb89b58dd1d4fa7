/*
 * A fixed-size, white top-level view that owns its root screen, records the key window and runs
 * callbacks once the first frame is drawn. The root screen gets appear and disappear transitions,
 * without animation, when swapped while visible and whenever the window is shown or hidden. The
 * first expose of the window handle marks the first frame. Callbacks queued before then run from
 * the event loop; those added later run at once.
 */
#include "platform/ui/Window.h"

#include "platform/BuildSettings.h"
#include "platform/ui/KeyboardNavigation.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/TransitionInputBlock.h"

#include <QEvent>
#include <QWindow>

namespace platform::ui {

namespace {
QPointer<Window>& keyWindowSlot() {
  static QPointer<Window> window;
  return window;
}
}  // namespace

Window::Window(QWidget* parent) : FillingView(parent) {
  setObjectName("window");
  const auto& settings = BuildSettings::current();
  setFixedSize(settings.windowWidth, settings.windowHeight);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  KeyboardNavigation::install();
  TransitionInputBlock::watchInput();
}

// Deleting through the QPointer does nothing if the root screen is already gone.
Window::~Window() { delete root_.data(); }

void Window::setRootScreen(ScreenController* screen) {
  // The same screen again does nothing; an old root is told it disappears before it is deleted.
  if (screen == root_) return;
  if (root_) {
    if (isVisible()) {
      root_->beginAppearanceTransition(false, false);
      root_->endAppearanceTransition();
    }
    delete root_.data();
  }
  root_ = screen;
  if (screen == nullptr) return;
  screen->view()->setParent(this);
  screen->view()->setGeometry(rect());
  screen->view()->show();
  // Lowered so views the window already holds stay above the screen.
  screen->view()->lower();
  if (isVisible()) {
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
  }
}

ScreenController* Window::rootScreen() const { return root_; }

void Window::makeKeyAndVisible() {
  // The last window to call this is the key window until another call, or until it is destroyed
  // and the QPointer empties.
  keyWindowSlot() = this;
  show();
  activateWindow();
}

Window* Window::keyWindow() { return keyWindowSlot(); }

ScreenController* Window::topPresentedScreen() const {
  ScreenController* screen = root_;
  while (screen != nullptr && screen->presentedScreen() != nullptr) screen = screen->presentedScreen();
  return screen;
}

void Window::receiveMemoryWarning() {
  if (root_) root_->receiveMemoryWarning();
}

void Window::afterFirstFrame(std::function<void()> callback) {
  if (firstFrameShown_) {
    callback();
    return;
  }
  afterFirstFrame_.push_back(std::move(callback));
}

// The first frame is drawn while the first expose event is handled; work
// queued from here runs after that.
bool Window::eventFilter(QObject* watched, QEvent* event) {
  if (!firstFrameShown_ && event->type() == QEvent::Expose && watched == window()->windowHandle() &&
      window()->windowHandle()->isExposed()) {
    firstFrameShown_ = true;
    // Callbacks added from here on run at once, even before the queued run.
    QMetaObject::invokeMethod(this, &Window::runAfterFirstFrame, Qt::QueuedConnection);
  }
  return FillingView::eventFilter(watched, event);
}

void Window::runAfterFirstFrame() {
  const auto callbacks = std::move(afterFirstFrame_);
  // clear() leaves a known empty list after the move.
  afterFirstFrame_.clear();
  for (const auto& callback : callbacks) callback();
}

void Window::showEvent(QShowEvent* event) {
  FillingView::showEvent(event);
  // The window handle is only certain to exist once shown, so the expose filter is installed here.
  if (QWindow* handle = window()->windowHandle()) handle->installEventFilter(this);
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

void Window::hideEvent(QHideEvent* event) {
  FillingView::hideEvent(event);
  if (root_) {
    root_->beginAppearanceTransition(false, false);
    root_->endAppearanceTransition();
  }
}

}  // namespace platform::ui
