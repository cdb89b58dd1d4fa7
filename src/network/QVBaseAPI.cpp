#include "network/QVBaseAPI.h"

#include "network/QVAPIAnswer.h"
#include "network/QVAPIHelper.h"
#include "network/QVAPIQueue.h"
#include "network/QVAPISettings.h"
#include "network/QVRequestCache.h"
#include "platform/DeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/HttpTransferLoop.h"
#include "platform/NetworkActivityIndicator.h"

#include <nlohmann/json.hpp>

namespace {

// Without time-outs of its own a request waits as long as a phone's URL
// loading would by default: 60 seconds without progress.
constexpr std::chrono::seconds kIdleTimeout{60};
// Far above any page of results; an answer past it is no answer.
constexpr qint64 kMaxAnswerBytes = 8LL * 1024 * 1024;

std::optional<QString> methodName(QVRequestMethod method) {
  switch (method) {
    case QVRequestMethodGET:
      return QStringLiteral("GET");
    case QVRequestMethodPOST:
      return QStringLiteral("POST");
    case QVRequestMethodPUT:
      return QStringLiteral("PUT");
    case QVRequestMethodDELETE:
      return QStringLiteral("DELETE");
  }
  return std::nullopt;
}

const platform::HttpOptions& transferOptions() {
  static const platform::HttpOptions options = [] {
    platform::HttpOptions made;
    made.connectTimeout = kIdleTimeout;
    made.idleTimeout = kIdleTimeout;
    made.maxBodyBytes = kMaxAnswerBytes;
    return made;
  }();
  return options;
}

platform::HttpRequest transferRequest(const QVHTTPRequest& request) {
  platform::HttpRequest transfer;
  transfer.method = request.method.toUtf8();
  transfer.url = request.url;
  transfer.body = request.body;
  transfer.headers.reserve(request.headers.size());
  for (const auto& [name, value] : request.headers)
    transfer.headers.emplace_back(name.toUtf8(), value.toUtf8());
  return transfer;
}

// The device parameters never change while the app runs: made once.
const QVAPIParams& deviceParams() {
  // The server tells clients apart by these; "os" "1" is the phone family the
  // server serves this app as.
  static const QVAPIParams params{{QStringLiteral("brand"), QStringLiteral("Apple")},
                                  {QStringLiteral("model"), platform::DeviceInfo::modelName()},
                                  {QStringLiteral("os"), QStringLiteral("1")},
                                  {QStringLiteral("osv"), platform::DeviceInfo::systemVersion()}};
  return params;
}

void showNetworkActivity() {
  platform::dispatchMain([] { platform::NetworkActivityIndicator::shared().setVisible(true); });
}

}  // namespace

QVBaseAPI::QVBaseAPI() = default;
QVBaseAPI::~QVBaseAPI() = default;

nlohmann::json QVBaseAPI::response() const {
  std::lock_guard lock(mutex_);
  return response_ ? *response_ : nlohmann::json();
}

QVMappedResponse QVBaseAPI::mappedResponse() const {
  std::lock_guard lock(mutex_);
  return mappedResponse_;
}

std::optional<QVAPIError> QVBaseAPI::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool QVBaseAPI::isFinished() const { return finished_.load(std::memory_order_acquire); }

void QVBaseAPI::waitUntilFinished() const { finished_.wait(false, std::memory_order_acquire); }

void QVBaseAPI::callbackWithMappedResponse(const QVMappedResponse&) {}

void QVBaseAPI::addToQueue() {
  // Sent from the main thread, the request turns the indicator on right
  // here: a trip back from its worker would cost every request a wake-up of
  // the main thread.
  if (platform::isMainThread() && !cancelled_) {
    platform::NetworkActivityIndicator::shared().setVisible(true);
    activityShownOnSend_ = true;
  }
  QVAPIQueue::shared().addOperation(shared_from_this());
}

std::optional<QVHTTPRequest> QVBaseAPI::buildRequest() const {
  const QVRequestMethod method = requestMethod();
  const auto name = methodName(method);
  if (!name) return std::nullopt;

  // Escaped, so plain ASCII.
  QByteArray query = QVAPIHelper::queryText(params(), deviceParams());
  const QString baseUrl = QVAPISettings::current().baseUrl;
  const QString path = apiPath();

  QVHTTPRequest request;
  request.method = *name;
  request.url.reserve(baseUrl.size() + path.size() + 1 + query.size());
  request.url += baseUrl;
  request.url += path;
  if (method == QVRequestMethodGET) {
    request.url += QLatin1Char('?');
    request.url += QLatin1String(query);
  } else {
    request.setHeader(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip"));
    request.body = std::move(query);
    request.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  }
  QVAPIHelper::addHeaderToRequest(request);
  return request;
}

void QVBaseAPI::start() {
  if (!cancelled_) {
    const auto request = begin();
    if (request) {
      const platform::HttpResponse reply =
          platform::HttpClient::shared().perform(*request, transferOptions());
      end(&reply);
    } else {
      end(nullptr);
    }
  }
  markFinished();
}

void QVBaseAPI::startOn(platform::HttpTransferLoop& loop, platform::WorkerPool& handlers,
                        std::function<void()> finished) {
  if (cancelled_) {
    // Turned on when it was sent: off again.
    if (activityShownOnSend_) finish(std::nullopt);
    markFinished();
    return finished();
  }
  auto request = begin();
  if (!request) {
    end(nullptr);
    markFinished();
    return finished();
  }
  loop.sendOrPerform(std::move(*request), transferOptions(),
                     [self = shared_from_this(), &loop, &handlers,
                      finished = std::move(finished)](platform::HttpResponse reply) mutable {
                       auto handle = [self = std::move(self), reply = std::move(reply),
                                      finished = std::move(finished)]() mutable {
                         self->end(&reply);
                         self->markFinished();
                         // The request goes before the queue counts it as done.
                         self.reset();
                         finished();
                       };
                       // Off the loop's thread: the transfers of other requests go on
                       // however long this request's handlers take. A transfer done
                       // on this worker is handled right here.
                       if (loop.isLoopThread())
                         handlers.start(std::move(handle));
                       else
                         handle();
                     });
}

void QVBaseAPI::markFinished() {
  finished_.store(true, std::memory_order_release);
  finished_.notify_all();
}

std::optional<platform::HttpRequest> QVBaseAPI::begin() {
  if (localFetchEnabled_) fetchLocal();
  {
    std::lock_guard lock(mutex_);
    response_.reset();
  }
  if (!activityShownOnSend_) showNetworkActivity();
  auto request = buildRequest();
  if (!request) return std::nullopt;
  return transferRequest(*request);
}

void QVBaseAPI::end(const platform::HttpResponse* reply) {
  std::optional<nlohmann::json> answer;
  // Whatever the status, a body that decodes is the answer.
  if (reply && reply->answered()) answer = QVAPIAnswer::decode(reply->body);
  if (!answer) {
    if (!cancelled_) fail(QVAPIError::noAnswer());
    return finish(std::nullopt);
  }
  if (cancelled_) {
    keepResponse(std::move(*answer));
    return finish(std::nullopt);
  }
  if (auto failure = QVAPIAnswer::failure(*answer)) {
    keepResponse(std::move(*answer));
    fail(*failure);
    return finish(std::nullopt);
  }
  succeed(std::move(*answer));
}

const nlohmann::json& QVBaseAPI::keepResponse(nlohmann::json value) {
  auto kept = std::make_unique<nlohmann::json>(std::move(value));
  // Only this thread writes response_, so it may read it without the lock.
  const nlohmann::json& stored = *kept;
  std::lock_guard lock(mutex_);
  response_ = std::move(kept);
  return stored;
}

void QVBaseAPI::fetchLocal() {
  const auto cached = QVRequestCache(apiPath(), params()).load();
  const QVMappedResponse mapped =
      cached ? QVResponseMapper::map(*cached, mappedClass(), mappingType()) : QVMappedResponse();
  if (localCompletionHandler_ && !cancelled_) report([this, mapped] { localCompletionHandler_(mapped); });
}

void QVBaseAPI::fail(const QVAPIError& error) {
  {
    std::lock_guard lock(mutex_);
    error_ = error;
  }
  if (errorHandler_ && !cancelled_) report([this, error] { errorHandler_(error); });
}

void QVBaseAPI::succeed(nlohmann::json answer) {
  // The answer's "result" takes the whole answer's place, moved, not copied.
  const nlohmann::json& stored = keepResponse(QVAPIAnswer::takeResult(answer));
  QVMappedResponse mapped = QVResponseMapper::map(stored, mappedClass(), mappingType());
  {
    std::lock_guard lock(mutex_);
    mappedResponse_ = mapped;
  }
  if (cancelled_) return finish(std::nullopt);

  // Checked again before each step: the owner may cancel at any moment.
  if (completionHandler_ && !cancelled_) report([this, mapped] { completionHandler_(mapped); });

  if (localFetchEnabled_ && !stored.is_null() && !cancelled_)
    QVRequestCache(apiPath(), params()).save(stored);
  finish(std::move(mapped));
}

void QVBaseAPI::report(std::function<void()> call) {
  if (!delivery_) return call();
  // The request lives until the call has run; a cancel in between drops it.
  delivery_([self = shared_from_this(), call = std::move(call)] {
    if (!self->cancelled_) call();
  });
}

void QVBaseAPI::finish(std::optional<QVMappedResponse> mainCallback) {
  const auto hideNetworkActivity = [] { platform::NetworkActivityIndicator::shared().setVisible(false); };
  if (!mainCallback) return platform::dispatchMain(hideNetworkActivity);
  // One trip to the main thread: the main callback of a success (due
  // whatever happened after it was decided), then the indicator.
  platform::dispatchMain([self = shared_from_this(), mapped = std::move(*mainCallback), hideNetworkActivity] {
    self->callbackWithMappedResponse(mapped);
    hideNetworkActivity();
  });
}
