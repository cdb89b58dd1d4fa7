#pragma once

#include "server/HttpServer.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

class Database;
class FileStore;

// Sends stored objects with Content-Length, ETag and Last-Modified,
// honouring a single Range (so downloads can resume and players can seek)
// and the conditional headers. A query (such as an image thumbnail request)
// is ignored: the stored picture is sent as it is. Only objects the
// database has a record of are sent: whatever else lies in the store's
// folder is none of the service's to give. That an object is recorded, and
// what its answers carry that costs reading the file (its kind), is kept
// while the file stays the same one, unchanged.
class FileServer {
 public:
  FileServer(const FileStore& files, Database& db) : files_(files), db_(db) {}

  // May wait for the database.
  http::Response serve(const std::string& key, const http::Request& request);
  // Never waits: nothing when the object's record has not been looked up
  // yet (serve() does that).
  std::optional<http::Response> serveKnown(const std::string& key, const http::Request& request);

 private:
  struct Headers {
    std::string contentType;
    std::string etag;
    std::string lastModified;
  };
  struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    Headers headers;

    static Kept of(const struct stat& info);
    bool isSameFileAs(const Kept& other) const;
  };
  std::optional<http::Response> answer(const std::string& key, const http::Request& request,
                                       bool mayAskDatabase);
  std::optional<Headers> keptHeaders(const std::string& key, const struct stat& info);
  Headers keep(const std::string& key, int fd, const struct stat& info);
  bool isRecorded(const std::string& key);

  // Keys are few (the store's objects), but a flood of them must not grow
  // this without end.
  static constexpr size_t kMaxKept = 4096;

  const FileStore& files_;
  Database& db_;
  std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace server
