#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What goes into and comes out of one HTTP exchange, for HttpClient and
// HttpTransferLoop alike.
namespace platform {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One part of a multipart form. A part with a file name or a file path is
// sent as a file; with a path its content is streamed from disk.
struct FormField {
  QString name;
  QByteArray value;
  QString fileName;
  QString filePath;
};

// Ask for the bytes from `offset` on. With a validator (an ETag or a
// Last-Modified date from an earlier answer) it is sent as If-Range, so a
// changed file comes back whole.
struct ByteRange {
  qint64 offset = 0;
  QByteArray validator;
};

struct HttpRequest {
  QByteArray method = "GET";
  QString url;
  // Sent in this order. An "Accept-Encoding" header asks for those
  // encodings and has the body decoded before it is handed over.
  HttpHeaders headers;
  // Sent when not empty, or always for a method other than GET.
  QByteArray body;
  // A multipart form body; takes the place of `body` when not empty.
  std::vector<FormField> form;
  std::optional<ByteRange> range;
  // When set, a 2xx body is written to this file instead of memory.
  QString bodyFile;
};

// What came back from one HTTP exchange. `error` is set when no whole answer
// came back; any status code, 2xx or not, counts as an answer. After an
// error, `statusCode` and `headers` still hold what had arrived (0 and none
// when nothing had).
struct HttpResponse {
  long statusCode = 0;
  // The answer's headers (of the last answer after redirects), in order.
  HttpHeaders headers;
  // Empty when the body went to HttpRequest::bodyFile.
  QByteArray body;
  // With a body file: where this answer's body started in it (the range
  // offset for a 206, 0 when the file was rewritten).
  qint64 resumedFrom = 0;
  std::optional<Error> error;

  bool answered() const { return !error.has_value(); }
  bool succeeded() const { return answered() && statusCode >= 200 && statusCode < 300; }
  // The first header of that name, compared without case.
  std::optional<QByteArray> header(const QByteArray& name) const;
};

struct HttpOptions {
  // A body bigger than this ends the transfer with Kind::TooLarge. With a
  // body file it bounds the file's length (range offset included).
  static constexpr qint64 kDefaultMaxBodyBytes = 8LL * 1024 * 1024;
  qint64 maxBodyBytes = kDefaultMaxBodyBytes;

  std::chrono::seconds connectTimeout{10};
  // 0 lets a transfer take as long as it needs.
  std::chrono::seconds totalTimeout{0};
  // A transfer that moves no byte for this long fails; 0 never.
  std::chrono::seconds idleTimeout{60};
  bool followRedirects = false;

  // Called on the transfer's thread with this transfer's bytes so far and
  // the total when known (0 when not). With a body file, download progress
  // counts the bytes in the file and the whole file's length instead.
  std::function<void(qint64 sent, qint64 total)> uploadProgress;
  std::function<void(qint64 received, qint64 total)> downloadProgress;
  // Asked now and then during the transfer; true ends it.
  std::function<bool()> isCancelled;
};

}  // namespace platform
