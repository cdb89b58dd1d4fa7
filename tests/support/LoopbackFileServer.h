#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>

namespace tunora::test {

// Serves fixed files over HTTP (with range requests), as a file host would.
class LoopbackFileServer {
 public:
  LoopbackFileServer();

  // Makes `content` available at `path` ("/song.wav"); returns its URL.
  QString serve(const QString& path, QByteArray content, const QString& contentType);
  int requestCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> files_;
  int requests_ = 0;
  LoopbackHttpServer server_;
};

}  // namespace tunora::test
