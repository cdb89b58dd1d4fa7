/*
 * Checks request rate limits by counting the rows a kind of request leaves in its table.
 */
#include "server/RateLimits.h"

#include "server/ApiTypes.h"
#include "server/Connection.h"
#include "server/ServiceSettings.h"

namespace server {

Refusal limitReached(Connection& db, const RateLimit& rule, const std::string& value, const char* message) {
  if (secondsUntilRoom(db, rule, value)) return ApiError(codes::kTooMany, message);
  return std::nullopt;
}

// The limit-th newest row in the window holds the place: once it has left,
// fewer than `limit` remain.
std::optional<double> secondsUntilRoom(Connection& db, const RateLimit& rule, const std::string& value) {
  const double now = nowSeconds();
  // A limit of zero or less is always reached and waits a whole window.
  if (rule.limit <= 0) return rule.window;
  SQLite::Statement holding(db, std::string("SELECT create_time FROM ") + rule.table + " WHERE " +
                                    rule.column +
                                    " = ? AND create_time > ? ORDER BY create_time DESC LIMIT 1 OFFSET ?");
  holding.bind(1, value);
  holding.bind(2, now - rule.window);
  // OFFSET limit-1 picks the limit-th newest row: with limit 3, window 3600 and rows 100, 200 and
  // 3000 seconds old, room comes in 600 seconds.
  holding.bind(3, rule.limit - 1);
  if (!holding.executeStep()) return std::nullopt;
  return holding.getColumn(0).getDouble() + rule.window - now;
}

}  // namespace server
