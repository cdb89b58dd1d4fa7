#include "LoopbackFileServer.h"

namespace tunora::test {

LoopbackFileServer::LoopbackFileServer() {
  server_.routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    ++requests_;
    const auto found = files_.find(request.path);
    if (found == files_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second.first, found->second.second.c_str());
  });
  server_.start();
}

QString LoopbackFileServer::serve(const QString& path, QByteArray content, const QString& contentType) {
  std::lock_guard lock(mutex_);
  files_[path.toStdString()] = {content.toStdString(), contentType.toStdString()};
  return server_.baseUrl() + path;
}

int LoopbackFileServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace tunora::test
