#pragma once

#include "server/Connection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// The service's SQLite database in WAL mode, reached through a small pool of
// connections so that readers run side by side. Writes go through write(),
// which holds the one write transaction SQLite allows at a time.
class Database {
 public:
  // Opens or creates the file and its tables.
  explicit Database(const std::string& path, int connections = 8);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs `work` on a pooled connection outside any transaction.
  void read(const std::function<void(Connection&)>& work);
  // Runs `work` inside an immediate transaction, committed when `work`
  // returns and rolled back when it throws.
  void write(const std::function<void(Connection&)>& work);

 private:
  class Lease;
  std::unique_ptr<Connection> take();
  void giveBack(std::unique_ptr<Connection> connection);

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
