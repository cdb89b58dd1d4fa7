#include "network/QVBaseAPI.h"

#include "network/QVAPIAnswer.h"
#include "network/QVAPIHelper.h"
#include "network/QVAPIQueue.h"
#include "network/QVAPISettings.h"
#include "network/QVHTTPClient.h"
#include "network/QVRequestCache.h"
#include "platform/DeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/NetworkActivityIndicator.h"

namespace {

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

void showNetworkActivity(bool visible) {
  platform::dispatchMain([visible] { platform::NetworkActivityIndicator::shared().setVisible(visible); });
}

}  // namespace

nlohmann::json QVBaseAPI::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

QVMappedResponse QVBaseAPI::mappedResponse() const {
  std::lock_guard lock(mutex_);
  return mappedResponse_;
}

std::optional<QVAPIError> QVBaseAPI::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool QVBaseAPI::isFinished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void QVBaseAPI::waitUntilFinished() const {
  std::unique_lock lock(mutex_);
  finishedChanged_.wait(lock, [this] { return finished_; });
}

void QVBaseAPI::callbackWithMappedResponse(const QVMappedResponse&) {}

void QVBaseAPI::addToQueue() { QVAPIQueue::shared().addOperation(shared_from_this()); }

QVAPIParams QVBaseAPI::deviceParams() {
  // The server tells clients apart by these; "os" "1" is the phone family the
  // server serves this app as.
  return {{QStringLiteral("brand"), QStringLiteral("Apple")},
          {QStringLiteral("model"), platform::DeviceInfo::modelName()},
          {QStringLiteral("os"), QStringLiteral("1")},
          {QStringLiteral("osv"), platform::DeviceInfo::systemVersion()}};
}

std::optional<QVHTTPRequest> QVBaseAPI::buildRequest() const {
  const QVRequestMethod method = requestMethod();
  const auto name = methodName(method);
  if (!name) return std::nullopt;

  QVAPIParams query = params();
  for (auto& [key, value] : deviceParams()) query.insert_or_assign(key, std::move(value));
  const QString queryText = QVAPIHelper::buildQueryString(query);
  const QString url = QVAPISettings::current().baseUrl + apiPath();

  QVHTTPRequest request;
  request.method = *name;
  if (method == QVRequestMethodGET) {
    request.url = url + QLatin1Char('?') + queryText;
  } else {
    request.url = url;
    request.setHeader(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip"));
    request.body = queryText.toUtf8();
    request.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  }
  QVAPIHelper::addHeaderToRequest(request);
  return request;
}

void QVBaseAPI::start() {
  if (!cancelled_) main();
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finishedChanged_.notify_all();
}

void QVBaseAPI::main() {
  if (localFetchEnabled_) fetchLocal();
  {
    std::lock_guard lock(mutex_);
    response_ = nullptr;
  }
  showNetworkActivity(true);

  std::optional<nlohmann::json> answer;
  if (const auto request = buildRequest()) {
    const QVHTTPResponse reply = QVHTTPClient::shared().perform(*request);
    // Whatever the status, a body that decodes is the answer.
    if (reply.answered()) answer = QVAPIAnswer::decode(reply.body);
  }
  if (answer) {
    std::lock_guard lock(mutex_);
    response_ = *answer;
  }

  if (cancelled_) return finish();
  if (!answer) {
    fail(QVAPIError::noAnswer());
  } else if (auto failure = QVAPIAnswer::failure(*answer)) {
    fail(*failure);
  } else {
    succeed(QVAPIAnswer::result(*answer));
  }
  finish();
}

void QVBaseAPI::fetchLocal() {
  const auto cached = QVRequestCache(apiPath(), params()).load();
  const QVMappedResponse mapped =
      cached ? QVResponseMapper::map(*cached, mappedClass(), mappingType()) : QVMappedResponse();
  if (localCompletionHandler_ && !cancelled_) localCompletionHandler_(mapped);
}

void QVBaseAPI::fail(const QVAPIError& error) {
  {
    std::lock_guard lock(mutex_);
    error_ = error;
  }
  if (errorHandler_ && !cancelled_) errorHandler_(error);
}

void QVBaseAPI::succeed(const nlohmann::json& result) {
  const QVMappedResponse mapped = QVResponseMapper::map(result, mappedClass(), mappingType());
  {
    std::lock_guard lock(mutex_);
    response_ = result;
    mappedResponse_ = mapped;
  }
  if (cancelled_) return;

  platform::dispatchMain([self = shared_from_this(), mapped] { self->callbackWithMappedResponse(mapped); });
  // Checked again before each step: the owner may cancel at any moment.
  if (completionHandler_ && !cancelled_) completionHandler_(mapped);

  if (localFetchEnabled_ && !result.is_null() && !cancelled_)
    QVRequestCache(apiPath(), params()).save(result);
}

void QVBaseAPI::finish() { showNetworkActivity(false); }
