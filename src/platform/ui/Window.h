#pragma once

#include "platform/ui/FillingView.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace platform::ui {

class ScreenController;

// The app's one phone-sized top-level window, portrait: its size comes from
// the build settings (375 x 667 by default) and does not change. It shows a
// root screen; presented screens and overlays lie over it.
class Window : public FillingView {
  Q_OBJECT
 public:
  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  // Takes ownership of `screen`; the previous root is deleted.
  void setRootScreen(ScreenController* screen);
  ScreenController* rootScreen() const;

  // Shows the window and makes it the one that overlays and alerts go to.
  void makeKeyAndVisible();
  static Window* keyWindow();

  // The screen on top of everything: the last one presented, else the root.
  ScreenController* topPresentedScreen() const;

  // Sends a memory warning to every screen.
  void receiveMemoryWarning();

  // Runs `callback` on the main thread once the window's first frame is on
  // screen: at once when it is already, else right after that frame, so that
  // start-up work which the first frame does not need waits for it.
  void afterFirstFrame(std::function<void()> callback);
  bool hasShownFirstFrame() const { return firstFrameShown_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void runAfterFirstFrame();

  QPointer<ScreenController> root_;
  bool firstFrameShown_ = false;
  std::vector<std::function<void()>> afterFirstFrame_;
};

}  // namespace platform::ui
