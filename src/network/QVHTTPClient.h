#pragma once

#include "network/QVHTTPRequest.h"

#include <memory>

// Sends requests synchronously over libcurl. Easy handles are pooled so that
// later requests reuse open connections; TLS peers are always verified. Safe
// to use from several threads at once.
class QVHTTPClient {
 public:
  QVHTTPClient();
  ~QVHTTPClient();
  QVHTTPClient(const QVHTTPClient&) = delete;
  QVHTTPClient& operator=(const QVHTTPClient&) = delete;

  static QVHTTPClient& shared();

  // Blocks until the answer is in. Any status counts as an answer; only a
  // failure to connect, send or receive gives a transport error. A request
  // with an "Accept-Encoding" header gets its body decoded.
  QVHTTPResponse perform(const QVHTTPRequest& request);

  // Closes the connections kept open for reuse (requests under way keep
  // theirs), for when the far end is about to go away.
  void closeIdleConnections();

 private:
  class Pool;
  std::unique_ptr<Pool> pool_;
};
