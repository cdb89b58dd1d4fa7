/*
 * Serves in-memory files from a loopback HTTP server through one catch-all GET route. Each answer
 * is shaped by the file's FileServing: an error page, a faulty partial answer, a range-capable
 * stream or a chunked whole-file stream. serve() and setServing() change the file table under the
 * same mutex that answer() holds while it counts requests and records Range headers. Bytes of
 * content are counted as they go out.
 */
#include "LoopbackFileServer.h"

#include <algorithm>
#include <thread>

namespace tunora::test {

LoopbackFileServer::LoopbackFileServer() {
  // Each answer closes its connection: stopping the server waits out every
  // connection still open, and a media player keeps its own open after a file.
  server_.routes().set_keep_alive_max_count(1);
  // The pattern matches every path, so requests for paths never served also reach answer() and
  // count in requestCount().
  server_.routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    answer(request, response);
  });
  server_.start();
}

void LoopbackFileServer::answer(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  ++requests_;
  // The lookup uses the exact request path. An unknown path gets 404, and its Range header is not
  // recorded.
  const auto found = files_.find(request.path);
  if (found == files_.end()) {
    response.status = 404;
    return;
  }
  ranges_[request.path].push_back(request.get_header_value("Range"));
  const File& file = found->second;
  const FileServing& serving = file.serving;
  // An error status wins over ranges and faults, and no ETag goes with it.
  if (serving.status != 200) {
    response.status = serving.status;
    response.set_content(serving.errorPage.toStdString(), "text/html");
    return;
  }
  if (!serving.etag.isEmpty()) response.set_header("ETag", serving.etag.toStdString());
  // Faults apply only when the request asked for a range and a fault is set. Otherwise a range
  // request takes the normal path below.
  if (!request.ranges.empty() && (serving.announcedLength >= 0 || serving.partialShift != 0)) {
    answerFaultyPart(request, response, file);
    return;
  }
  // Sent piece by piece, so that the connection can close part-way. The
  // file is copied: it may be replaced while the answer goes out.
  auto send = [this, content = file.content, limit = serving.dropAfter, delay = serving.pieceDelay](
                  std::size_t offset, std::size_t wanted, httplib::DataSink& sink) -> std::size_t {
    // Reaching dropAfter returns 0, which both providers turn into false and so stop the answer.
    // E.g. with dropAfter 100000, the first piece is 65536 bytes. The second is min(rest,
    // 100000-65536) = 34464. The call at offset 100000 then returns 0.
    if (limit >= 0 && offset >= static_cast<std::size_t>(limit)) return 0;
    std::this_thread::sleep_for(delay);
    std::size_t length = std::min({wanted, content.size() - offset, std::size_t{64 * 1024}});
    if (limit >= 0) length = std::min(length, static_cast<std::size_t>(limit) - offset);
    sink.write(content.data() + offset, length);
    // The lock is taken here because the provider runs after answer() has returned and released
    // mutex_.
    std::lock_guard lock(mutex_);
    bytesSent_ += static_cast<qint64>(length);
    return length;
  };
  // With ranges on, the library asks this provider only for the requested slice, or the whole
  // length, and sets the status and length itself.
  if (serving.ranges) {
    response.set_content_provider(file.content.size(), file.contentType.c_str(),
                                  [send](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    return send(offset, length, sink) > 0;
                                  });
    return;
  }
  // Set here, or the server would call a whole answer to a range request
  // partial.
  response.status = 200;
  // The declared length goes out beside the chunked encoding, so the header can disagree with the
  // body.
  if (serving.declaredLength >= 0)
    response.set_header("Content-Length", std::to_string(serving.declaredLength));
  response.set_chunked_content_provider(file.contentType.c_str(),
                                        [send, size = file.content.size(), sent = std::size_t{0}](
                                            std::size_t, httplib::DataSink& sink) mutable {
                                          // `sent` lives in the mutable lambda, so each call
                                          // continues where the last stopped. done() ends the
                                          // stream only after the whole file has gone out.
                                          if (sent == size) {
                                            sink.done();
                                            return true;
                                          }
                                          const std::size_t length = send(sent, size - sent, sink);
                                          sent += length;
                                          return length > 0;
                                        });
}

void LoopbackFileServer::answerFaultyPart(const httplib::Request& request, httplib::Response& response,
                                          const File& file) {
  // Only the range's start is used: the part always runs to the file's end. E.g. with a 1000-byte
  // file, a range from 200 and partialShift 50, start is 250 and length is 800. The body is
  // content plus 250 'x' cut at 250 for 800 bytes: bytes 250..999, then 50 'x'. The header says
  // "bytes 250-1049/1000".
  const auto size = static_cast<qint64>(file.content.size());
  const auto offset = static_cast<qint64>(request.ranges.front().first);
  const qint64 start = offset + file.serving.partialShift;
  const qint64 length = size - offset;
  const std::string padded =
      file.content + std::string(static_cast<std::size_t>(std::max<qint64>(start, 0)), 'x');
  const qint64 total = file.serving.announcedLength >= 0 ? file.serving.announcedLength : size;
  // cpp-httplib would cut the body to the range itself and name it truly.
  const_cast<httplib::Request&>(request).ranges.clear();
  response.status = 206;
  response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                           std::to_string(start + length - 1) + "/" + std::to_string(total));
  response.set_content(padded.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)),
                       file.contentType);
  // answer() still holds mutex_ here. The whole part is counted at once.
  bytesSent_ += length;
}

QString LoopbackFileServer::serve(const QString& path, QByteArray content, const QString& contentType,
                                  FileServing serving) {
  std::lock_guard lock(mutex_);
  // This replaces any earlier file and serving at the path, while its recorded ranges stay. The
  // path must match request.path exactly, leading slash included.
  files_[path.toStdString()] = {content.toStdString(), contentType.toStdString(), std::move(serving)};
  return server_.baseUrl() + path;
}

void LoopbackFileServer::setServing(const QString& path, FileServing serving) {
  std::lock_guard lock(mutex_);
  // operator[] creates an empty file for an unknown path, which then answers with empty content
  // instead of 404.
  files_[path.toStdString()].serving = std::move(serving);
}

int LoopbackFileServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LoopbackFileServer::rangesRequested(const QString& path) const {
  std::lock_guard lock(mutex_);
  const auto found = ranges_.find(path.toStdString());
  return found == ranges_.end() ? std::vector<std::string>() : found->second;
}

qint64 LoopbackFileServer::bytesSent() const {
  std::lock_guard lock(mutex_);
  return bytesSent_;
}

}  // namespace tunora::test
