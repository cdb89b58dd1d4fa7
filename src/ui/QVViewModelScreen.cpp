#include "ui/QVViewModelScreen.h"

#include <mutex>

// Shared by a screen and the links to it; cleared when the screen detaches.
// Recursive, so that a hook may reach the same screen's links again.
struct QVScreenAnchor {
  std::recursive_mutex mutex;
  QVViewModelScreen* screen = nullptr;
};

QVViewModelScreen::QVViewModelScreen() : anchor_(std::make_shared<QVScreenAnchor>()) {
  anchor_->screen = this;
}

QVViewModelScreen::~QVViewModelScreen() { detachFromViewModels(); }

void QVViewModelScreen::detachFromViewModels() {
  std::lock_guard lock(anchor_->mutex);
  anchor_->screen = nullptr;
}

QVWeakScreen::QVWeakScreen(QVViewModelScreen* screen) : anchor_(screen ? screen->anchor_ : nullptr) {}

void QVWeakScreen::finishLoadingData() const {
  if (!anchor_) return;
  std::lock_guard lock(anchor_->mutex);
  if (anchor_->screen) anchor_->screen->finishLoadingData();
}

bool QVWeakScreen::isAttached() const {
  if (!anchor_) return false;
  std::lock_guard lock(anchor_->mutex);
  return anchor_->screen != nullptr;
}

bool QVWeakScreen::refersTo(const QVViewModelScreen* screen) const {
  if (!anchor_) return screen == nullptr;
  std::lock_guard lock(anchor_->mutex);
  return anchor_->screen == screen;
}
