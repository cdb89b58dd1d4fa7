#pragma once

#include "network/QVBaseAPI.h"
#include "network/QVRequestGroup.h"
#include "platform/Dispatch.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tunora::test {

// What a request reported, in the order it reported it.
struct RequestOutcome {
  std::vector<std::string> events;  // "local", "completion", "error"
  std::optional<QVMappedResponse> local;
  std::optional<QVMappedResponse> completion;
  std::optional<QVAPIError> error;
  bool allOnWorkerThreads = true;  // no handler ran on the main thread
};

// Sets recording handlers on `api` (keeping localFetchEnabled as set), runs
// it on the shared queue and waits until it has finished. For tests that
// link core.
inline RequestOutcome runRequest(const std::shared_ptr<QVBaseAPI>& api) {
  auto outcome = std::make_shared<RequestOutcome>();
  auto mutex = std::make_shared<std::mutex>();
  const auto note = [outcome, mutex](const char* event) {
    std::lock_guard lock(*mutex);
    outcome->events.emplace_back(event);
    if (platform::isMainThread()) outcome->allOnWorkerThreads = false;
  };
  api->setLocalCompletionHandler([outcome, mutex, note](const QVMappedResponse& value) {
    note("local");
    std::lock_guard lock(*mutex);
    outcome->local = value;
  });
  api->setCompletionHandler([outcome, mutex, note](const QVMappedResponse& value) {
    note("completion");
    std::lock_guard lock(*mutex);
    outcome->completion = value;
  });
  api->setErrorHandler([outcome, mutex, note](const QVAPIError& error) {
    note("error");
    std::lock_guard lock(*mutex);
    outcome->error = error;
  });
  QVRequestGroup requests;
  requests.send(api);
  api->waitUntilFinished();
  std::lock_guard lock(*mutex);
  return *outcome;
}

}  // namespace tunora::test
