#include "RefusingLoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // htonl and htons put the address and port into network byte order.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

enum class Reuse { None, Address, AddressAndPort };

// errno of a bind of 127.0.0.1:port by a fresh socket with those options; 0 when it binds.
int bindError(int port, Reuse reuse) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  if (reuse != Reuse::None) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // SO_REUSEPORT is added only for AddressAndPort, so the three options widen step by step.
  if (reuse == Reuse::AddressAndPort) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  const sockaddr_in address = loopback(port);
  // errno is captured straight after bind, before close can change it.
  const int error = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int connectError(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = loopback(port);
  const int error =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

TEST(RefusingLoopbackPort, RefusesConnectionsAndNoOtherSocketCanTakeIt) {
  const tunora::test::RefusingLoopbackPort refusing;
  ASSERT_GT(refusing.port(), 0);
  EXPECT_EQ(refusing.url(), QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()));
  // ECONNREFUSED shows nothing is listening, while the bind checks show the port is still held.
  EXPECT_EQ(connectError(refusing.port()), ECONNREFUSED);
  // Loopback servers set the reuse options before they bind; that must not be enough.
  for (const Reuse reuse : {Reuse::None, Reuse::Address, Reuse::AddressAndPort}) {
    // The reuse option is printed as an int so a failure shows which option let the bind through.
    EXPECT_EQ(bindError(refusing.port(), reuse), EADDRINUSE) << static_cast<int>(reuse);
  }
}

}  // namespace
