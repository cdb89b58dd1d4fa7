/*
 * Serves the app's API on loopback for tests: every request under any method and path is recorded,
 * checked for the app signature and, when it carries user headers, the user signature, then
 * answered by the responder registered for its method and path. A bad signature gets 401 and a
 * missing responder 404, both after recording. responders_, userTokens_ and received_ are guarded
 * by mutex_, and waitForRequests sleeps on receivedChanged_ until enough requests are in.
 * HeldReply gives a responder that blocks its server thread until released.
 */
#include "LoopbackApiServer.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace tunora::test {
namespace {

// Recorded paths drop this prefix, so "/api/user/u7" is kept as "user/u7".
const std::string kApiRoot = "/api/";
// How far a request's timestamp may stray from the server's clock.
constexpr long long kTimestampLeewaySeconds = 300;
constexpr std::size_t kServerThreads = 96;

std::string md5(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Decodes URL-encoded pairs; a name that repeats keeps every value.
std::multimap<std::string, std::string> decodePairs(const std::string& text) {
  httplib::Params params;
  httplib::detail::parse_query_text(text, params);
  return {params.begin(), params.end()};
}

// The text must be a whole integer within 300 s of now on either side; "12abc" fails because
// `used` stops short, and a non-number or overflow throws and gives false.
bool timestampIsFresh(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long timestamp = std::stoll(text, &used);
    const long long now = QDateTime::currentSecsSinceEpoch();
    return used == text.size() && std::llabs(now - timestamp) <= kTimestampLeewaySeconds;
  } catch (const std::exception&) {
    return false;
  }
}

// The envelope code and the HTTP status are both set to `code`.
ApiReply refusal(int code, const std::string& message) {
  ApiReply reply = ApiReply::envelope(nullptr, code, message);
  reply.status = code;
  return reply;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(const std::string& name) const {
  // Header names are stored in lower case, so lookups ignore case.
  const auto it = headers.find(lowerCase(name));
  return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> ReceivedRequest::param(const std::string& name) const {
  // With a repeated name, find may return any of its values; paramsNamed returns them all.
  const auto it = params.find(name);
  return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::vector<std::string> ReceivedRequest::paramsNamed(const std::string& name) const {
  std::vector<std::string> values;
  const auto [first, last] = params.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

ApiReply ApiReply::envelope(const nlohmann::json& result, nlohmann::json code,
                            std::optional<std::string> message) {
  // "code" is always present, "message" only when given, and "result" is left out when null, e.g.
  // envelope(nullptr, 500, "x") gives {"code":500,"message":"x"}.
  nlohmann::json body = {{"code", std::move(code)}};
  if (message) body["message"] = *message;
  if (!result.is_null()) body["result"] = result;
  return raw(body.dump());
}

// The delay starts at zero, so a raw reply is answered without waiting.
ApiReply ApiReply::raw(std::string body, int status) { return ApiReply{status, std::move(body), {}}; }

LoopbackApiServer::LoopbackApiServer(ApiCredentials credentials) : credentials_(std::move(credentials)) {
  // Every connection the request queue may hold open gets a thread of its own.
  http_.serveKeptAliveClients(kServerThreads);
  httplib::Server& routes = http_.routes();
  const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    const ApiReply reply = handle(request);
    // The sleep runs on the server thread that handles this request.
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
  };
  // The pattern ".*" sends every path to the same handler.
  routes.Get(".*", serve);
  routes.Post(".*", serve);
  routes.Put(".*", serve);
  routes.Delete(".*", serve);
  http_.start();
}

LoopbackApiServer::~LoopbackApiServer() { http_.stop(); }

std::string LoopbackApiServer::baseUrl() const { return http_.baseUrl().toStdString() + kApiRoot; }

void LoopbackApiServer::reply(const std::string& method, const std::string& path, ApiReply reply) {
  // The reply is copied into the closure, so each request receives its own copy.
  this->reply(method, path, [reply](const ReceivedRequest&) { return reply; });
}

void LoopbackApiServer::reply(const std::string& method, const std::string& path, Responder responder) {
  std::lock_guard lock(mutex_);
  // A later registration for the same method and path replaces the earlier one.
  responders_[{method, path}] = std::move(responder);
}

void LoopbackApiServer::addUser(const std::string& userId, const std::string& token) {
  std::lock_guard lock(mutex_);
  userTokens_[userId] = token;
}

std::vector<ReceivedRequest> LoopbackApiServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t LoopbackApiServer::receivedCount() const {
  std::lock_guard lock(mutex_);
  return received_.size();
}

std::size_t LoopbackApiServer::receivedCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(received_.begin(), received_.end(),
                    [&](const ReceivedRequest& request) { return request.path == path; }));
}

bool LoopbackApiServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return receivedChanged_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

ReceivedRequest LoopbackApiServer::record(const httplib::Request& request) const {
  ReceivedRequest received;
  received.method = request.method;
  received.path = request.path.rfind(kApiRoot, 0) == 0 ? request.path.substr(kApiRoot.size()) : request.path;
  const auto question = request.target.find('?');
  received.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
  received.body = request.body;
  received.remotePort = request.remote_port;
  for (const auto& [name, value] : request.headers) received.headers.emplace(lowerCase(name), value);
  // GET takes its params from the query; every other method takes them from the body.
  received.params = decodePairs(request.method == "GET" ? received.query : received.body);

  // Recompute both signatures the way the server does.
  const std::string timestamp = received.header("Api-Timestamp").value_or("");
  const std::string version = received.header("App-Version").value_or("");
  // Valid only when Api-Key matches, the timestamp is fresh and Api-Token equals md5(secret + key
  // + App-Version + timestamp).
  received.signatureValid =
      received.header("Api-Key") == credentials_.key && timestampIsFresh(timestamp) &&
      received.header("Api-Token") == md5(credentials_.secret + credentials_.key + version + timestamp);

  const auto userId = received.header("Api-User-Id");
  // Either user header alone makes the request need a valid user signature.
  received.hasUserHeaders = userId.has_value() || received.header("Api-User-Token").has_value();
  if (userId) {
    const auto token = userTokens_.find(*userId);
    const std::string deviceKey = received.header("Api-Device-Key").value_or("");
    // An unknown user id fails; otherwise Api-User-Token must equal md5(secret + userId + device
    // key + token + timestamp).
    received.userSignatureValid =
        token != userTokens_.end() &&
        received.header("Api-User-Token") ==
            md5(credentials_.secret + *userId + deviceKey + token->second + timestamp);
  }
  return received;
}

ApiReply LoopbackApiServer::handle(const httplib::Request& request) {
  Responder responder;
  ReceivedRequest received;
  {
    std::lock_guard lock(mutex_);
    // Recording and lookup share one lock, and the responder is copied out so it runs unlocked,
    // letting a held responder block without stopping other requests.
    received = record(request);
    received_.push_back(received);
    const auto it = responders_.find({received.method, received.path});
    if (it != responders_.end()) responder = it->second;
  }
  receivedChanged_.notify_all();

  // The checks come after recording, so refused requests still show in received().
  if (!received.signatureValid || (received.hasUserHeaders && !received.userSignatureValid)) {
    return refusal(401, "signature mismatch");
  }
  if (!responder) return refusal(404, "no such path");
  return responder(received);
}

struct HeldReply::State {
  ApiReply reply;
  std::mutex mutex;
  std::condition_variable releasedChanged;
  bool released = false;
};

HeldReply::HeldReply(ApiReply reply) : state_(std::make_shared<State>()) { state_->reply = std::move(reply); }

HeldReply::~HeldReply() { release(); }

LoopbackApiServer::Responder HeldReply::responder() const {
  // The closure shares the state, so the responder still works after the HeldReply is gone; the
  // destructor releases, so no server thread stays blocked.
  return [state = state_](const ReceivedRequest&) {
    std::unique_lock lock(state->mutex);
    // Once released, every later request through this responder is answered at once.
    state->releasedChanged.wait(lock, [&] { return state->released; });
    return state->reply;
  };
}

void HeldReply::release() {
  {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
  }
  state_->releasedChanged.notify_all();
}

}  // namespace tunora::test
