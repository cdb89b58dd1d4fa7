#include "server/FileServing.h"

#include "server/FileStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <httplib.h>

#include <fstream>
#include <memory>

namespace server {
namespace {

std::string httpDate(const QDateTime& time) {
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

std::string contentTypeOf(const std::string& key, const std::string& path) {
  const auto dot = key.rfind('.');
  const std::string extension =
      dot == std::string::npos || key.find('/', dot) != std::string::npos ? "" : key.substr(dot + 1);
  if (extension == "m4a") return "audio/mp4";
  if (extension == "mp3") return "audio/mpeg";
  if (extension == "wav") return "audio/wav";
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "zip") return "application/zip";
  if (extension == "txt" || extension == "lrc") return "text/plain; charset=utf-8";
  // Uploaded pictures carry no extension: look at their first bytes.
  std::ifstream file(path, std::ios::binary);
  unsigned char head[4] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  if (head[0] == 0xFF && head[1] == 0xD8) return "image/jpeg";
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') return "image/png";
  return "application/octet-stream";
}

}  // namespace

void serveFile(const FileStore& files, const std::string& key, const httplib::Request& request,
               httplib::Response& response) {
  if (!files.exists(key)) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  const std::string path = files.pathOf(key);
  const QFileInfo info(QString::fromStdString(path));
  const auto size = static_cast<size_t>(info.size());
  const QDateTime modified = info.lastModified();
  const std::string etag =
      "\"" + std::to_string(size) + "-" + std::to_string(modified.toMSecsSinceEpoch()) + "\"";
  const std::string lastModified = httpDate(modified);
  response.set_header("ETag", etag);
  response.set_header("Last-Modified", lastModified);
  response.set_header("Accept-Ranges", "bytes");
  response.set_header("Cache-Control", "public, max-age=3600");

  const std::string ifNoneMatch = request.get_header_value("If-None-Match");
  const std::string ifModifiedSince = request.get_header_value("If-Modified-Since");
  if ((!ifNoneMatch.empty() && ifNoneMatch == etag) ||
      (ifNoneMatch.empty() && ifModifiedSince == lastModified)) {
    response.status = 304;
    return;
  }
  auto stream = std::make_shared<std::ifstream>(path, std::ios::binary);
  response.set_content_provider(size, contentTypeOf(key, path),
                                [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                                  char buffer[64 * 1024];
                                  stream->clear();
                                  stream->seekg(static_cast<std::streamoff>(offset));
                                  while (length > 0) {
                                    const size_t chunk = std::min(length, sizeof buffer);
                                    if (!stream->read(buffer, static_cast<std::streamsize>(chunk)))
                                      return false;
                                    if (!sink.write(buffer, chunk)) return false;
                                    length -= chunk;
                                  }
                                  return true;
                                });
}

}  // namespace server
