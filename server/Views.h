#pragma once

#include "server/JsonWriter.h"
#include "server/ServiceSettings.h"

#include <optional>
#include <string>

namespace SQLite {
class Statement;
}  // namespace SQLite

namespace server {

class Columns;
class Connection;

// The signed-in user a request acts for.
struct Viewer {
  std::string userId;
  double expire = 0;  // end of the session the request came with
};

// Writes rows as the JSON models the client maps. Members that have no
// value are left out rather than sent as null. Per-viewer fields
// (hasFollowed, hasVoted) are filled only when a viewer is given.
class Views {
 public:
  Views(Connection& db, const ServiceSettings& settings, std::optional<Viewer> viewer = std::nullopt);

  // A model of the row with `id`, written into `out`; false (and nothing
  // written) when there is no such row.
  using Model = bool (Views::*)(const std::string& id, JsonWriter& out) const;

  // Another user as anyone sees them.
  bool user(const std::string& id, JsonWriter& out) const;
  // The viewer's own user, with noticeCount, isNew and expire.
  void self(JsonWriter& out) const;
  bool song(const std::string& id, JsonWriter& out) const;
  bool tune(const std::string& id, JsonWriter& out) const;
  bool singer(const std::string& id, JsonWriter& out) const;
  bool event(const std::string& id, JsonWriter& out) const;
  bool bullet(const std::string& id, JsonWriter& out) const;
  bool notification(const std::string& id, JsonWriter& out) const;

  // Runs `query` (whose first column is an id) and writes an array of the
  // model of each row.
  void list(SQLite::Statement& query, Model model, JsonWriter& out) const;

  // The model of `id` as JSON text, or nothing when there is no such row.
  std::optional<std::string> text(Model model, const std::string& id) const;
  std::string selfText() const;

 private:
  // Columns read by addUserMembers() and by a nested singer.
  static constexpr int kUserColumnCount = 14;
  static constexpr int kNestedSingerColumnCount = 7;

  // The row of `sql` (one "?" for `id`) written by `write`.
  template <typename Write>
  bool one(const std::string& sql, const std::string& id, JsonWriter& out, Write write) const;
  void addFile(JsonWriter& out, const char* member, Columns& columns) const;
  // The members of the user of userColumns(); the follow mark only when asked.
  void addUserMembers(JsonWriter& out, Columns& columns, bool followMark) const;
  // The user of userColumns() as `member`, when there is one.
  void addUser(JsonWriter& out, const char* member, Columns& columns) const;
  bool exists(const char* sql, const std::string& first, const std::string& second) const;
  int64_t count(const char* sql, const std::string& id) const;

  Connection& db_;
  const ServiceSettings& settings_;
  std::optional<Viewer> viewer_;
};

}  // namespace server
