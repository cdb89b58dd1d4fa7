#include "server/ApiTypes.h"

namespace server {

std::optional<std::string> ApiRequest::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

ApiAnswer ApiAnswer::ok(nlohmann::json result) {
  return {200, {{"code", 0}, {"message", "OK"}, {"result", std::move(result)}}};
}

ApiAnswer ApiAnswer::error(int code, const std::string& message) {
  return {code, {{"code", code}, {"message", message}}};
}

}  // namespace server
