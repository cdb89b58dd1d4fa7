#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class FileStore;

// Sends the stored object `key` with Content-Length, ETag and Last-Modified,
// honouring Range (so downloads can resume and players can seek) and the
// conditional headers. A query (such as an image thumbnail request) is
// ignored: the stored picture is sent as it is.
void serveFile(const FileStore& files, const std::string& key, const httplib::Request& request,
               httplib::Response& response);

}  // namespace server
