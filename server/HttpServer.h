#pragma once

#include "server/OpenFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

// One request as a route sees it.
struct Request {
  std::string method;
  std::string path;                            // percent-decoded, without the query
  std::string rest;                            // the path after the route's prefix
  std::string query;                           // the text after "?", as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string sourceAddress;  // the peer's IP address

  std::string header(const std::string& lowerCaseName) const;
};

// A part of an open file, sent without reading it all into memory.
struct FileSlice {
  std::shared_ptr<const OpenFile> file;
  uint64_t offset = 0;
  uint64_t length = 0;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A text kept elsewhere (an answer cache's), sent in place of `body`
  // without a copy when set.
  std::shared_ptr<const std::string> sharedBody;
  std::optional<FileSlice> file;  // sent in place of `body` when set
};

// What a route's screen decides from the body received so far.
enum class Screening { Undecided, Passed, Refused };

struct Route {
  std::string method;
  std::string path;    // a prefix when it ends in "/", else the whole path
  size_t maxBody = 0;  // larger bodies get a 413 before they are read
  std::function<Response(const Request&)> handle;
  // Called with the headers and the body so far as the body arrives, until
  // it passes; a refusal is sent at once, the rest of the body is never read
  // and the connection closes.
  std::function<Screening(const Request& head, std::string_view bodySoFar, Response& refusal)> screen;
  // Tried first on the connection's own thread for a request read whole:
  // an answer it can give without waiting (a kept one) is sent at once,
  // saving the hand-over to a worker; nothing leaves the request to
  // `handle`. It must never block.
  std::function<std::optional<Response>(const Request&)> quick = {};
};

// Limits that keep slow or hostile clients from holding memory or threads.
struct Limits {
  size_t maxHeaderBytes = 16 * 1024;
  std::chrono::seconds headerTime{10};  // from the connection's idle start to a whole header
  std::chrono::seconds bodyIdle{20};    // longest wait for more body bytes
  std::chrono::seconds writeIdle{30};   // longest wait for the client to take more answer bytes
  size_t maxConnections = 10000;
  int ioThreads = 2;
  int workers = 16;  // threads that run route handlers (they may block on the database)
};

// An event-driven HTTP/1.1 server (keep-alive, pipelining) whose handlers run
// on a pool of workers, so a connection only holds a thread while its
// handler runs. Refusals of the protocol level (bad header, too large, no
// route) are answered by `refusal`.
class Server {
 public:
  using Refusal = std::function<Response(int status)>;
  Server(Limits limits, Refusal refusal);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void add(Route route);
  // Binds to `host`:`port` (0 picks a free port) and returns the port;
  // throws std::runtime_error when it cannot.
  int bind(const std::string& host, int port);
  void start();
  // Closes every connection; handlers that run are finished first.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::http
