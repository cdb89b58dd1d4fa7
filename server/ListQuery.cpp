/*
 * Assembles a paged SQL list: where() and whereEach() append fixed conditions and queue values in
 * placeholder order, orderBy() picks the ORDER BY text, and prepare() compiles the statement and
 * binds the queued values followed by limit and offset. prepare() uses order_ as it stands, so
 * orderBy() runs first.
 */
#include "server/ListQuery.h"

#include "server/Connection.h"

namespace server {

ListQuery& ListQuery::where(const std::string& condition, std::variant<std::string, int64_t, double> value) {
  sql_ += " AND " + condition;
  values_.push_back(std::move(value));
  return *this;
}

ListQuery& ListQuery::whereEach(const std::string& condition, const std::string& value) {
  sql_ += " AND " + condition;
  // Each '?' in the text counts, e.g. "(title LIKE ? OR intro LIKE ?)" binds `value` twice.
  for (const char c : condition) {
    if (c == '?') values_.emplace_back(value);
  }
  return *this;
}

ListQuery& ListQuery::orderBy(const std::optional<std::string>& key,
                              const std::map<std::string, std::string>& orders, const std::string& fallback) {
  if (!key) {
    order_ = fallback;
    return *this;
  }
  const auto found = orders.find(*key);
  // An unknown sort key is refused rather than left to the fallback.
  if (found == orders.end()) throw ApiError(codes::kInvalid, "不支持的排序方式");
  order_ = found->second;
  return *this;
}

CachedStatement ListQuery::prepare(Connection& db, const Paging& paging) const {
  auto statement = db.prepare(sql_ + " ORDER BY " + order_ + " LIMIT ? OFFSET ?");
  // SQLite numbers parameters from 1; the queued values fill the conditions' placeholders, then
  // LIMIT and OFFSET take the last two.
  int index = 1;
  for (const auto& value : values_) {
    std::visit([&](const auto& v) { statement->bind(index++, v); }, value);
  }
  statement->bind(index++, paging.limit);
  statement->bind(index, paging.offset);
  return statement;
}

std::string containsPattern(const std::string& text) {
  std::string pattern = "%";
  for (const char c : text) {
    // For example "50%_off" becomes "%50\%\_off%".
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace server
