#pragma once

#include "server/ServiceSettings.h"

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

namespace server {

class Database;
class FileStore;

struct UploadAnswer {
  int status = 200;
  nlohmann::json body;  // {"key", "hash"} or {"error"}
};

// The storage upload host: a multipart form of "token", "key", "crc32" and
// "file". The token must be one the API issued, unexpired; the key must lie
// under its bucket's prefix ("jpg/" pictures, "m4a/" audio) and not belong to
// another user; the CRC-32 and the content kind must match. The object is
// written atomically and recorded for its uploader.
UploadAnswer acceptUpload(Database& db, const FileStore& files, const ServiceSettings& settings,
                          const httplib::Request& request);

}  // namespace server
