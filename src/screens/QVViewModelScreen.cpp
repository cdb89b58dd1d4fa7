#include "screens/QVViewModelScreen.h"

#include "platform/Dispatch.h"

// Held by the screen alone, so that links to it expire when the screen
// detaches. Only the main thread drops it and only the main thread calls
// through it, so a call never meets a screen being destroyed.
struct QVScreenAnchor {
  QVViewModelScreen* screen = nullptr;
};

QVViewModelScreen::QVViewModelScreen() : anchor_(std::make_shared<QVScreenAnchor>()) {
  anchor_->screen = this;
}

QVViewModelScreen::~QVViewModelScreen() { detachFromViewModels(); }

void QVViewModelScreen::detachFromViewModels() { anchor_.reset(); }

QVWeakScreen::QVWeakScreen(QVViewModelScreen* screen) : anchor_(screen ? screen->anchor_ : nullptr) {}

void QVWeakScreen::finishLoadingData() const {
  platform::onMainThreadWhileAlive(anchor_,
                                   [](QVScreenAnchor& anchor) { anchor.screen->finishLoadingData(); });
}

bool QVWeakScreen::isAttached() const { return !anchor_.expired(); }

bool QVWeakScreen::refersTo(const QVViewModelScreen* screen) const {
  const auto anchor = anchor_.lock();
  return anchor ? anchor->screen == screen : screen == nullptr;
}
