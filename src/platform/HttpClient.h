#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// What came back from one HTTP exchange. `error` is set when no answer came
// back at all (no connection, time-out, unreadable upload file); any status
// code, 2xx or not, counts as an answer.
struct HttpResponse {
  long statusCode = 0;
  QByteArray body;
  QString error;

  bool answered() const { return error.isEmpty(); }
  bool succeeded() const { return answered() && statusCode >= 200 && statusCode < 300; }
};

// One part of a multipart form. A part with a file name or a file path is
// sent as a file; with a path its content is streamed from disk.
struct FormField {
  QString name;
  QByteArray value;
  QString fileName;
  QString filePath;
};

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpOptions {
  std::chrono::seconds connectTimeout{10};
  // 0 lets a transfer take as long as it needs.
  std::chrono::seconds totalTimeout{0};
  // Bytes sent so far and the total to send; called on the transfer's thread.
  std::function<void(qint64 sent, qint64 total)> uploadProgress;
};

// Synchronous HTTP over libcurl, for worker threads. TLS is verified.
class HttpClient {
 public:
  // Follows redirects.
  static HttpResponse get(const QString& url, const HttpOptions& options = {});
  static HttpResponse post(const QString& url, const QByteArray& body, const HttpHeaders& headers,
                           const HttpOptions& options = {});
  static HttpResponse postForm(const QString& url, const std::vector<FormField>& fields,
                               const HttpOptions& options = {});
};

}  // namespace platform
