/*
 * Lends compiled statements from a per-text cache and takes each back when its CachedStatement is
 * destroyed. prepare() hands out an idle statement of the same text or compiles a new one.
 */
#include "server/Connection.h"

namespace server {

CachedStatement::CachedStatement(Idle* idle, std::unique_ptr<SQLite::Statement> statement)
    : idle_(idle), statement_(std::move(statement)) {}

CachedStatement::~CachedStatement() {
  if (!statement_ || !idle_) return;
  // A statement left mid-way would hold its read snapshot open.
  statement_->tryReset();
  try {
    statement_->clearBindings();
  } catch (const SQLite::Exception&) {
    return;  // not kept
  }
  idle_->push_back(std::move(statement_));
}

CachedStatement Connection::prepare(const std::string& sql) {
  auto found = idle_.find(sql);
  if (found == idle_.end()) {
    // Once kMaxTexts texts have entries, a new text gets a statement that is not kept and is freed
    // after use.
    if (idle_.size() >= kMaxTexts)
      return CachedStatement(nullptr, std::make_unique<SQLite::Statement>(*this, sql));
    found = idle_.emplace(sql, CachedStatement::Idle()).first;
  }
  CachedStatement::Idle& idle = found->second;
  if (idle.empty()) return CachedStatement(&idle, std::make_unique<SQLite::Statement>(*this, sql));
  auto statement = std::move(idle.back());
  idle.pop_back();
  return CachedStatement(&idle, std::move(statement));
}

}  // namespace server
