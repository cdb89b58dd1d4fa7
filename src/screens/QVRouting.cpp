/*
 * Turns route text into screens and puts them on screen. Web addresses go to the platform URL
 * opener; any other route is matched by the shared ScreenRouter. Each matched screen gets a back
 * button bound to the stack it enters, and it gets it before that stack takes the screen. The push
 * overloads differ only in what they do to the screen between matching and pushing.
 * navigationToRoute chooses push or present from where the calling screen sits, and navigationBack
 * is what every back button runs.
 */
#include "screens/QVRouting.h"

#include "platform/UrlOpener.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/QVPortraitNavigationController.h"
#include "screens/QVSongPage.h"
#include "screens/ScreenRouter.h"

#include <QPointer>
#include <QUrl>

using platform::ui::NavigationController;
using platform::ui::ScreenController;

namespace {

bool isWebAddress(const QString& route) {
  return route.startsWith(QLatin1String("http://")) || route.startsWith(QLatin1String("https://"));
}

void setUpBackButton(ScreenController& screen, NavigationController& navigation) {
  // The back button holds the stack through a QPointer, so a press after the stack is destroyed
  // does nothing instead of calling into a dead object.
  setUpBackBtn(screen, [target = QPointer<NavigationController>(&navigation)] {
    if (target) navigationBack(*target);
  });
}

// The screen is still owned here while its back button is set up; after release this function no
// longer deletes it, and the pushed stack holds it.
void pushWithBackButton(NavigationController& navigation, std::unique_ptr<ScreenController> screen) {
  setUpBackButton(*screen, navigation);
  navigation.pushScreen(screen.release(), true);
}

}  // namespace

void pushViewControllerWithRoute(NavigationController& navigation, const QString& route) {
  // Web addresses are sorted out before the router is asked, and only this overload sends them
  // outside the app.
  if (isWebAddress(route)) {
    platform::UrlOpener::shared()->openUrl(QUrl(route));
    return;
  }
  if (auto screen = ScreenRouter::shared().screenForRoute(route))
    pushWithBackButton(navigation, std::move(screen));
}

void pushViewControllerWithRoute(NavigationController& navigation, const QString& route,
                                 const std::function<void(ScreenController&)>& prepare) {
  // prepare sees the matched screen before its back button is set and before it is in any stack.
  auto screen = ScreenRouter::shared().screenForRoute(route);
  if (!screen) return;
  prepare(*screen);
  pushWithBackButton(navigation, std::move(screen));
}

void pushViewControllerWithRoute(NavigationController& navigation, const QString& route,
                                 std::shared_ptr<QVSongModel> song) {
  auto screen = ScreenRouter::shared().screenForRoute(route);
  // A matched screen that is not a QVSongPage is never pushed and is deleted with `screen` on
  // return.
  auto* songPage = dynamic_cast<QVSongPage*>(screen.get());
  if (songPage == nullptr) return;
  songPage->setSong(std::move(song));
  pushWithBackButton(navigation, std::move(screen));
}

void navigationBack(NavigationController& navigation) {
  // A stack of one screen has nothing to pop back to, so the whole stack is dismissed; the
  // one-screen stack made by presentViewControllerWithRoute closes this way.
  if (navigation.screens().size() == 1) {
    navigation.dismissScreen(true);
  } else {
    navigation.popScreen(true);
  }
}

void navigationToRoute(ScreenController& screen, const QString& route) {
  // A screen that is itself a stack pushes onto itself, and the cast is tried before asking for an
  // enclosing stack.
  if (auto* navigation = qobject_cast<NavigationController*>(&screen)) {
    pushViewControllerWithRoute(*navigation, route);
  } else if (NavigationController* navigation = screen.navigationController()) {
    pushViewControllerWithRoute(*navigation, route);
  } else {
    presentViewControllerWithRoute(screen, route);
  }
}

void presentViewControllerWithRoute(ScreenController& screen, const QString& route) {
  auto routed = ScreenRouter::shared().screenForRoute(route);
  if (!routed) return;
  // The back button is bound to this new stack, so while it holds just the routed screen,
  // navigationBack dismisses the whole presented stack.
  auto navigation = std::make_unique<QVPortraitNavigationController>();
  setUpBackButton(*routed, *navigation);
  // Pushed without animation so the stack already shows the screen when its own presentation
  // animates in.
  navigation->pushScreen(routed.release(), false);
  // A refused presentation leaves the new stack with us, to be deleted.
  if (screen.presentScreen(navigation.get(), true)) navigation.release();
}
