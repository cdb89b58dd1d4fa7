#include "server/ApiTypes.h"

namespace server {

std::optional<std::string> ApiRequest::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

ApiAnswer ApiAnswer::ok(nlohmann::json result) {
  return {200, {{"code", 0}, {"message", "OK"}, {"result", std::move(result)}}, {}};
}

ApiAnswer ApiAnswer::okText(std::string result) { return {200, {}, std::move(result)}; }

ApiAnswer ApiAnswer::succeeded() { return ok({{"success", true}}); }

ApiAnswer ApiAnswer::error(int code, const std::string& message) {
  return {code, {{"code", code}, {"message", message}}, {}};
}

SentAnswer SentAnswer::of(const ApiAnswer& answer) {
  if (!answer.resultText.empty()) {
    // The envelope as ok() makes it, around the written result.
    std::string text = R"({"code":0,"message":"OK","result":)";
    text.reserve(text.size() + answer.resultText.size() + 1);
    text += answer.resultText;
    text += '}';
    return {answer.status, std::make_shared<const std::string>(std::move(text))};
  }
  // Texts are checked on the way in; replace keeps a stray byte from failing an answer.
  return {answer.status, std::make_shared<const std::string>(
                             answer.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

}  // namespace server
