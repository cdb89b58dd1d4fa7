#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class Connection;

// A statement lent by its connection; it goes back reset, with its bindings
// cleared, when this goes.
class CachedStatement {
 public:
  using Idle = std::vector<std::unique_ptr<SQLite::Statement>>;
  CachedStatement(Idle* idle, std::unique_ptr<SQLite::Statement> statement);
  ~CachedStatement();
  CachedStatement(CachedStatement&& other) noexcept = default;
  CachedStatement(const CachedStatement&) = delete;
  CachedStatement& operator=(const CachedStatement&) = delete;
  CachedStatement& operator=(CachedStatement&&) = delete;

  SQLite::Statement* operator->() const { return statement_.get(); }
  SQLite::Statement& operator*() const { return *statement_; }

 private:
  Idle* idle_;  // where it goes back; null for one not kept
  std::unique_ptr<SQLite::Statement> statement_;
};

// One connection of the pool. Compiling a statement costs more than the
// indexed lookups the service runs with it, so each text is compiled once
// per connection and kept. A connection is used by one thread at a time.
class Connection : public SQLite::Database {
 public:
  using SQLite::Database::Database;

  // The compiled statement of `sql`. One of the same text still in use (a
  // nested query) makes a second.
  CachedStatement prepare(const std::string& sql);

 private:
  // Query texts are made of fixed parts, so there are few; this bounds them
  // all the same.
  static constexpr size_t kMaxTexts = 512;
  std::unordered_map<std::string, CachedStatement::Idle> idle_;
};

}  // namespace server
