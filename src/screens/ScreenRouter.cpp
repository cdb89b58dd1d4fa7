/*
 * Turns route text into new screens: registering puts the pattern in the matcher and its factory
 * under the class name, and opening matches the text, finds that class's factory and calls it with
 * the route's parameters.
 */
#include "screens/ScreenRouter.h"

#include "platform/ui/ScreenController.h"

ScreenRouter::ScreenRouter() : matcher_(kUrlScheme) {}

ScreenRouter& ScreenRouter::shared() {
  static ScreenRouter router;
  return router;
}

void ScreenRouter::registerRoute(const QString& pattern, const QString& className, Factory factory) {
  matcher_.addRoute(pattern, className);
  // A class registered again keeps only its latest factory.
  factories_[className] = std::move(factory);
}

void ScreenRouter::removeAllRoutes() {
  matcher_.removeAllRoutes();
  factories_.clear();
}

bool ScreenRouter::canOpen(const QString& routeText) const { return matcher_.match(routeText).has_value(); }

std::unique_ptr<platform::ui::ScreenController> ScreenRouter::screenForRoute(const QString& routeText) const {
  const auto match = matcher_.match(routeText);
  if (!match) return nullptr;
  const auto factory = factories_.find(match->controllerClass);
  if (factory == factories_.end() || !factory->second) return nullptr;
  return factory->second(match->parameters);
}
