#pragma once

#include "server/ApiTypes.h"
#include "server/Authenticator.h"

#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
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
// What a route does on every call besides answering (a play to count).
using CallNote = std::function<void(const Call&)>;

// Whether an answer may be kept and given to anyone asking the same
// (Public), or to anyone asking the same without a session (Anonymous).
enum class Caching { None, Public, Anonymous };

// Answers of public reads, kept until the next write or for a short while
// (play counts change without a write request), within a bound of entries
// and bytes; the least recently used go first.
struct CacheBounds {
  size_t entries = 2000;
  size_t bytes = 32 * 1024 * 1024;
};

class AnswerCache {
 public:
  explicit AnswerCache(std::chrono::milliseconds lifetime = std::chrono::seconds(5), CacheBounds bounds = {})
      : lifetime_(lifetime), bounds_(bounds) {}
  // The answer obtain() would give at once without making one or waiting:
  // the kept one while fresh, or while it is being made again.
  std::optional<SentAnswer> find(const std::string& key);
  void store(const std::string& key, const SentAnswer& answer);
  // The kept answer for `key`, or the one `build` makes, kept. Each answer
  // is made once however many ask at a time: while it is being made the
  // others wait for it, or are given the one that has just expired.
  SentAnswer obtain(const std::string& key, const std::function<SentAnswer()>& build);
  void clear();
  void setEnabled(bool enabled);
  size_t entryCount() const;
  size_t byteCount() const;

 private:
  struct Entry {
    std::string key;
    SentAnswer answer;
    std::chrono::steady_clock::time_point storedAt;
  };
  std::optional<SentAnswer> findLocked(const std::string& key);
  void erase(std::list<Entry>::iterator entry);
  void storeLocked(const std::string& key, const SentAnswer& answer);

  mutable std::mutex mutex_;
  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
  std::chrono::milliseconds lifetime_;
  CacheBounds bounds_;
  bool enabled_ = true;
  // Answers being made, and a count of clears: an answer made across a
  // clear may be out of date, so it is handed to those waiting but not kept.
  std::unordered_map<std::string, std::shared_future<SentAnswer>> building_;
  uint64_t clears_ = 0;
};

// Matches "song/:songId/vote"-style patterns, checks every request's
// signature before its handler runs, and turns refusals and faults into error
// envelopes.
class Router {
 public:
  Router(const Authenticator& authenticator, AnswerCache& cache);

  void add(const std::string& method, const std::string& pattern, Handler handler);
  // A public read whose answer depends only on the path and `params`: its
  // handler sees those parameters alone, and its answers are kept by them.
  void addCached(const std::string& pattern, Handler handler, std::set<std::string> params = {});
  // A GET whose answer to a caller without a session depends only on the
  // path: those answers are kept. `note` runs on every call, whether its
  // answer was kept or made.
  void addCachedForAnonymous(const std::string& pattern, Handler handler, CallNote note);
  SentAnswer handle(const ApiRequest& request);
  // The kept answer handle() would give, found without waiting or asking
  // the database; nothing when it has none at hand (or would refuse).
  std::optional<SentAnswer> keptAnswer(const ApiRequest& request) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    Caching caching;
    std::set<std::string> params;  // the parameters a cached route reads
    CallNote note;
  };
  static std::optional<std::map<std::string, std::string>> match(const Route& route,
                                                                 const std::vector<std::string>& segments);
  const Route* find(const ApiRequest& request, std::map<std::string, std::string>& pathParams,
                    bool& pathKnown) const;
  // What a cached route answers by: the request with only the parameters
  // the route reads.
  static ApiRequest readOf(const Route& route, const ApiRequest& request);
  static std::string cacheKey(const ApiRequest& request);
  SentAnswer answer(const Route& route, const ApiRequest& request,
                    std::map<std::string, std::string> pathParams, const Caller& caller);

  const Authenticator& authenticator_;
  AnswerCache& cache_;
  std::vector<Route> routes_;
};

std::vector<std::string> splitPath(const std::string& path);

}  // namespace server
