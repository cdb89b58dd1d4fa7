#pragma once

#include <QString>

#include <httplib.h>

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
};

}  // namespace tunora::test
