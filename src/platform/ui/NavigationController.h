#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/ScreenController.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace platform::ui {

class FillingView;
class NavigationBar;
class SwipeBackGesture;

// A stack of screens under a navigation bar. Screen views cover the whole
// stack view and the bar lies over their top (status bar plus 44 points).
// A rightward drag anywhere on the top screen pops it interactively.
class NavigationController : public ScreenController {
  Q_OBJECT
 public:
  // Takes ownership of `root` when given.
  explicit NavigationController(ScreenController* root = nullptr, QObject* parent = nullptr);
  ~NavigationController() override;

  NavigationBar* navigationBar();

  QList<ScreenController*> screens() const;
  ScreenController* topScreen() const;

  // Takes ownership of `screen`.
  void pushScreen(ScreenController* screen, bool animated);
  // False when the stack holds one screen or none.
  bool popScreen(bool animated);
  // Pops every screen above `screen`; false when it is not in the stack.
  bool popToScreen(ScreenController* screen, bool animated);
  bool popToRootScreen(bool animated);
  // Replaces the stack: screens already in it stay, new ones are adopted,
  // those left out are deleted.
  void setScreens(const QList<ScreenController*>& screens, bool animated);

  // The top screen's own escape; else, when there is a way back (a screen
  // below, or the stack is presented), the top screen's back button.
  bool performEscape() override;

  bool isTransitioning() const;
  // Ends a running transition at once, as if it had run its course.
  void finishTransition();

  // The interactive pop that the swipe-back gesture drives.
  bool beginInteractivePop();
  void updateInteractivePop(double progress);
  void endInteractivePop(bool commit);
  bool isInteractivePopActive() const { return interactive_; }

 protected:
  QWidget* createView() override;
  QList<ScreenController*> appearingChildren() const override;
  QList<ScreenController*> childScreens() const override { return screens(); }

 private:
  enum class Direction { Forward, Backward };
  void adopt(ScreenController* screen);
  void release(ScreenController* screen);
  void showScreenView(ScreenController* screen);
  void transition(ScreenController* from, ScreenController* to, Direction direction, bool animated,
                  QList<ScreenController*> leaving);
  void placeViews(ScreenController* from, ScreenController* to, Direction direction, double progress);
  // Ends a transition; `toShown` is false when an interactive pop was called off.
  void completeTransition(ScreenController* from, ScreenController* to,
                          const QList<ScreenController*>& leaving, bool toShown);
  bool isShowing() const { return appearance() == Appearance::Appeared; }

  QList<QPointer<ScreenController>> stack_;
  QPointer<FillingView> content_;
  QPointer<NavigationBar> bar_;
  std::unique_ptr<SwipeBackGesture> swipeBack_;
  Animation animation_;
  // The interactive pop in progress.
  bool interactive_ = false;
  double interactiveProgress_ = 0.0;
  QPointer<ScreenController> interactiveFrom_;
  QPointer<ScreenController> interactiveTo_;
};

}  // namespace platform::ui
