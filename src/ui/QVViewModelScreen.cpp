#include "ui/QVViewModelScreen.h"

#include "platform/Dispatch.h"

#include <atomic>

// Shared by a screen and the links to it; cleared when the screen detaches.
// Only the main thread clears it and only the main thread calls through it,
// so a call never meets a screen being destroyed.
struct QVScreenAnchor {
  std::atomic<QVViewModelScreen*> screen = nullptr;
};

QVViewModelScreen::QVViewModelScreen() : anchor_(std::make_shared<QVScreenAnchor>()) {
  anchor_->screen = this;
}

QVViewModelScreen::~QVViewModelScreen() { detachFromViewModels(); }

void QVViewModelScreen::detachFromViewModels() { anchor_->screen = nullptr; }

QVWeakScreen::QVWeakScreen(QVViewModelScreen* screen) : anchor_(screen ? screen->anchor_ : nullptr) {}

void QVWeakScreen::finishLoadingData() const {
  if (!anchor_) return;
  platform::dispatchMain([anchor = anchor_] {
    if (QVViewModelScreen* screen = anchor->screen) screen->finishLoadingData();
  });
}

bool QVWeakScreen::isAttached() const { return anchor_ && anchor_->screen != nullptr; }

bool QVWeakScreen::refersTo(const QVViewModelScreen* screen) const {
  return anchor_ ? anchor_->screen == screen : screen == nullptr;
}
