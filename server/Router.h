#pragma once

#include "server/ApiTypes.h"
#include "server/Authenticator.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// One authenticated call to a route.
struct Call {
  const ApiRequest& request;
  std::map<std::string, std::string> pathParams;
  Caller caller;

  // The path parameter `name`, refused (404) unless it is a plain id.
  const std::string& pathId(const std::string& name) const;
  // The signed-in user, or ApiError 401.
  const Viewer& requireUser() const;
};

using Handler = std::function<ApiAnswer(const Call&)>;

// Whether an answer may be kept and given to anyone asking the same.
enum class Caching { None, Public };

// Answers of public reads, kept until the next write or for a short while
// (play counts change without a write request).
class AnswerCache {
 public:
  explicit AnswerCache(std::chrono::milliseconds lifetime = std::chrono::seconds(5)) : lifetime_(lifetime) {}
  std::optional<SentAnswer> find(const std::string& key);
  void store(const std::string& key, const SentAnswer& answer);
  void clear();
  void setEnabled(bool enabled);

 private:
  struct Entry {
    SentAnswer answer;
    std::chrono::steady_clock::time_point storedAt;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::chrono::milliseconds lifetime_;
  bool enabled_ = true;
};

// Matches "song/:songId/vote"-style patterns, checks every request's
// signature before its handler runs, and turns refusals and faults into error
// envelopes.
class Router {
 public:
  Router(const Authenticator& authenticator, AnswerCache& cache);

  void add(const std::string& method, const std::string& pattern, Handler handler,
           Caching caching = Caching::None);
  SentAnswer handle(const ApiRequest& request);

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    Caching caching;
  };
  static std::optional<std::map<std::string, std::string>> match(const Route& route,
                                                                 const std::vector<std::string>& segments);
  static std::string cacheKey(const ApiRequest& request);

  const Authenticator& authenticator_;
  AnswerCache& cache_;
  std::vector<Route> routes_;
};

std::vector<std::string> splitPath(const std::string& path);

}  // namespace server
