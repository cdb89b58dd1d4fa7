#pragma once

#include "server/Refusal.h"

#include <optional>
#include <string>

namespace server {

class Connection;

// One limit over the rows a kind of request leaves behind: at most `limit`
// rows of `table` whose `column` holds the same value within `window`
// seconds. Table and column names are the code's own, never input.
struct RateLimit {
  const char* table;
  const char* column;
  int limit;
  double window = 3600;
};

inline constexpr const char* kTooOften = "操作过于频繁，请稍后再试";

// The refusal (429 with `message`) when `value` has reached the limit.
Refusal limitReached(Connection& db, const RateLimit& rule, const std::string& value,
                     const char* message = kTooOften);

// Seconds until `value` is below the limit again (its oldest counted row
// leaves the window), or none while it is below.
std::optional<double> secondsUntilRoom(Connection& db, const RateLimit& rule, const std::string& value);

}  // namespace server
