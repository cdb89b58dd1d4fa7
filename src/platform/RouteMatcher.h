#pragma once

#include <QMap>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The parameters a matched route hands to its screen: "route" (the text that
// was matched), one entry per ":name" placeholder, one per query item (values
// kept as written, not percent-decoded) and "controller_class".
using RouteParameters = QMap<QString, QString>;

struct RouteMatch {
  QString controllerClass;
  RouteParameters parameters;
};

// Route patterns of path segments ("/user/:userId/edit") mapped to class
// names. A route's segments are its path components, so a trailing or doubled
// "/" makes no difference. An exact segment wins over a placeholder; when the
// exact branch cannot complete the route the placeholder branch is tried.
class RouteMatcher {
 public:
  // `urlScheme` is the app's own scheme: "tunora://song/1" is matched as "song/1".
  explicit RouteMatcher(QString urlScheme = {});
  ~RouteMatcher();
  RouteMatcher(const RouteMatcher&) = delete;
  RouteMatcher& operator=(const RouteMatcher&) = delete;

  // A pattern registered again is bound to the later class.
  void addRoute(const QString& pattern, const QString& controllerClass);
  // Forgets every pattern.
  void removeAllRoutes();
  std::optional<RouteMatch> match(const QString& routeText) const;

 private:
  struct Node;
  const Node* find(const Node& node, const std::vector<QString>& segments, std::size_t index,
                   RouteParameters& placeholders) const;

  QString schemePrefix_;
  std::unique_ptr<Node> root_;
};

}  // namespace platform
