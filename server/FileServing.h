#pragma once

#include "server/HttpServer.h"

#include <string>

namespace server {

class FileStore;

// Sends the stored object `key` with Content-Length, ETag and Last-Modified,
// honouring a single Range (so downloads can resume and players can seek)
// and the conditional headers. A query (such as an image thumbnail request)
// is ignored: the stored picture is sent as it is.
http::Response serveFile(const FileStore& files, const std::string& key, const http::Request& request);

}  // namespace server
