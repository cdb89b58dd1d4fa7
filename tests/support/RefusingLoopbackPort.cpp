#include "RefusingLoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tunora::test {

namespace {

[[noreturn]] void fail(const char* step) {
  throw std::runtime_error(std::string("refusing loopback port: ") + step + ": " + std::strerror(errno));
}

}  // namespace

// No SO_REUSEADDR or SO_REUSEPORT: with either, another socket that sets it
// too could bind the same port while this one does not listen.
RefusingLoopbackPort::RefusingLoopbackPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (socket_ < 0) fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(socket_);
    errno = error;
    fail("bind");
  }
  port_ = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort() { ::close(socket_); }

QString RefusingLoopbackPort::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

}  // namespace tunora::test
