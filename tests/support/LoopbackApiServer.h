#pragma once

#include "LoopbackHttpServer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}  // namespace httplib

namespace tunora::test {

// What the API server knows of the app: it checks every request's signature
// against its own copy of these.
struct ApiCredentials {
  std::string key = "lbkey001";
  std::string secret = "5F0E3A9C1B7D2E4F6A8C0B1D3E5F7A9C";
  std::string appVersion = "2.3.4";
};

// One request as the server received it.
struct ReceivedRequest {
  std::string method;
  std::string path;   // below the API root, e.g. "common/config"
  std::string query;  // the raw query text, as sent
  std::string body;
  int remotePort = 0;                               // the client's end of the connection
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::multimap<std::string, std::string> params;   // decoded query or form parameters
  bool signatureValid = false;                      // "Api-Token" matches the key, version and timestamp
  bool userSignatureValid = false;                  // "Api-User-Token" matches a known user's token
  bool hasUserHeaders = false;

  std::optional<std::string> header(const std::string& name) const;
  std::optional<std::string> param(const std::string& name) const;
  std::vector<std::string> paramsNamed(const std::string& name) const;
};

// The answer to give.
struct ApiReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};

  // {"code": code, "result": result} plus "message" when given; a null
  // result leaves "result" out.
  static ApiReply envelope(const nlohmann::json& result, nlohmann::json code = 0,
                           std::optional<std::string> message = std::nullopt);
  static ApiReply raw(std::string body, int status = 200);
};

// The API server on 127.0.0.1 with an ephemeral port. Requests go to
// baseUrl() + path. A request whose signature does not check out is answered
// 401 with an envelope of code 401; a path with no reply is answered 404
// with an envelope of code 404. Every request is recorded either way.
class LoopbackApiServer {
 public:
  using Responder = std::function<ApiReply(const ReceivedRequest&)>;

  explicit LoopbackApiServer(ApiCredentials credentials = {});
  ~LoopbackApiServer();
  LoopbackApiServer(const LoopbackApiServer&) = delete;
  LoopbackApiServer& operator=(const LoopbackApiServer&) = delete;

  const ApiCredentials& credentials() const { return credentials_; }
  int port() const { return http_.port(); }
  // "http://127.0.0.1:<port>/api/"
  std::string baseUrl() const;

  // Answers `method` `path` (below the API root) with `reply` from now on.
  void reply(const std::string& method, const std::string& path, ApiReply reply);
  void reply(const std::string& method, const std::string& path, Responder responder);
  // A signed-in user the server knows, for checking "Api-User-Token".
  void addUser(const std::string& userId, const std::string& token);

  std::vector<ReceivedRequest> received() const;
  std::size_t receivedCount() const;
  // How many requests for `path` have come in.
  std::size_t receivedCount(const std::string& path) const;
  // Waits until at least `count` requests have come in.
  [[nodiscard]] bool waitForRequests(std::size_t count,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  ApiReply handle(const httplib::Request& request);
  ReceivedRequest record(const httplib::Request& request) const;

  ApiCredentials credentials_;
  LoopbackHttpServer http_;

  mutable std::mutex mutex_;
  mutable std::condition_variable receivedChanged_;
  std::map<std::pair<std::string, std::string>, Responder> responders_;
  std::map<std::string, std::string> userTokens_;
  std::vector<ReceivedRequest> received_;
};

// An answer the server holds back until release(), for closing a screen
// while its request is in flight. Released at the latest when destroyed.
class HeldReply {
 public:
  explicit HeldReply(ApiReply reply);
  ~HeldReply();
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;

  // Answers with the reply once released; until then it blocks the server
  // thread that runs it.
  LoopbackApiServer::Responder responder() const;
  void release();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tunora::test
