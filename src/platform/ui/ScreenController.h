#pragma once

#include "platform/ui/NavigationItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace platform::ui {

class NavigationController;

// How a presented screen covers its presenter. A full-screen presentation
// hides the presenter (it disappears); an over-full-screen one leaves it
// showing underneath (alerts and sheets).
enum class PresentationStyle { FullScreen, OverFullScreen };

// One screen of the app: owns its view (made on first use), its navigation
// item, and the screen it presents. Subclasses override the lifecycle hooks.
//
// Ownership: a screen pushed onto a stack, set as a window's root, or
// presented, is owned by that stack, window or presenter (as a QObject child).
class ScreenController : public QObject {
  Q_OBJECT
 public:
  explicit ScreenController(QObject* parent = nullptr);
  ~ScreenController() override;

  // The view; loading it calls createView() and then viewDidLoad(). Main
  // thread only: a call from another thread stops the program.
  QWidget* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Drops the view; the next view() loads it afresh.
  void unloadView();
  // The view is loaded and shown in a window (not covered in a stack or hidden
  // behind a full-screen presentation).
  bool isViewInWindow() const;

  NavigationItem& navigationItem() { return navigationItem_; }

  // The stack this screen belongs to (through its containers), or none.
  NavigationController* navigationController() const;
  // The container this screen is a child of, or none.
  ScreenController* parentScreen() const { return parentScreen_; }

  // Presents `screen` (taking ownership) over the window, from the outermost
  // container of this screen. Refused (false) while that container already
  // presents a screen. While the container is still appearing (the screen it
  // presented is being dismissed) the presentation waits until it has
  // appeared; it counts as presented from now on.
  bool presentScreen(ScreenController* screen, bool animated, std::function<void()> completion = {});
  // Dismisses what this screen's container presents, or, when it presents
  // nothing, the container itself from its presenter. Screens presented above
  // the dismissed one go with it.
  void dismissScreen(bool animated, std::function<void()> completion = {});
  ScreenController* presentedScreen() const;
  ScreenController* presentingScreen() const;

  PresentationStyle presentationStyle() const { return presentationStyle_; }
  void setPresentationStyle(PresentationStyle style) { presentationStyle_ = style; }

  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  Appearance appearance() const { return appearance_; }

  // The escape of the keyboard (Esc), as a screen reader's escape gesture:
  // closes or leaves this screen the way its own controls would. Answers
  // whether it did anything; by default nothing.
  virtual bool performEscape() { return false; }

  // Passes a memory warning to this screen, its children and what it presents.
  void receiveMemoryWarning();

  // Appearance transitions, driven by containers, windows and presenters;
  // repeated calls for the state already reached are ignored.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

 protected:
  virtual QWidget* createView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}
  // The children that share this screen's appearance (a stack's top screen).
  virtual QList<ScreenController*> appearingChildren() const { return {}; }
  // All child screens (for memory warnings).
  virtual QList<ScreenController*> childScreens() const { return {}; }

 private:
  friend class NavigationController;
  void setParentScreen(ScreenController* parent) { parentScreen_ = parent; }
  ScreenController* outermostContainer();
  const ScreenController* outermostContainer() const;
  void dismissPresented(bool animated, std::function<void()> completion);
  void showPresented(bool animated, std::function<void()> completion);
  void runWaitingPresentation();

  QPointer<QWidget> view_;
  NavigationItem navigationItem_;
  ScreenController* parentScreen_ = nullptr;
  QPointer<ScreenController> presented_;
  QPointer<ScreenController> presenting_;
  PresentationStyle presentationStyle_ = PresentationStyle::FullScreen;
  Appearance appearance_ = Appearance::Disappeared;
  bool animatedTransition_ = false;
  // The presentation asked for while this screen was appearing.
  struct WaitingPresentation {
    QPointer<ScreenController> screen;
    bool animated = false;
    std::function<void()> completion;
  };
  std::optional<WaitingPresentation> waitingPresentation_;
};

}  // namespace platform::ui
