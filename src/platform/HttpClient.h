#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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
// the next resume. A cancelled transfer ends with HttpError::Kind::Cancelled
// and leaves what was written so far in the file.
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

// The platform adapters report a failure as a value in their result: an
// optional error struct with a kind where callers act on it (retry, resume,
// give up) and a message for people.
struct HttpError {
  enum class Kind {
    InvalidRequest,     // a malformed URL or option
    UnsupportedScheme,  // not http or https, also after a redirect
    CannotConnect,      // no route, refused, name unknown
    TimedOut,           // connect, idle or total time-out
    TooLarge,           // the body went past HttpOptions::maxBodyBytes
    FileError,          // a file to send or to write cannot be used
    Cancelled,          // HttpOptions::isCancelled said so
    Transport,          // any other failure while sending or receiving
  };
  Kind kind = Kind::Transport;
  QString message;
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
  std::optional<HttpError> error;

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

// Many transfers at once on one thread of its own, driven together by
// libcurl's multi interface over connections kept for reuse. Work posted to
// the loop and every transfer's completion run on that thread, one at a
// time, so they should be short; a completion may send the next transfer.
// The same rules as HttpClient::perform apply (http and https only,
// bounded answers, time-outs as options).
//
//   loop.post([&loop, request] {          // on the loop's thread
//     loop.send(request, {}, [](platform::HttpResponse response) { ... });
//   });
//
// Every loop stops in joinWorkerThreads(): what is under way finishes, and
// work handed over later runs on the caller's thread (a transfer through
// HttpClient::shared().perform).
class HttpTransferLoop {
 public:
  using Completion = std::function<void(HttpResponse)>;

  // More transfers than `maxConnections` wait for a free connection.
  explicit HttpTransferLoop(long maxConnections);
  // Stops.
  ~HttpTransferLoop();
  HttpTransferLoop(const HttpTransferLoop&) = delete;
  HttpTransferLoop& operator=(const HttpTransferLoop&) = delete;

  // Runs `work` on the loop's thread, after what was posted before.
  void post(std::function<void()> work);
  // Starts the transfer (at once when called on the loop's thread);
  // `completion` gets the answer on the loop's thread.
  void send(HttpRequest request, HttpOptions options, Completion completion);
  // As send(), except that while no other transfer of this loop is under
  // way the transfer runs on the calling thread, which also gets the
  // completion: a lone transfer then costs no trip to the loop's thread and
  // back. Transfers sent meanwhile go to the loop as usual.
  void sendOrPerform(HttpRequest request, HttpOptions options, Completion completion);
  // As HttpClient::closeIdleConnections, for this loop's connections; done
  // on the loop's thread once no transfer runs.
  void closeIdleConnections();
  // Lets what is under way finish, then ends the thread. Safe to call again.
  void stop();
  bool isStopping() const;
  bool isLoopThread() const;

  // Stops every loop of the process (see joinWorkerThreads).
  static void stopAll();
  static void closeIdleConnectionsOfAll();

 private:
  class Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace platform
