/*
 * Routes signed requests to handlers and keeps public answers in AnswerCache. handle()
 * authenticates, find() picks the first route whose pattern and method match, and answer() either
 * calls the handler directly or goes through AnswerCache::obtain under a key built from the path
 * and the parameters the route reads. keptAnswer() answers from the cache before authenticating,
 * using only the signature and whether session headers were sent. The cache pairs a
 * most-recent-first list with a key index, and any non-GET request clears it.
 */
#include "server/Router.h"

#include "server/Params.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cstdio>

namespace server {

const std::string& Call::pathId(const std::string& name) const {
  // at() throws std::out_of_range for a name the pattern lacks, which handle() answers as a server
  // error.
  const std::string& value = pathParams.at(name);
  if (!isValidId(value)) throw ApiError(codes::kNotFound, "内容不存在");
  return value;
}

const Viewer& Call::requireUser() const {
  if (!caller.viewer) {
    // The message depends on whether the caller sent user headers that gave no session.
    throw ApiError(codes::kUnauthorized, caller.sentUserHeaders ? "登录已失效，请重新登录" : "请先登录");
  }
  return *caller.viewer;
}

std::optional<SentAnswer> AnswerCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  return findLocked(key);
}

std::optional<SentAnswer> AnswerCache::findLocked(const std::string& key) {
  const auto kept = index_.find(key);
  if (kept == index_.end()) return std::nullopt;
  const bool fresh = std::chrono::steady_clock::now() - kept->second->storedAt <= lifetime_;
  // A stale entry is still given out while the same key is being rebuilt; otherwise it stays for
  // storeLocked to replace. Moving a hit to the front keeps eviction from the back least recently
  // used.
  if (!fresh && !building_.contains(key)) return std::nullopt;
  recent_.splice(recent_.begin(), recent_, kept->second);
  return kept->second->answer;
}

void AnswerCache::store(const std::string& key, const SentAnswer& answer) {
  std::lock_guard lock(mutex_);
  storeLocked(key, answer);
}

void AnswerCache::storeLocked(const std::string& key, const SentAnswer& answer) {
  if (!enabled_) return;
  // Removing any old entry first keeps bytes_ from counting the key twice; an answer too large for
  // the bound then leaves no entry at all.
  if (const auto found = index_.find(key); found != index_.end()) erase(found->second);
  const size_t size = key.size() + answer.text->size();
  if (size > bounds_.bytes) return;
  recent_.push_front({key, answer, std::chrono::steady_clock::now()});
  index_[key] = recent_.begin();
  bytes_ += size;
  while (recent_.size() > bounds_.entries || bytes_ > bounds_.bytes) erase(std::prev(recent_.end()));
}

SentAnswer AnswerCache::obtain(const std::string& key, const std::function<SentAnswer()>& build) {
  std::promise<SentAnswer> made;
  uint64_t clearsBefore = 0;
  {
    std::unique_lock lock(mutex_);
    if (!enabled_) {
      lock.unlock();
      return build();
    }
    // Under one lock a caller either takes a kept answer, waits on a build in flight, or registers
    // its own promise, so each key is built once at a time; waiters' get() rethrows a failed
    // build's exception.
    if (auto kept = findLocked(key)) return std::move(*kept);
    if (const auto inFlight = building_.find(key); inFlight != building_.end()) {
      const std::shared_future<SentAnswer> waiting = inFlight->second;
      lock.unlock();
      return waiting.get();
    }
    building_.emplace(key, made.get_future().share());
    clearsBefore = clears_;
  }
  try {
    SentAnswer answer = build();
    std::lock_guard lock(mutex_);
    building_.erase(key);
    if (clears_ == clearsBefore) storeLocked(key, answer);
    // building_ is erased and the answer stored under the same lock, so a later caller either
    // finds the stored answer or starts a new build.
    made.set_value(answer);
    return answer;
  } catch (...) {
    std::lock_guard lock(mutex_);
    building_.erase(key);
    made.set_exception(std::current_exception());
    throw;
  }
}

void AnswerCache::erase(std::list<Entry>::iterator entry) {
  bytes_ -= entry->key.size() + entry->answer.text->size();
  index_.erase(entry->key);
  recent_.erase(entry);
}

void AnswerCache::clear() {
  std::lock_guard lock(mutex_);
  ++clears_;
  recent_.clear();
  index_.clear();
  bytes_ = 0;
}

void AnswerCache::setEnabled(bool enabled) {
  // Clearing first means no answer kept under the old setting survives; while disabled, obtain()
  // builds every answer.
  clear();
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

size_t AnswerCache::entryCount() const {
  std::lock_guard lock(mutex_);
  return recent_.size();
}

size_t AnswerCache::byteCount() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// Splits on every slash, keeping empty segments: "song/7/vote" gives three segments, "a/" gives
// "a" and an empty one, and "" gives one empty segment.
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

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
  routes_.push_back({method, splitPath(pattern), std::move(handler), Caching::None, {}, {}});
}

void Router::addCached(const std::string& pattern, Handler handler, std::set<std::string> params) {
  routes_.push_back({"GET", splitPath(pattern), std::move(handler), Caching::Public, std::move(params), {}});
}

void Router::addCachedForAnonymous(const std::string& pattern, Handler handler, CallNote note) {
  routes_.push_back({"GET", splitPath(pattern), std::move(handler), Caching::Anonymous, {}, std::move(note)});
}

std::optional<std::map<std::string, std::string>> Router::match(const Route& route,
                                                                const std::vector<std::string>& segments) {
  // Only paths with the same number of segments match; a pattern segment starting with ':'
  // captures the path's segment under the rest of its name.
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
  std::string key = request.path + "?";
  // Each parameter ends with '&': path "songs" with page=2 gives "songs?page=2&".
  for (const auto& [name, value] : request.params) key += name + "=" + value + "&";
  return key;
}

ApiRequest Router::readOf(const Route& route, const ApiRequest& request) {
  // Other parameters (the device's, or any a client adds) say nothing about
  // the answer: they neither reach the handler nor make a new entry.
  ApiRequest read = request;
  std::erase_if(read.params, [&route](const auto& param) { return route.params.count(param.first) == 0; });
  return read;
}

SentAnswer Router::answer(const Route& route, const ApiRequest& request,
                          std::map<std::string, std::string> pathParams, const Caller& caller) {
  if (route.note) route.note(Call{request, pathParams, caller});
  // Uncached routes, and anonymous-cached routes called with a session, run the handler each time;
  // a non-GET then empties the cache, since its write may change kept answers.
  if (route.caching == Caching::None || (route.caching == Caching::Anonymous && caller.viewer)) {
    const SentAnswer answer = SentAnswer::of(route.handler(Call{request, std::move(pathParams), caller}));
    if (request.method != "GET") cache_.clear();
    return answer;
  }
  const ApiRequest read = readOf(route, request);
  // The handler gets the filtered request, so it cannot depend on parameters the key leaves out.
  return cache_.obtain(cacheKey(read), [&] {
    return SentAnswer::of(route.handler(Call{read, std::move(pathParams), caller}));
  });
}

const Router::Route* Router::find(const ApiRequest& request, std::map<std::string, std::string>& pathParams,
                                  bool& pathKnown) const {
  const std::vector<std::string> segments = splitPath(request.path);
  for (const Route& route : routes_) {
    auto params = match(route, segments);
    if (!params) continue;
    // pathKnown records a pattern match even when the method differs, which handle() answers with
    // 405.
    pathKnown = true;
    if (route.method != request.method) continue;
    pathParams = std::move(*params);
    return &route;
  }
  return nullptr;
}

std::optional<SentAnswer> Router::keptAnswer(const ApiRequest& request) const {
  // Who sent it is only asked where a session would change the answer, and
  // then only whether one was offered: checking it takes the database. That
  // the request is signed always matters.
  if (!authenticator_.isSigned(request)) return std::nullopt;
  std::map<std::string, std::string> pathParams;
  bool pathKnown = false;
  const Route* route = find(request, pathParams, pathKnown);
  if (!route || route->caching == Caching::None) return std::nullopt;
  const Caller caller = Authenticator::withoutSession(request);
  // Callers who sent user headers are not given anonymous-cached answers here, since handle() must
  // check their session.
  if (route->caching == Caching::Anonymous && caller.sentUserHeaders) return std::nullopt;
  auto kept = cache_.find(cacheKey(readOf(*route, request)));
  // The note runs only on a hit; on a miss handle() runs it.
  if (kept && route->note) route->note(Call{request, std::move(pathParams), caller});
  return kept;
}

SentAnswer Router::handle(const ApiRequest& request) {
  try {
    const Caller caller = authenticator_.authenticate(request);
    std::map<std::string, std::string> pathParams;
    bool pathKnown = false;
    if (const Route* route = find(request, pathParams, pathKnown))
      return answer(*route, request, std::move(pathParams), caller);
    if (pathKnown) return SentAnswer::of(ApiAnswer::error(405, "不支持的请求方法"));
    return SentAnswer::of(ApiAnswer::error(codes::kNotFound, "接口不存在"));
  } catch (const ApiError& error) {
    return SentAnswer::of(ApiAnswer::error(error.code, error.what(), error.result));
  } catch (const std::exception& fault) {
    // A database-full error gets its own code; every other fault is logged with method and path
    // and answered as a server error.
    const auto* database = dynamic_cast<const SQLite::Exception*>(&fault);
    if (database && database->getErrorCode() == SQLITE_FULL) {
      return SentAnswer::of(ApiAnswer::error(codes::kStorageFull, "服务器存储空间已满，请稍后再试"));
    }
    std::fprintf(stderr, "tunora-server: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                 fault.what());
    return SentAnswer::of(ApiAnswer::error(codes::kServerError, "服务器开小差了，请稍后再试"));
  }
}

}  // namespace server
