/*
 * Verifies the app-level signature of each request and optionally identifies a signed-in user.
 * isSigned requires four headers, a matching API key, a timestamp inside the window and a token
 * recomputed with QVAPISignature::apiToken, all compared in constant time. authenticate throws 401
 * when this check fails. A viewer is attached only when some unexpired session for that user and
 * device reproduces the sent user token. startSession stores a random nonce but hands the client
 * tokenOf(nonce), and checkUser recomputes that token from the stored nonce.
 */
#include "server/Authenticator.h"

#include "network/QVAPISignature.h"
#include "server/Connection.h"
#include "server/Params.h"
#include "server/Security.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace server {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The whole string must parse as int32 seconds, with no trailing characters and no overflow. With
// a window of 300 and a current time of 1000, "700" passes and "699" fails.
bool isTimestampFresh(const std::string& text, double window) {
  int32_t seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  return std::fabs(nowSeconds() - seconds) <= window;
}

[[noreturn]] void refuseSignature() { throw ApiError(codes::kUnauthorized, "请求签名无效"); }

}  // namespace

Authenticator::Authenticator(Database& db, const ServiceSettings& settings, QByteArray serverKey)
    : db_(db), settings_(settings), serverKey_(std::move(serverKey)) {}

bool Authenticator::isSigned(const ApiRequest& request) const {
  const auto key = request.header("api-key");
  const auto version = request.header("app-version");
  const auto token = request.header("api-token");
  const auto timestamp = request.header("api-timestamp");
  if (!key || !version || !token || !timestamp) return false;
  if (!constantTimeEquals(*key, settings_.apiKey)) return false;
  if (!isTimestampFresh(*timestamp, settings_.timestampWindow)) return false;
  const std::string expected =
      QVAPISignature::apiToken(q(settings_.apiSecret), q(*key), q(*version), q(*timestamp)).toStdString();
  return constantTimeEquals(*token, expected);
}

Caller Authenticator::withoutSession(const ApiRequest& request) {
  Caller caller;
  caller.deviceKey = request.header("api-device-key").value_or("");
  caller.sentUserHeaders = request.header("api-user-id") || request.header("api-user-token");
  return caller;
}

Caller Authenticator::authenticate(const ApiRequest& request) const {
  if (!isSigned(request)) refuseSignature();
  Caller caller = withoutSession(request);
  const auto userId = request.header("api-user-id");
  const auto userToken = request.header("api-user-token");
  // A missing header or an invalid id leaves the caller anonymous without an error.
  // sentUserHeaders still records that user headers were sent.
  if (userId && userToken && isValidId(*userId)) {
    // Dereferencing is sound because isSigned has already required this header.
    caller.viewer = checkUser(*userId, caller.deviceKey, *userToken, *request.header("api-timestamp"));
  }
  return caller;
}

std::optional<Viewer> Authenticator::checkUser(const std::string& userId, const std::string& deviceKey,
                                               const std::string& signature,
                                               const std::string& timestamp) const {
  std::vector<std::pair<std::string, double>> sessions;
  // Sessions are copied out first, so the signature computation runs after the read callback has
  // finished.
  db_.read([&](Connection& db) {
    auto query =
        db.prepare("SELECT nonce, expire FROM sessions WHERE user_id = ? AND device_key = ? AND expire > ?");
    query->bind(1, userId);
    query->bind(2, deviceKey);
    query->bind(3, nowSeconds());
    while (query->executeStep())
      sessions.emplace_back(query->getColumn(0).getString(), query->getColumn(1).getDouble());
  });
  // Every live session for this user and device is tried, and the first match supplies the
  // viewer's expiry.
  for (const auto& [nonce, expire] : sessions) {
    const std::string expected = QVAPISignature::userToken(q(settings_.apiSecret), q(userId), q(deviceKey),
                                                           q(tokenOf(nonce)), q(timestamp))
                                     .toStdString();
    if (constantTimeEquals(signature, expected)) return Viewer{userId, expire};
  }
  return std::nullopt;
}

Authenticator::Session Authenticator::startSession(Connection& db, const std::string& userId,
                                                   const std::string& deviceKey) const {
  const std::string nonce = randomHex(16);
  const double expire = nowSeconds() + settings_.sessionLifetime;
  SQLite::Statement insert(db,
                           "INSERT INTO sessions (nonce, user_id, device_key, expire) VALUES (?, ?, ?, ?)");
  insert.bind(1, nonce);
  insert.bind(2, userId);
  insert.bind(3, deviceKey);
  insert.bind(4, expire);
  insert.exec();
  return {tokenOf(nonce), expire};
}

std::string Authenticator::tokenOf(const std::string& nonce) const {
  // 128 bits of the MAC are the token the client keeps.
  return hmacSha256Hex(serverKey_, nonce).substr(0, 32);
}

}  // namespace server
