#pragma once

#include "platform/HttpTypes.h"

#include <functional>
#include <memory>

namespace platform {

// Many transfers at once on one thread of its own, driven together by
// libcurl's multi interface over connections kept for reuse. Work posted to
// the loop and every transfer's completion run on that thread, one at a
// time, so they should be short; a completion may send the next transfer.
// The same rules as HttpClient::perform apply (http and https only,
// bounded answers, time-outs as options).
//
//   loop.post([&loop, request] {          // on the loop's thread
//     loop.send(request, {}, [](platform::HttpResponse response) { ... });
//   });
//
// Every loop stops in joinWorkerThreads(): what is under way finishes, and
// work handed over later runs on the caller's thread (a transfer through
// HttpClient::shared().perform).
class HttpTransferLoop {
 public:
  using Completion = std::function<void(HttpResponse)>;

  // More transfers than `maxConnections` wait for a free connection.
  explicit HttpTransferLoop(long maxConnections);
  // Stops.
  ~HttpTransferLoop();
  HttpTransferLoop(const HttpTransferLoop&) = delete;
  HttpTransferLoop& operator=(const HttpTransferLoop&) = delete;

  // Runs `work` on the loop's thread, after what was posted before.
  void post(std::function<void()> work);
  // Starts the transfer (at once when called on the loop's thread);
  // `completion` gets the answer on the loop's thread.
  void send(HttpRequest request, HttpOptions options, Completion completion);
  // As send(), except that while no other transfer of this loop is under
  // way the transfer runs on the calling thread, which also gets the
  // completion: a lone transfer then costs no trip to the loop's thread and
  // back. Transfers sent meanwhile go to the loop as usual.
  void sendOrPerform(HttpRequest request, HttpOptions options, Completion completion);
  // As HttpClient::closeIdleConnections, for this loop's connections; done
  // on the loop's thread once no transfer runs.
  void closeIdleConnections();
  // Lets what is under way finish, then ends the thread. Safe to call again.
  void stop();
  bool isStopping() const;
  bool isLoopThread() const;

  // Stops every loop of the process (see joinWorkerThreads).
  static void stopAll();
  static void closeIdleConnectionsOfAll();

 private:
  class Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace platform
