#pragma once

// A tunora-server in the test process on free loopback ports, over a copy of
// a seeded data folder, and a signing HTTP client that speaks to it as the
// app does (the app's own signing code, real HTTP).

#include "network/QVAPISignature.h"
#include "server/Database.h"
#include "server/PlayCounter.h"
#include "server/Seeder.h"
#include "server/Service.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tunora::test {

inline constexpr const char* kTestApiKey = "srvkey01";
inline constexpr const char* kTestSecret = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
inline constexpr const char* kTestVersion = "3.1.0";

// The seeded folder of this build (made by the build: server_seed_fixture).
inline std::string seededFolder() {
  const std::string folder = TUNORA_SERVER_SEED_DIR;
  if (!std::filesystem::exists(folder + "/.complete")) {
    ADD_FAILURE() << "no seeded folder at " << folder << "; build server_seed_fixture";
  }
  return folder;
}

// Copies the seeded folder (database, files and key) into `target`.
inline void copySeed(const std::string& target) {
  namespace fs = std::filesystem;
  fs::copy(seededFolder(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// An answer as the client receives it.
struct Answer {
  int status = 0;
  nlohmann::json body;

  int code() const { return body.value("code", -1); }
  const nlohmann::json& result() const { return body.at("result"); }
  std::string message() const { return body.value("message", ""); }
};

using Params = std::map<std::string, std::string>;

// Signs and sends API requests the way the app's request layer does.
class ApiClient {
 public:
  ApiClient(int port, std::string deviceKey = "device-A")
      : http_("127.0.0.1", port), deviceKey_(std::move(deviceKey)) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
  }

  // Requests from now on carry the user signature of this session.
  void signIn(const std::string& userId, const std::string& token) { session_ = {userId, token}; }
  void signOut() { session_.reset(); }
  // Changes the headers of every following request (for tampering tests).
  void tamper(std::function<void(httplib::Headers&)> change) { tamper_ = std::move(change); }

  Answer get(const std::string& path, const Params& params = {}) { return send("GET", path, params); }
  Answer post(const std::string& path, const Params& params = {}) { return send("POST", path, params); }
  Answer put(const std::string& path, const Params& params = {}) { return send("PUT", path, params); }

  // Sends a raw body with the given content type, signed.
  Answer postRaw(const std::string& path, const std::string& body, const std::string& contentType) {
    const auto response = http_.Post(("/api/" + path).c_str(), headers(), body, contentType.c_str());
    return toAnswer(response);
  }

  httplib::Headers headers() const {
    const QString timestamp = QString::number(static_cast<qint32>(QDateTime::currentSecsSinceEpoch()));
    httplib::Headers headers = {
        {"Api-Key", kTestApiKey},
        {"App-Version", kTestVersion},
        {"Api-Device-Key", deviceKey_},
        {"Api-Token",
         QVAPISignature::apiToken(kTestSecret, kTestApiKey, kTestVersion, timestamp).toStdString()},
        {"Api-Timestamp", timestamp.toStdString()}};
    if (session_) {
      headers.emplace("Api-User-Id", session_->first);
      headers.emplace("Api-User-Token",
                      QVAPISignature::userToken(kTestSecret, QString::fromStdString(session_->first),
                                                QString::fromStdString(deviceKey_),
                                                QString::fromStdString(session_->second), timestamp)
                          .toStdString());
    }
    if (tamper_) tamper_(headers);
    return headers;
  }

  // The signed headers as lines of a raw request.
  std::string headerLines() const {
    std::string lines;
    for (const auto& [name, value] : headers()) lines += name + ": " + value + "\r\n";
    return lines;
  }

  static std::string encoded(const Params& params) {
    std::string text;
    for (const auto& [name, value] : params) {
      if (!text.empty()) text += "&";
      text += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
    }
    return text;
  }

  httplib::Client& http() { return http_; }

 private:
  Answer send(const std::string& method, const std::string& path, const Params& params) {
    const std::string url = "/api/" + path;
    if (method == "GET") {
      const std::string query = encoded(params);
      return toAnswer(http_.Get((query.empty() ? url : url + "?" + query).c_str(), headers()));
    }
    const std::string body = encoded(params);
    const auto type = "application/x-www-form-urlencoded";
    return toAnswer(method == "POST" ? http_.Post(url.c_str(), headers(), body, type)
                                     : http_.Put(url.c_str(), headers(), body, type));
  }

  static Answer toAnswer(const httplib::Result& response) {
    if (!response) return {0, nullptr};
    return {response->status, nlohmann::json::parse(response->body, nullptr, false)};
  }

  httplib::Client http_;
  std::string deviceKey_;
  std::optional<std::pair<std::string, std::string>> session_;
  std::function<void(httplib::Headers&)> tamper_;
};

// A plain TCP connection to a loopback port, for requests no HTTP client
// would send.
class RawConnection {
 public:
  explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        socket_ >= 0 && ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }

  // False when the peer closed or refused what was sent.
  bool send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Everything the peer sends until it closes; nothing more once `limit`
  // passes without a byte (the caller checks what came).
  std::string readUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string received;
    char buffer[16384];
    while (waitReadable(limit)) {
      const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closedByPeer_ = true;
        break;
      }
      received.append(buffer, static_cast<size_t>(n));
    }
    return received;
  }

  // One whole answer with a Content-Length, or what came before `limit`.
  std::string readAnswer(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    char buffer[16384];
    while (true) {
      const size_t headerEnd = pending_.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        const std::string head = pending_.substr(0, headerEnd);
        const size_t field = lowered(head).find("content-length:");
        const size_t length = field == std::string::npos ? 0 : std::stoul(head.substr(field + 15));
        if (pending_.size() >= headerEnd + 4 + length) {
          std::string answer = pending_.substr(0, headerEnd + 4 + length);
          pending_.erase(0, answer.size());
          return answer;
        }
      }
      if (!waitReadable(limit)) return std::exchange(pending_, {});
      const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closedByPeer_ = true;
        return std::exchange(pending_, {});
      }
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  // Whether the peer has closed the connection (seen by a read that found
  // its end, or now without waiting).
  bool closedByPeer() {
    if (!closedByPeer_ && waitReadable(std::chrono::milliseconds(0))) {
      char byte = 0;
      closedByPeer_ = ::recv(socket_, &byte, 1, MSG_PEEK) <= 0;
    }
    return closedByPeer_;
  }

 private:
  bool waitReadable(std::chrono::milliseconds limit) {
    pollfd watched{socket_, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(limit.count())) > 0;
  }
  static std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  int socket_;
  bool connected_ = false;
  bool closedByPeer_ = false;
  std::string pending_;
};

// The status of an answer's first line, or 0.
inline int statusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

// The body of an answer read by RawConnection.
inline std::string bodyOf(const std::string& answer) {
  const size_t headerEnd = answer.find("\r\n\r\n");
  return headerEnd == std::string::npos ? std::string() : answer.substr(headerEnd + 4);
}

// How many answers a text holds.
inline size_t answerCount(const std::string& received) {
  size_t count = 0;
  for (size_t at = received.find("HTTP/1.1 "); at != std::string::npos;
       at = received.find("HTTP/1.1 ", at + 1))
    ++count;
  return count;
}

// A service over its own copy of the seed, with the test credentials; sign-in
// codes are caught instead of printed.
class TestServer {
 public:
  explicit TestServer(std::function<void(server::ServiceSettings&)> adjust = {})
      : adjust_(std::move(adjust)) {
    copySeed(folder_.path().toStdString());
    start();
  }
  ~TestServer() {
    service_.reset();
    server::setClockOffset(0);
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void start() {
    server::Service::Options options;
    options.dataDir = folder_.path().toStdString();
    options.apiPort = 0;
    options.uploadPort = 0;
    options.threads = 16;
    options.settings.apiKey = kTestApiKey;
    options.settings.apiSecret = kTestSecret;
    options.settings.deliverCode = [this](const std::string& number, const std::string& code) {
      std::lock_guard lock(mutex_);
      codes_[number] = code;
    };
    if (adjust_) adjust_(options.settings);
    service_ = std::make_unique<server::Service>(options);
    service_->start();
  }

  // Stops the service and starts a new one over the same folder, changing
  // the folder in between when asked.
  void restart(const std::function<void(const std::string& dataDir)>& whileStopped = {}) {
    service_.reset();
    if (whileStopped) whileStopped(dataDir());
    start();
  }

  server::Service& service() { return *service_; }
  ApiClient client(std::string deviceKey = "device-A") {
    return ApiClient(service_->apiPort(), std::move(deviceKey));
  }
  std::string dataDir() const { return folder_.path().toStdString(); }

  // The last code sent to "+<country> <mobile>".
  std::optional<std::string> codeFor(const std::string& number) {
    std::lock_guard lock(mutex_);
    const auto found = codes_.find(number);
    if (found == codes_.end()) return std::nullopt;
    return found->second;
  }

  // The play count of `songId` once the plays noted so far are written; -1
  // for no such song.
  int64_t playCount(const std::string& songId) {
    service_->plays().flush();
    int64_t count = -1;
    service_->database().read([&](server::Connection& db) {
      auto row = db.prepare("SELECT play_count FROM songs WHERE id = ?");
      row->bind(1, songId);
      if (row->executeStep()) count = row->getColumn(0).getInt64();
    });
    return count;
  }

  // Moves the service's clock `seconds` further ahead of the system clock
  // (lifetimes run out at once); it goes back when this server goes.
  void advanceClock(double seconds) {
    clockOffset_ += seconds;
    server::setClockOffset(clockOffset_);
  }

  // Signs `client` in through the SMS flow as the owner of `mobile`; the
  // login answer.
  Answer signIn(ApiClient& client, const std::string& mobile) {
    const Answer code = client.post("common/vcode", {{"code", "86"}, {"mobile", mobile}, {"time", "1"}});
    EXPECT_EQ(code.code(), 0) << code.body.dump();
    const auto sent = codeFor("+86 " + mobile);
    EXPECT_TRUE(sent);
    const Answer verified = client.post("common/verify_vcode", {{"code", "86"},
                                                                {"mobile", mobile},
                                                                {"vcode", sent.value_or("")},
                                                                {"token", code.result().value("token", "")}});
    EXPECT_EQ(verified.code(), 0) << verified.body.dump();
    const Answer login =
        client.post("user/login", {{"mobile", mobile}, {"token", verified.result().value("token", "")}});
    EXPECT_EQ(login.code(), 0) << login.body.dump();
    if (login.code() == 0) {
      client.signIn(login.result()["user"]["_id"], login.result()["user"]["token"]);
    }
    return login;
  }

 private:
  QTemporaryDir folder_;
  std::function<void(server::ServiceSettings&)> adjust_;
  std::unique_ptr<server::Service> service_;
  std::mutex mutex_;
  std::map<std::string, std::string> codes_;
  double clockOffset_ = 0;
};

}  // namespace tunora::test
