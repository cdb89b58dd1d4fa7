#pragma once

#include "network/QVAPIError.h"
#include "network/QVAPIParams.h"
#include "network/QVHTTPRequest.h"
#include "network/QVMappedClass.h"
#include "network/QVMappedResponse.h"
#include "network/QVResponseMapper.h"
#include "platform/HttpTransferLoop.h"
#include "platform/WorkerPool.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

enum QVRequestMethod : int {
  QVRequestMethodGET = 10001,
  QVRequestMethodPOST = 10002,
  QVRequestMethodPUT = 10003,
  QVRequestMethodDELETE = 10004,
};

// One request to the API server. A request class derives from it, names its
// path (and, where they differ from the defaults, its method, parameters and
// result class), and is used once:
//   auto api = std::make_shared<QVUserAPI>();
//   api->_id = userId;
//   api->setCompletionHandler([](const QVMappedResponse& result) { ... });
//   api->setErrorHandler([](const QVAPIError& error) { ... });
//   requests_.send(api);  // the owner's QVRequestGroup
// Requests go out only through a request group, which an owner (a screen, a
// view model) keeps so that its requests end with it. The queue keeps the
// object alive until it has run. The answer is decoded and mapped on the
// queue's thread that runs the request (never the main thread); the three
// handlers run where the group delivers them: on that thread, or on the main
// thread while the group's owner lives. callbackWithMappedResponse runs on
// the main thread. Objects must be owned by a std::shared_ptr. A failure is
// a QVAPIError, the one failure shape from this layer up.
class QVBaseAPI : public std::enable_shared_from_this<QVBaseAPI> {
 public:
  using CompletionHandler = std::function<void(const QVMappedResponse&)>;
  using ErrorHandler = std::function<void(const QVAPIError&)>;

  // Out of line, as the destructor: the JSON type is complete only there.
  QVBaseAPI();
  QVBaseAPI(const QVBaseAPI&) = delete;
  QVBaseAPI& operator=(const QVBaseAPI&) = delete;
  virtual ~QVBaseAPI();

  // Set these before adding the request to the queue.
  // Report the cached answer first (even when there is none), and cache the
  // new one.
  void setLocalFetchEnabled(bool enabled) { localFetchEnabled_ = enabled; }
  bool localFetchEnabled() const { return localFetchEnabled_; }
  void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }
  void setLocalCompletionHandler(CompletionHandler handler) { localCompletionHandler_ = std::move(handler); }
  void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

  // First the whole decoded answer, then its "result"; null when none.
  nlohmann::json response() const;
  QVMappedResponse mappedResponse() const;
  std::optional<QVAPIError> error() const;

  // What a request class says about itself.
  virtual QVRequestMethod requestMethod() const { return QVRequestMethodGET; }
  // Relative to the base URL, for example "song/<id>". Ids filled in go
  // through QVAPIHelper::encodePathSegment, so that none can change the path.
  virtual QString apiPath() const = 0;
  virtual QVAPIParams params() const { return {}; }
  virtual QVMappedClass mappedClass() const { return QVMappedClass::none(); }
  virtual QVMappingType mappingType() const { return QVMappingTypeObject; }
  // Runs on the main thread after a success; does nothing unless overridden.
  virtual void callbackWithMappedResponse(const QVMappedResponse& mappedResponse);

  // From now on the request reports nothing more and caches nothing: each
  // handler is skipped when the request is cancelled by the time it would
  // run. A request cancelled before it starts does not run at all.
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  bool isFinished() const;
  void waitUntilFinished() const;

  // Runs the request on the calling thread, unless it was cancelled first.
  void start();
  // The same on a thread of `handlers`, where the queue calls it: the
  // transfer goes out on `loop` (or runs on this thread while no other is
  // under way), and the answer is handled on a thread of `handlers` when it
  // is in, never on the loop's own thread. `finished` runs once the request
  // has finished.
  void startOn(platform::HttpTransferLoop& loop, platform::WorkerPool& handlers,
               std::function<void()> finished);

  // The signed HTTP request: the class's parameters with the device
  // parameters, as a query for GET and as a form body otherwise. nullopt for
  // an unknown method code.
  std::optional<QVHTTPRequest> buildRequest() const;

 private:
  friend class QVRequestGroup;
  // Takes each handler call on the request's thread and runs it where, and
  // if, the group's owner wants it.
  using Delivery = std::function<void(std::function<void()>)>;
  void setDelivery(Delivery delivery) { delivery_ = std::move(delivery); }
  // Calls a handler, through the delivery when there is one.
  void report(std::function<void()> call);
  // Hands the request to QVAPIQueue::shared().
  void addToQueue();
  // Before the transfer: the local fetch and the indicator (unless it was
  // turned on as the request was sent); the transfer to send, or nullopt for
  // an unknown method code.
  std::optional<platform::HttpRequest> begin();
  // After it: `reply` is null when nothing was sent.
  void end(const platform::HttpResponse* reply);
  void fetchLocal();
  void fail(const QVAPIError& error);
  // `answer` is a success envelope (or an answer without one).
  void succeed(nlohmann::json answer);
  // Makes `value` the response; it stays until the next run.
  const nlohmann::json& keepResponse(nlohmann::json value);
  // `mainCallback` is the mapped result of a success that reports.
  void finish(std::optional<QVMappedResponse> mainCallback);
  void markFinished();

  std::atomic<bool> localFetchEnabled_{false};
  CompletionHandler completionHandler_;
  CompletionHandler localCompletionHandler_;
  ErrorHandler errorHandler_;
  // Set by the group before the request goes to the queue.
  Delivery delivery_;

  std::atomic<bool> cancelled_{false};
  // Set on the main thread before the request goes to the queue, which hands
  // it over to the worker that reads it.
  bool activityShownOnSend_ = false;

  std::atomic<bool> finished_{false};
  mutable std::mutex mutex_;
  // Held apart so that this header needs only the JSON declarations.
  std::unique_ptr<nlohmann::json> response_;
  QVMappedResponse mappedResponse_;
  std::optional<QVAPIError> error_;
};
