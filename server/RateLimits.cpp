#include "server/RateLimits.h"

#include "server/ApiTypes.h"
#include "server/Connection.h"
#include "server/ServiceSettings.h"

namespace server {

Refusal limitReached(Connection& db, const RateLimit& rule, const std::string& value, const char* message) {
  SQLite::Statement recent(db, std::string("SELECT COUNT(*) FROM ") + rule.table + " WHERE " + rule.column +
                                   " = ? AND create_time > ?");
  recent.bind(1, value);
  recent.bind(2, nowSeconds() - rule.window);
  recent.executeStep();
  if (recent.getColumn(0).getInt() >= rule.limit) return ApiError(codes::kTooMany, message);
  return std::nullopt;
}

}  // namespace server
