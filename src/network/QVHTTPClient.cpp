/*
 * Performs HTTP requests synchronously with libcurl, borrowing an easy handle from a pool for each
 * request. `perform` takes a handle, builds the header list, sets the options, runs the transfer,
 * then resets the handle and returns it. The pool keeps a handle's connection cache between uses,
 * so later requests to the same host can reuse open connections.
 */
#include "network/QVHTTPClient.h"

#include "platform/CurlSupport.h"

#include <mutex>
#include <vector>

namespace {

using platform::curl::EasyHandle;
using platform::curl::HeaderList;

// Without a time-out of its own a request waits as long as a phone's URL
// loading would by default: 60 seconds without progress.
constexpr long kIdleSeconds = 60;

// Builds the curl header list from the request's headers in order.
HeaderList headerList(const QVHTTPRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // Accept-Encoding is passed through CURLOPT_ACCEPT_ENCODING instead, so that curl decodes the
    // body itself.
    if (name.compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0) continue;
    const QByteArray line = (name + QStringLiteral(": ") + value).toUtf8();
    curl_slist* grown = curl_slist_append(list, line.constData());
    // `curl_slist_append` returns null on failure and leaves the old list intact, so the headers
    // added so far are kept.
    if (grown == nullptr) break;
    list = grown;
  }
  // curl would add "Expect: 100-continue" to larger bodies and wait for it.
  if (curl_slist* grown = curl_slist_append(list, "Expect:")) list = grown;
  return HeaderList(list);
}

// `headers` and `url` must outlive the transfer, since curl may keep pointers to them. `perform`
// keeps both alive until the handle has been reset.
void configure(CURL* handle, const QVHTTPRequest& request, const QByteArray& url, curl_slist* headers,
               QByteArray& body) {
  curl_easy_setopt(handle, CURLOPT_URL, url.constData());
  // Keeps curl from using signals, which is required when handles run on several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kIdleSeconds);
  // Together with LOW_SPEED_TIME, this aborts a transfer that moves fewer than 1 byte per second
  // for 60 seconds in a row.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kIdleSeconds);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, platform::curl::appendToByteArray);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (const auto encoding = request.header(QStringLiteral("Accept-Encoding"))) {
    const QByteArray accepted = encoding->toUtf8();
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, accepted.constData());  // copied by curl
  }
  const QByteArray method = request.method.toUtf8();
  if (method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else {
    // The size is set before COPYPOSTFIELDS so that curl copies exactly this many bytes, including
    // any zero bytes, instead of stopping at the first zero.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    // COPYPOSTFIELDS makes the request a POST; any other method, such as PUT or DELETE, replaces
    // the method name sent.
    if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.constData());
  }
}

}  // namespace

// Idle easy handles, each with its own cache of open connections. A handle
// is taken for one request and given back afterwards.
class QVHTTPClient::Pool {
 public:
  // Only the pop from the idle list is done under the lock; a new handle is made outside it when
  // none are idle.
  EasyHandle take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        EasyHandle handle = std::move(idle_.back());
        idle_.pop_back();
        return handle;
      }
    }
    return platform::curl::newEasyHandle();
  }

  // The reset drops this handle's pointers to the finished request's body and header list, so a
  // reused handle never writes into freed memory.
  void giveBack(EasyHandle handle) {
    // Options go, open connections stay.
    curl_easy_reset(handle.get());
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(handle));
  }

  // Destroying the idle handles closes their connections. Handles out on requests are not in the
  // list, so they come back afterwards with their connections still open.
  void clear() {
    std::lock_guard lock(mutex_);
    idle_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
};

QVHTTPClient::QVHTTPClient() : pool_(std::make_unique<Pool>()) {}

QVHTTPClient::~QVHTTPClient() = default;

// Function-local static, so it is created once on first use, and that creation is safe across
// threads.
QVHTTPClient& QVHTTPClient::shared() {
  static QVHTTPClient client;
  return client;
}

void QVHTTPClient::closeIdleConnections() { pool_->clear(); }

QVHTTPResponse QVHTTPClient::perform(const QVHTTPRequest& request) {
  QVHTTPResponse response;
  EasyHandle handle = pool_->take();
  // An empty handle means no handle could be created; the request is answered with a transport
  // error and no status.
  if (!handle) {
    response.transportError = QStringLiteral("cannot create a transfer");
    return response;
  }
  const QByteArray url = request.url.toUtf8();
  const HeaderList headers = headerList(request);
  configure(handle.get(), request, url, headers.get(), response.body);
  const CURLcode result = curl_easy_perform(handle.get());
  if (result == CURLE_OK) {
    // A status is read only after a completed transfer. On failure the status keeps its default
    // and the body may hold part of an answer.
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    response.transportError = QString::fromUtf8(curl_easy_strerror(result));
  }
  // The handle is handed back on both success and failure.
  pool_->giveBack(std::move(handle));
  return response;
}
