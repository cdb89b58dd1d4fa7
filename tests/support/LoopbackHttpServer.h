#pragma once

#include <QString>

#include <httplib.h>

#include <cstddef>
#include <thread>

namespace tunora::test {

// An HTTP server on 127.0.0.1 with an ephemeral port, running on a thread of
// its own. Register routes on `routes()` before `start()`.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer() = default;
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  httplib::Server& routes() { return server_; }
  // For a client that keeps many connections open and sends request after
  // request on each: `threads` connections served at once, each for any
  // number of requests, and answers sent without waiting for the client's
  // delayed acknowledgement; a burst of new connections is let in at once.
  // Call before start().
  void serveKeptAliveClients(std::size_t threads);
  // Binds and starts serving; returns once requests are accepted.
  void start();
  void stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  // The listening socket, known when serving kept-alive clients.
  socket_t listenSocket_ = -1;
};

}  // namespace tunora::test
