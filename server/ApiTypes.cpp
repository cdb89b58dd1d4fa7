/*
 * Implements header lookup and the answer envelope along two paths. ok and error build a JSON
 * body, while resultWriter and okWritten stream JSON text. SentAnswer::of sends streamed text when
 * present and otherwise serialises the body.
 */
#include "server/ApiTypes.h"

namespace server {

// The lookup is exact, so callers must pass the name already in lower case.
std::optional<std::string> ApiRequest::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

ApiAnswer ApiAnswer::ok(nlohmann::json result) {
  return {200, {{"code", 0}, {"message", "OK"}, {"result", std::move(result)}}, {}};
}

JsonWriter ApiAnswer::resultWriter() {
  JsonWriter out;
  out.beginObject().member("code", 0).member("message", "OK").key("result");
  return out;
}

ApiAnswer ApiAnswer::okWritten(JsonWriter out) {
  out.endObject();
  // The body is left empty so that SentAnswer::of sends the written text.
  return {200, {}, out.take()};
}

ApiAnswer ApiAnswer::succeeded() { return ok({{"success", true}}); }

ApiAnswer ApiAnswer::error(int code, const std::string& message, const nlohmann::json& result) {
  ApiAnswer answer{code, {{"code", code}, {"message", message}}, {}};
  // Without a result the error body holds only code and message.
  if (!result.is_null()) answer.body["result"] = result;
  return answer;
}

SentAnswer SentAnswer::of(ApiAnswer answer) {
  if (!answer.text.empty())
    return {answer.status, std::make_shared<const std::string>(std::move(answer.text))};
  // Texts are checked on the way in; dumpJson still replaces a stray byte.
  return {answer.status, std::make_shared<const std::string>(dumpJson(answer.body))};
}

}  // namespace server
