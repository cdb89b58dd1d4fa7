#include "server/Router.h"

#include "server/Params.h"

#include <cstdio>
#include <set>

namespace server {

const std::string& Call::pathId(const std::string& name) const {
  const std::string& value = pathParams.at(name);
  if (!isValidId(value)) throw ApiError(codes::kNotFound, "内容不存在");
  return value;
}

const Viewer& Call::requireUser() const {
  if (!caller.viewer) {
    throw ApiError(codes::kUnauthorized, caller.sentUserHeaders ? "登录已失效，请重新登录" : "请先登录");
  }
  return *caller.viewer;
}

std::optional<SentAnswer> AnswerCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  if (std::chrono::steady_clock::now() - found->second.storedAt > lifetime_) {
    entries_.erase(found);
    return std::nullopt;
  }
  return found->second.answer;
}

void AnswerCache::store(const std::string& key, const SentAnswer& answer) {
  std::lock_guard lock(mutex_);
  if (enabled_) entries_[key] = {answer, std::chrono::steady_clock::now()};
}

void AnswerCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void AnswerCache::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
  entries_.clear();
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find('/', start);
    segments.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return segments;
}

Router::Router(const Authenticator& authenticator, AnswerCache& cache)
    : authenticator_(authenticator), cache_(cache) {}

void Router::add(const std::string& method, const std::string& pattern, Handler handler, Caching caching) {
  routes_.push_back({method, splitPath(pattern), std::move(handler), caching});
}

std::optional<std::map<std::string, std::string>> Router::match(const Route& route,
                                                                const std::vector<std::string>& segments) {
  if (route.segments.size() != segments.size()) return std::nullopt;
  std::map<std::string, std::string> params;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& expected = route.segments[i];
    if (!expected.empty() && expected.front() == ':') {
      params[expected.substr(1)] = segments[i];
    } else if (expected != segments[i]) {
      return std::nullopt;
    }
  }
  return params;
}

std::string Router::cacheKey(const ApiRequest& request) {
  // The device parameters say nothing about the answer.
  static const std::set<std::string> kDeviceParams = {"brand", "model", "os", "osv"};
  std::string key = request.path + "?";
  for (const auto& [name, value] : request.params) {
    if (kDeviceParams.count(name) == 0) key += name + "=" + value + "&";
  }
  return key;
}

SentAnswer Router::handle(const ApiRequest& request) {
  try {
    const Caller caller = authenticator_.authenticate(request);
    const std::vector<std::string> segments = splitPath(request.path);
    bool pathKnown = false;
    for (const Route& route : routes_) {
      auto params = match(route, segments);
      if (!params) continue;
      pathKnown = true;
      if (route.method != request.method) continue;
      const bool cacheable = route.caching == Caching::Public;
      const std::string key = cacheable ? cacheKey(request) : std::string();
      if (cacheable) {
        if (auto cached = cache_.find(key)) return *cached;
      }
      const SentAnswer answer = SentAnswer::of(route.handler(Call{request, std::move(*params), caller}));
      if (cacheable) cache_.store(key, answer);
      if (request.method != "GET") cache_.clear();
      return answer;
    }
    if (pathKnown) return SentAnswer::of(ApiAnswer::error(405, "不支持的请求方法"));
    return SentAnswer::of(ApiAnswer::error(codes::kNotFound, "接口不存在"));
  } catch (const ApiError& error) {
    return SentAnswer::of(ApiAnswer::error(error.code, error.what()));
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "tunora-server: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                 fault.what());
    return SentAnswer::of(ApiAnswer::error(codes::kServerError, "服务器开小差了，请稍后再试"));
  }
}

}  // namespace server
