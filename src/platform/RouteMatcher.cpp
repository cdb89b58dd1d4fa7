/*
 * Matches URL paths against patterns kept in a tree of Node, one level per path segment. Each node
 * holds exact children by name and placeholder children in the order they were added, and a node
 * that ends a pattern holds its controller class. match strips the scheme prefix and the query and
 * searches the tree depth-first. It then gathers the route text, placeholder values, query items
 * and controller class into the parameters.
 */
#include "platform/RouteMatcher.h"

#include <algorithm>
#include <iterator>

namespace platform {

struct RouteMatcher::Node {
  std::map<QString, std::unique_ptr<Node>> exact;
  std::vector<std::pair<QString, std::unique_ptr<Node>>> placeholders;
  std::optional<QString> controllerClass;
};

namespace {

std::vector<QString> segmentsOf(const QString& path) {
  std::vector<QString> segments;
  // Empty parts are skipped, so "/a//b/" and "a/b" give the same segments.
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) segments.push_back(part);
  return segments;
}

bool isPlaceholder(const QString& segment) {
  // A lone ":" is an exact segment, not a placeholder.
  return segment.size() > 1 && segment.startsWith(QLatin1Char(':'));
}

void addQueryItems(const QString& query, RouteParameters& parameters) {
  for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    if (equals < 0) {
      parameters.insert(item, QString());
    } else if (equals > 0) {
      parameters.insert(item.left(equals), item.mid(equals + 1));
    }
  }
}

}  // namespace

RouteMatcher::RouteMatcher(QString urlScheme)
    : schemePrefix_(urlScheme.isEmpty() ? QString() : urlScheme + QStringLiteral("://")),
      root_(std::make_unique<Node>()) {}

RouteMatcher::~RouteMatcher() = default;

void RouteMatcher::addRoute(const QString& pattern, const QString& controllerClass) {
  Node* node = root_.get();
  for (const QString& segment : segmentsOf(pattern)) {
    if (isPlaceholder(segment)) {
      const QString name = segment.mid(1);
      auto existing = std::find_if(node->placeholders.begin(), node->placeholders.end(),
                                   [&](const auto& entry) { return entry.first == name; });
      if (existing == node->placeholders.end()) {
        // Placeholders with different names at the same level get separate subtrees.
        node->placeholders.emplace_back(name, std::make_unique<Node>());
        existing = std::prev(node->placeholders.end());
      }
      node = existing->second.get();
    } else {
      auto& child = node->exact[segment];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    }
  }
  // Adding the same pattern again replaces its controller class.
  node->controllerClass = controllerClass;
}

const RouteMatcher::Node* RouteMatcher::find(const Node& node, const std::vector<QString>& segments,
                                             std::size_t index, RouteParameters& placeholders) const {
  if (index == segments.size()) return node.controllerClass ? &node : nullptr;
  const QString& segment = segments[index];
  // Exact children are tried before placeholders, and the search backtracks when a branch fails.
  // With /user/me and /user/:id, "user/me" matches the first and "user/7" the second.
  if (const auto exact = node.exact.find(segment); exact != node.exact.end()) {
    if (const Node* found = find(*exact->second, segments, index + 1, placeholders)) return found;
  }
  for (const auto& [name, child] : node.placeholders) {
    if (const Node* found = find(*child, segments, index + 1, placeholders)) {
      // Values are added only along the branch that succeeds, after the deeper levels have added
      // theirs.
      placeholders.insert(name, segment);
      return found;
    }
  }
  return nullptr;
}

void RouteMatcher::removeAllRoutes() { root_ = std::make_unique<Node>(); }

std::optional<RouteMatch> RouteMatcher::match(const QString& routeText) const {
  QString path = routeText;
  // The scheme is compared case-insensitively; a route without it is matched as a bare path.
  if (!schemePrefix_.isEmpty() && path.startsWith(schemePrefix_, Qt::CaseInsensitive)) {
    path = path.mid(schemePrefix_.size());
  }
  QString query;
  // Everything after the first "?" is the query, and the path ends before it.
  if (const qsizetype mark = path.indexOf(QLatin1Char('?')); mark >= 0) {
    query = path.mid(mark + 1);
    path.truncate(mark);
  }

  RouteParameters placeholders;
  const Node* node = find(*root_, segmentsOf(path), 0, placeholders);
  if (node == nullptr) return std::nullopt;

  RouteMatch match{*node->controllerClass, {}};
  match.parameters.insert(QStringLiteral("route"), routeText);
  match.parameters.insert(placeholders);
  addQueryItems(query, match.parameters);
  match.parameters.insert(QStringLiteral("controller_class"), match.controllerClass);
  return match;
}

}  // namespace platform
