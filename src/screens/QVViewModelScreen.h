#pragma once

#include <memory>

struct QVScreenAnchor;

// The screen a view model reports to. Screens override the hooks they need;
// the defaults do nothing. View models hold screens only through
// QVWeakScreen, so a screen may go away at any time.
//
// What a screen can rely on when its hooks run:
// - On the main thread, where view models take their requests' answers; the
//   hook is posted there from any thread, so a hook may touch widgets.
// - Once per result: each answer a view model reports (and each failure it
//   reports, where its contract says so) gives exactly one call.
// - In the order the view model handled its results. A request's own
//   main-thread step (QVBaseAPI::callbackWithMappedResponse) runs before the
//   hook for the same answer.
// - After the view model's state for that result is in place: `objects`,
//   `object`, `page`, `isEnd` are written and `isLoading` is cleared. A later
//   answer may already have moved the state on, so read the view model in the
//   hook instead of keeping what an earlier hook saw.
// - Never after the screen is destroyed: calls still queued for it are
//   dropped. Screens are created and destroyed on the main thread.
class QVViewModelScreen {
 public:
  QVViewModelScreen();
  virtual ~QVViewModelScreen();
  QVViewModelScreen(const QVViewModelScreen&) = delete;
  QVViewModelScreen& operator=(const QVViewModelScreen&) = delete;

  // The view model's load has ended. Runs on the main thread.
  virtual void finishLoadingData() {}

 protected:
  // From now on no view model calls reach this screen, including calls
  // already queued. Main thread only.
  void detachFromViewModels();

 private:
  friend class QVWeakScreen;
  std::shared_ptr<QVScreenAnchor> anchor_;
};

// A weak link to a screen, safe to copy and call from any thread.
class QVWeakScreen {
 public:
  QVWeakScreen() = default;
  explicit QVWeakScreen(QVViewModelScreen* screen);

  // Posts the screen's finishLoadingData to the main thread; it runs there
  // only if the screen is still alive and attached by then.
  void finishLoadingData() const;
  // True while the screen is alive and attached.
  bool isAttached() const;
  bool refersTo(const QVViewModelScreen* screen) const;

 private:
  std::weak_ptr<QVScreenAnchor> anchor_;
};
