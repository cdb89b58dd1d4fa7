#pragma once

#include "platform/RouteMatcher.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace platform::ui {
class ScreenController;
}

// The one router of the app: route patterns mapped to screen classes. Each
// screen class registers its pattern before the app starts; opening a route
// makes a new screen of the matching class and hands it the route's
// parameters. Used on the main thread.
class ScreenRouter {
 public:
  using Factory =
      std::function<std::unique_ptr<platform::ui::ScreenController>(const platform::RouteParameters&)>;

  // The app's own URL scheme; incoming "tunora://song/1" is matched as "song/1".
  static inline const QString kUrlScheme = QStringLiteral("tunora");

  static ScreenRouter& shared();

  void registerRoute(const QString& pattern, const QString& className, Factory factory);

  // Registers a screen class that is made with no arguments and takes its
  // parameters through setRouteParameters.
  template <class Screen>
  void registerRoute(const QString& pattern, const QString& className) {
    registerRoute(pattern, className, [](const platform::RouteParameters& parameters) {
      auto screen = std::make_unique<Screen>();
      screen->setRouteParameters(parameters);
      return std::unique_ptr<platform::ui::ScreenController>(std::move(screen));
    });
  }

  // Forgets every route, as before the screens registered theirs; tests
  // start each case so.
  void removeAllRoutes();

  bool canOpen(const QString& routeText) const;
  // A new screen for the route, or none when nothing matches.
  std::unique_ptr<platform::ui::ScreenController> screenForRoute(const QString& routeText) const;

 private:
  ScreenRouter();
  platform::RouteMatcher matcher_;
  std::map<QString, Factory> factories_;
};
