#pragma once

#include <QString>

namespace tunora::test {

// A 127.0.0.1 port that this process keeps bound without listening on it:
// connections to it are refused, and as long as the object lives no other
// process (a loopback server of a test running alongside) can take it.
// Use it where a test needs an address nobody answers at.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();
  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  QString url() const;

 private:
  int socket_ = -1;
  int port_ = -1;
};

}  // namespace tunora::test
