#pragma once

#include "server/HttpServer.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class FileStore;

// Sends stored objects with Content-Length, ETag and Last-Modified,
// honouring a single Range (so downloads can resume and players can seek)
// and the conditional headers. A query (such as an image thumbnail request)
// is ignored: the stored picture is sent as it is. What an object's answers
// carry that costs reading the file (its kind) is kept while the file stays
// the same one, unchanged.
class FileServer {
 public:
  explicit FileServer(const FileStore& files) : files_(files) {}

  http::Response serve(const std::string& key, const http::Request& request);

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
  };
  Headers headersOf(const std::string& key, int fd, const struct stat& info);

  // Keys are few (the store's objects), but a flood of them must not grow
  // this without end.
  static constexpr size_t kMaxKept = 4096;

  const FileStore& files_;
  std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace server
