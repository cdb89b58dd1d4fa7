#pragma once

#include "server/Params.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace server {

class CachedStatement;
class Connection;

// The sort keys of lists that only sort by creation, newest first.
inline const std::map<std::string, std::string> kNewestFirst = {{"createTime DESC", "create_time DESC, id"}};

// Builds "SELECT id FROM table WHERE ... ORDER BY ... LIMIT ? OFFSET ?" from
// fixed SQL pieces; every value the client sent goes in as a bound
// parameter, and the order is picked from a fixed table of the client's sort
// keys.
class ListQuery {
 public:
  explicit ListQuery(std::string selectFrom) : sql_(std::move(selectFrom) + " WHERE 1") {}

  // Adds " AND <condition>" with one "?" bound to `value`.
  ListQuery& where(const std::string& condition, std::variant<std::string, int64_t, double> value);
  // Adds " AND <condition>" binding `value` once per "?" in it.
  ListQuery& whereEach(const std::string& condition, const std::string& value);
  // Picks the ORDER BY clause for the client's `orderBy`, or the fallback
  // when none was sent; an unknown key is refused (422).
  ListQuery& orderBy(const std::optional<std::string>& key, const std::map<std::string, std::string>& orders,
                     const std::string& fallback);

  CachedStatement prepare(Connection& db, const Paging& paging) const;

 private:
  std::string sql_;
  std::string order_;
  std::vector<std::variant<std::string, int64_t, double>> values_;
};

// `text` with "%", "_" and "\" escaped for LIKE ... ESCAPE '\', between "%".
std::string containsPattern(const std::string& text);

}  // namespace server
