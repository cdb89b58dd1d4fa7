#include "LoopbackHttpServer.h"

#include "platform/HttpClient.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace tunora::test {

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

void LoopbackHttpServer::start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("loopback server cannot bind");
  // The library listens with a backlog of 5: a burst of connections beyond
  // that waits out the client's one-second retry. Listening again on the
  // bound socket raises it.
  if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackHttpServer::stop() {
  if (!thread_.joinable()) return;
  // The server waits out every kept-alive connection before it stops; the
  // app's client keeps them for reuse.
  platform::HttpClient::shared().closeIdleConnections();
  server_.stop();
  thread_.join();
}

void LoopbackHttpServer::serveKeptAliveClients(std::size_t threads) {
  server_.set_keep_alive_max_count(1000000);
  // Headers and body go out in separate writes; without this each answer
  // would wait for the client's delayed acknowledgement.
  server_.set_tcp_nodelay(true);
  // A kept-alive connection holds a server thread while idle.
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_.set_socket_options([this](socket_t socket) {
    httplib::default_socket_options(socket);
    listenSocket_ = socket;
  });
}

QString LoopbackHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

}  // namespace tunora::test
