#pragma once

#include "server/ServiceSettings.h"

#include <memory>
#include <string>

namespace server {

class AnswerCache;
class Database;
class FileStore;
class PlayCounter;

// The whole stand-in service over one data folder: the API (below "/api/")
// and the stored files (below "/files/") on one port, the storage upload
// host on another. Both bind to loopback unless told otherwise.
class Service {
 public:
  struct Options {
    std::string dataDir;
    std::string host = "127.0.0.1";
    int apiPort = 8600;     // 0 picks a free port
    int uploadPort = 8601;  // 0 picks a free port
    int threads = 16;       // workers that run API handlers (they may wait on the database)
    ServiceSettings settings;
  };

  // Opens (or creates) the data folder and binds both ports; throws
  // std::runtime_error when it cannot.
  explicit Service(Options options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Starts answering on threads of its own.
  void start();
  void stop();

  int apiPort() const;
  int uploadPort() const;
  // "http://127.0.0.1:N/api/"
  std::string apiBaseUrl() const;
  // "http://127.0.0.1:M"
  std::string uploadUrl() const;

  Database& database();
  FileStore& files();
  AnswerCache& answerCache();
  PlayCounter& plays();
  const ServiceSettings& settings() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace server
