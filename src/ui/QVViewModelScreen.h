#pragma once

#include <memory>

struct QVScreenAnchor;

// The screen a view model reports to. Screens override the hooks they need;
// the defaults do nothing. View models hold screens only through
// QVWeakScreen, so a screen may go away at any time.
class QVViewModelScreen {
 public:
  QVViewModelScreen();
  virtual ~QVViewModelScreen();
  QVViewModelScreen(const QVViewModelScreen&) = delete;
  QVViewModelScreen& operator=(const QVViewModelScreen&) = delete;

  // The view model's load has ended. Called on a request worker thread:
  // move to the main thread before touching widgets.
  virtual void finishLoadingData() {}

 protected:
  // From now on no view model calls this screen; a call under way on another
  // thread is waited for. A screen whose hooks use its own members calls
  // this first in its destructor, while those members still exist.
  void detachFromViewModels();

 private:
  friend class QVWeakScreen;
  std::shared_ptr<QVScreenAnchor> anchor_;
};

// A weak link to a screen, safe to use from any thread: calls reach the
// screen only while it is alive.
class QVWeakScreen {
 public:
  QVWeakScreen() = default;
  explicit QVWeakScreen(QVViewModelScreen* screen);

  void finishLoadingData() const;
  // True while the screen is alive and attached.
  bool isAttached() const;
  bool refersTo(const QVViewModelScreen* screen) const;

 private:
  std::shared_ptr<QVScreenAnchor> anchor_;
};
