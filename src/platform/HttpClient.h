#pragma once

#include "platform/HttpTypes.h"

#include <QString>

#include <memory>
#include <vector>

// The app's one HTTP client, over libcurl. Every HTTP exchange of the app
// (API requests, images, uploads, analytics, crash reports, file downloads)
// goes through HttpClient::shared().perform(). Transfers are synchronous:
// call it on a worker thread (dispatchGlobal), never on the main thread. Only http and https URLs are
// fetched, also across redirects; TLS peers are always verified; every answer body is bounded.
//
// Streaming a ranged download to a file, with progress:
//
//   platform::HttpRequest request;
//   request.url = fileUrl;
//   request.bodyFile = partialPath;                 // the body goes here, not to memory
//   request.range = platform::ByteRange{alreadyHave, etagOrLastModified};
//   platform::HttpOptions options;
//   options.maxBodyBytes = expectedLength;          // the whole file's size, offset included
//   options.downloadProgress = [](qint64 inFile, qint64 fileLength) { ... };
//   options.isCancelled = [&] { return stopping.load(); };
//   const platform::HttpResponse response = platform::HttpClient::shared().perform(request, options);
//
// With a 206 answer the body is appended at `range->offset` (the file is cut
// to that length first; a range starting elsewhere empties the file and
// fails the transfer); with a 200 answer (no range support, or the
// If-Range validator no longer matches) the file is rewritten from the
// start, and `response.resumedFrom` tells which happened. Other statuses
// leave the file untouched and keep their (bounded) body in `response.body`.
// `response.header("ETag")` / `("Last-Modified")` give the validator for
// the next resume. A cancelled transfer ends with Error::Kind::Cancelled
// and leaves what was written so far in the file.
namespace platform {

// Safe to use from several threads at once. Idle transfer handles are kept
// for reuse, so later requests to the same host reuse its connection.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  static HttpClient& shared();

  // Blocks until the answer is in, the transfer fails or it is cancelled.
  // Nothing thrown by the callbacks in `options` leaves this call; such a
  // transfer ends with Kind::Transport.
  HttpResponse perform(const HttpRequest& request, const HttpOptions& options = {});

  HttpResponse get(const QString& url, const HttpOptions& options = {});
  HttpResponse post(const QString& url, QByteArray body, HttpHeaders headers,
                    const HttpOptions& options = {});
  HttpResponse postForm(const QString& url, std::vector<FormField> fields, const HttpOptions& options = {});

  // Closes the connections kept open for reuse, those of every
  // HttpTransferLoop too, for when the far end is about to go away. A
  // transfer under way keeps its connection until it ends, then closes it.
  void closeIdleConnections();

 private:
  class Pool;
  std::unique_ptr<Pool> pool_;
};

}  // namespace platform
