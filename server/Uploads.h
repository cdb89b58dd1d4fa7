#pragma once

#include "server/HttpServer.h"
#include "server/ServiceSettings.h"

#include <nlohmann/json.hpp>

#include <string_view>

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
// another user; the CRC-32 and the content kind must match, and a picture
// may have at most kMaxPicturePixels (refused in words its uploader is
// shown). The object is
// written atomically and recorded for its uploader.
UploadAnswer acceptUpload(Database& db, const FileStore& files, const ServiceSettings& settings,
                          const http::Request& request);

// Looks at an upload while it arrives: the token comes before the file, so
// an upload without a valid token is refused before its file is read.
// Nothing while the token has not come yet; status 200 once it checks out.
std::optional<UploadAnswer> screenUpload(Database& db, const http::Request& head, std::string_view bodySoFar);

}  // namespace server
