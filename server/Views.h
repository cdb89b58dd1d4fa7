#pragma once

#include "server/ServiceSettings.h"

#include <nlohmann/json.hpp>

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

// Turns rows into the JSON models the client maps. Members that have no
// value are left out rather than sent as null. Per-viewer fields
// (hasFollowed, hasVoted) are filled only when a viewer is given.
class Views {
 public:
  Views(Connection& db, const ServiceSettings& settings, std::optional<Viewer> viewer = std::nullopt);

  // Another user as anyone sees them.
  std::optional<nlohmann::json> user(const std::string& id) const;
  // The viewer's own user, with noticeCount, isNew and expire.
  nlohmann::json self() const;
  std::optional<nlohmann::json> song(const std::string& id) const;
  std::optional<nlohmann::json> tune(const std::string& id) const;
  std::optional<nlohmann::json> singer(const std::string& id) const;
  std::optional<nlohmann::json> event(const std::string& id) const;
  std::optional<nlohmann::json> bullet(const std::string& id) const;
  std::optional<nlohmann::json> notification(const std::string& id) const;

  // Runs `query` (whose first column is an id) and makes a model of each row.
  nlohmann::json list(SQLite::Statement& query,
                      std::optional<nlohmann::json> (Views::*model)(const std::string&) const) const;

 private:
  // Columns read by user(Columns&) and by a nested tune.
  static constexpr int kUserColumnCount = 14;
  static constexpr int kNestedTuneColumnCount = 9;

  // The row of `sql` (one "?" for `id`) made into a model by `make`.
  template <typename Make>
  std::optional<nlohmann::json> one(const std::string& sql, const std::string& id, Make make) const;
  void addFile(nlohmann::json& object, const char* member, Columns& columns) const;
  std::optional<nlohmann::json> user(Columns& columns) const;
  bool exists(const char* sql, const std::string& first, const std::string& second) const;
  int64_t count(const char* sql, const std::string& id) const;

  Connection& db_;
  const ServiceSettings& settings_;
  std::optional<Viewer> viewer_;
};

}  // namespace server
