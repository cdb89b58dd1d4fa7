#pragma once

#include "server/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace server {

// One API request as the HTTP front end hands it on: the path below the API
// root, the decoded query or form parameters and the headers (names in lower
// case) and where it came from.
struct ApiRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> params;
  std::map<std::string, std::string> headers;
  std::string sourceAddress;  // the peer's IP address

  std::optional<std::string> header(const std::string& lowerCaseName) const;
};

// The answer: always the envelope {"code", "message", "result"}.
struct ApiAnswer {
  int status = 200;
  nlohmann::json body;
  // An answer written as JSON text carries it here, with an empty body.
  std::string text;

  static ApiAnswer ok(nlohmann::json result);
  // A writer with ok()'s envelope open, for the result to be written into
  // it next; okWritten() closes the envelope.
  static JsonWriter resultWriter();
  static ApiAnswer okWritten(JsonWriter out);
  // ok({"success": true}): an action done with nothing else to return.
  static ApiAnswer succeeded();
  // `result`, when given, tells the client more than the message does (a
  // refusal's seconds to wait).
  static ApiAnswer error(int code, const std::string& message, const nlohmann::json& result = nullptr);
};

// An answer as it goes out: the body already written as JSON text, shared
// so a kept answer is sent without copying or writing it again.
struct SentAnswer {
  int status = 200;
  std::shared_ptr<const std::string> text;

  static SentAnswer of(ApiAnswer answer);
};

// A refusal with the code and Chinese message the client shows. Handlers
// throw it; the router turns it into an error answer.
struct ApiError : std::runtime_error {
  ApiError(int code, const std::string& message, nlohmann::json result = nullptr)
      : std::runtime_error(message), code(code), result(std::move(result)) {}
  int code;
  nlohmann::json result;  // sent as the answer's "result" when not null
};

// Codes of refusals; the HTTP status carries the same number.
namespace codes {
inline constexpr int kBadRequest = 400;
inline constexpr int kUnauthorized = 401;
inline constexpr int kForbidden = 403;
inline constexpr int kNotFound = 404;
inline constexpr int kConflict = 409;
inline constexpr int kInvalid = 422;
inline constexpr int kTooMany = 429;
inline constexpr int kServerError = 500;
inline constexpr int kStorageFull = 507;
}  // namespace codes

}  // namespace server
