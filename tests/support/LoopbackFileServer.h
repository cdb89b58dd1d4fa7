#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tunora::test {

// How one file is served.
struct FileServing {
  // Range requests are answered with the part asked for; without, every
  // answer is the whole file, chunked and without a length.
  bool ranges = true;
  // The connection closes once this many bytes of the file (counted from
  // its start) have gone out; -1 sends it all.
  qint64 dropAfter = -1;
  // A pause before each piece of 64 KiB, to keep a transfer under way.
  std::chrono::milliseconds pieceDelay{0};
  // Another status answers with `errorPage` instead of the file.
  int status = 200;
  QByteArray errorPage{};
  QByteArray etag{};
  // With `ranges` off: a Content-Length sent beside the chunked answer, as a
  // host does that lies about its file; -1 sends none.
  qint64 declaredLength = -1;
  // Faults of a partial answer (to a range request), as a broken host
  // sends them: it names this length as the whole file's instead of the
  // true one, or it starts this many bytes past the offset asked for (with
  // as many bytes as were asked for, and a header that says where they
  // start).
  qint64 announcedLength = -1;
  qint64 partialShift = 0;
};

// Serves fixed files over HTTP (with range requests), as a file host would.
class LoopbackFileServer {
 public:
  LoopbackFileServer();

  // Makes `content` available at `path` ("/song.wav"); returns its URL.
  QString serve(const QString& path, QByteArray content, const QString& contentType,
                FileServing serving = {});
  // Changes how an already served file is served from now on.
  void setServing(const QString& path, FileServing serving);
  int requestCount() const;
  // The "Range" header of each request for `path`, "" when none was sent.
  std::vector<std::string> rangesRequested(const QString& path) const;
  // Bytes of file content sent so far, over all files.
  qint64 bytesSent() const;

 private:
  struct File {
    std::string content;
    std::string contentType;
    FileServing serving;
  };
  void answer(const httplib::Request& request, httplib::Response& response);
  void answerFaultyPart(const httplib::Request& request, httplib::Response& response, const File& file);

  mutable std::mutex mutex_;
  std::map<std::string, File> files_;
  std::map<std::string, std::vector<std::string>> ranges_;
  int requests_ = 0;
  qint64 bytesSent_ = 0;
  LoopbackHttpServer server_;
};

}  // namespace tunora::test
