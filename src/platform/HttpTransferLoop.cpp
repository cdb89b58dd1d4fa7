#include "platform/HttpTransferLoop.h"

#include "platform/CurlHandlePool.h"
#include "platform/CurlHandles.h"
#include "platform/HttpClient.h"
#include "platform/HttpExchange.h"
#include "platform/HttpTransfer.h"
#include "platform/SignalStack.h"
#include "platform/SocketWatch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

using http::EasyHandle;
using http::Exchange;
using http::failedResponse;
using http::HandlePool;
using http::initialiseCurl;
using http::SocketWatch;

// The thread that drives a multi handle through curl's socket interface:
// a turn acts only on the sockets that are ready and on the timer curl
// asked for. Everything that touches the multi handle or the exchanges
// runs there; other threads only queue work and wake it.
class HttpTransferLoop::Loop {
 public:
  explicit Loop(long maxConnections) : maxConnections_(maxConnections), multi_(newMulti()) {
    thread_ = std::thread([this] {
      useAlternateSignalStack();
      run();
    });
  }

  ~Loop() { stop(); }

  // Takes `work` unless the loop has stopped taking work.
  bool tryPost(std::function<void()>& work) {
    return tellLoop([&] {
      if (stopping_) return false;
      work_.push_back(std::move(work));
      return true;
    });
  }

  bool isLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Counts the transfers sent and not yet completed, wherever they run.
  void countSent() { underWay_.fetch_add(1, std::memory_order_relaxed); }
  void countCompleted() { underWay_.fetch_sub(1, std::memory_order_release); }
  // Counts one transfer in when none is under way.
  bool countSentIfIdle() {
    int none = 0;
    return underWay_.compare_exchange_strong(none, 1, std::memory_order_acquire);
  }

  // On the loop's thread only.
  void start(HttpRequest request, HttpOptions options, Completion completion) {
    EasyHandle handle = handles_.take();
    if (!handle) {
      countCompleted();
      completion(failedResponse(Error::Kind::Transport, QStringLiteral("cannot start a transfer")));
      return;
    }
    auto running = std::make_unique<Running>(std::move(handle), std::move(request), std::move(options),
                                             std::move(completion));
    if (auto refused = running->exchange.configure()) {
      HttpResponse response;
      response.error = std::move(refused);
      end(std::move(running), std::move(response));
      return;
    }
    CURL* curl = running->handle.get();
    if (curl_multi_add_handle(multi_.get(), curl) != CURLM_OK) {
      end(std::move(running),
          failedResponse(Error::Kind::Transport, QStringLiteral("cannot start a transfer")));
      return;
    }
    running_.emplace(curl, std::move(running));
  }

  void closeIdleConnections() {
    tellLoop([this] {
      closeIdlePending_ = true;
      return true;
    });
  }

  bool isStopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Lets what runs finish, then ends the thread.
  void stop() {
    tellLoop([this] {
      stopping_ = true;
      return true;
    });
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
  using Clock = std::chrono::steady_clock;

  struct Running {
    Running(EasyHandle easy, HttpRequest request, HttpOptions options, Completion done)
        : handle(std::move(easy)),
          exchange(handle.get(), std::move(request), std::move(options)),
          completion(std::move(done)) {}
    EasyHandle handle;
    Exchange exchange;
    Completion completion;
  };

  MultiHandle newMulti() {
    initialiseCurl();
    MultiHandle multi(curl_multi_init());
    // Transfers past this many wait in curl for a free connection.
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections_);
    curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, maxConnections_);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
    return multi;
  }

  // curl's socket callback: what to watch a socket for, or to stop.
  static int onSocket(CURL*, curl_socket_t socket, int what, void* loop, void*) noexcept {
    static_cast<Loop*>(loop)->sockets_.follow(socket, what);
    return 0;
  }

  // Set on each of the loop's handles as it is made, so every connection of
  // the loop's multi handle tells of its socket when it is made and closes
  // it through onCloseSocket.
  static int onSocketMade(void* loop, curl_socket_t socket, curlsocktype purpose) noexcept {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<Loop*>(loop)->sockets_.connectionOpened(socket);
    return CURL_SOCKOPT_OK;
  }
  static int onCloseSocket(void* loop, curl_socket_t socket) noexcept {
    static_cast<Loop*>(loop)->sockets_.forget(socket);
    return ::close(socket);
  }

  // curl's timer callback: when to act on time-outs next, or never (-1).
  static int onTimer(CURLM*, long timeoutMs, void* loop) noexcept {
    auto* self = static_cast<Loop*>(loop);
    self->timerSet_ = timeoutMs >= 0;
    if (self->timerSet_) self->deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
  }

  void run() {
    for (;;) {
      bool closeIdle = false;
      {
        std::lock_guard lock(mutex_);
        taken_.swap(work_);
        std::swap(closeIdle, closeIdlePending_);
      }
      // Before the work that was posted after it.
      if (closeIdle) closeIdleWhenQuiet();
      for (auto& task : taken_) {
        task();
        task = nullptr;  // what the task holds goes on this thread
      }
      // Kept with its room for the next batch.
      taken_.clear();
      actOnTimer();
      askStalledTransfers();
      endFinished();
      if (running_.empty() && closeIdleWaiting_) closeIdleWhenQuiet();
      if (!waitForSockets()) return;
    }
  }

  void actOnTimer() {
    if (!timerSet_ || Clock::now() < deadline_) return;
    timerSet_ = false;
    int stillRunning = 0;
    curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &stillRunning);
  }

  // curl asks after a transfer (its progress callback, which tells of a
  // cancellation) on its socket's events and its own timers; one stalled
  // without an idle bound has neither, so each transfer's socket is acted
  // on now and then as if it were ready.
  void askStalledTransfers() {
    const Clock::time_point now = Clock::now();
    if (running_.empty() || now < nextAsking_) return;
    nextAsking_ = now + kAskEvery;
    sockets_.listWatched(asked_);
    for (const curl_socket_t socket : asked_) {
      int stillRunning = 0;
      curl_multi_socket_action(multi_.get(), socket, 0, &stillRunning);
    }
  }

  // Sleeps until a socket is ready, curl's timer is due or work is posted,
  // and acts on the ready sockets. False once the loop is to end.
  bool waitForSockets() {
    const bool timed = timerSet_ || !running_.empty();
    Clock::time_point until = Clock::time_point::max();
    if (timerSet_) until = deadline_;
    if (!running_.empty()) until = std::min(until, nextAsking_);
    int timeoutMs = -1;
    if (timed) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
    }
    {
      std::lock_guard lock(mutex_);
      if (!work_.empty() || closeIdlePending_) {
        timeoutMs = 0;
      } else if (stopping_ && running_.empty()) {
        return false;
      } else if (timeoutMs != 0) {
        sleeping_.store(true, std::memory_order_relaxed);
      }
    }
    sockets_.wait(timeoutMs, [this](curl_socket_t socket, int bits) {
      int stillRunning = 0;
      curl_multi_socket_action(multi_.get(), socket, bits, &stillRunning);
    });
    sleeping_.store(false, std::memory_order_relaxed);
    return true;
  }

  void endFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto it = running_.find(message->easy_handle);
      if (it == running_.end()) continue;
      std::unique_ptr<Running> finished = std::move(it->second);
      running_.erase(it);
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_.get(), finished->handle.get());
      HttpResponse response = finished->exchange.finish(code);
      end(std::move(finished), std::move(response));
    }
  }

  // Gives the handle back before the completion runs, so that a transfer
  // the completion starts can take it.
  void end(std::unique_ptr<Running> running, HttpResponse response) {
    Completion completion = std::move(running->completion);
    EasyHandle handle = std::move(running->handle);
    running.reset();
    handles_.giveBack(std::move(handle));
    countCompleted();
    completion(std::move(response));
  }

  // The multi handle keeps the connections; a new one starts with none.
  // Transfers under way keep theirs, so this waits until none runs.
  void closeIdleWhenQuiet() {
    if (!running_.empty()) {
      closeIdleWaiting_ = true;
      return;
    }
    closeIdleWaiting_ = false;
    MultiHandle old = std::exchange(multi_, newMulti());
    // The old handle's connections leave the set as they close (through
    // onCloseSocket); nothing else of it is to reach this loop.
    curl_multi_setopt(old.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(old.get(), CURLMOPT_TIMERFUNCTION, nullptr);
    timerSet_ = false;
  }

  // Runs `tell` under the lock; when it says it told the loop something, a
  // loop that sleeps is woken. Only a loop that sleeps: one that is awake
  // looks at what it was told before it sleeps.
  template <typename Tell>
  bool tellLoop(const Tell& tell) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (!tell()) return false;
      wake = sleeping_.exchange(false, std::memory_order_relaxed);
    }
    if (wake) sockets_.ring();
    return true;
  }

  static constexpr std::chrono::seconds kAskEvery{1};

  const long maxConnections_;
  std::atomic<int> underWay_{0};
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> work_;
  bool closeIdlePending_ = false;
  bool stopping_ = false;
  // Set under `mutex_` when the loop is about to wait with nothing posted;
  // whoever posts next rings.
  std::atomic<bool> sleeping_{false};

  // Made before the multi handle, which tells it of sockets until it goes.
  SocketWatch sockets_;
  MultiHandle multi_;

  // The loop thread's own.
  std::vector<std::function<void()>> taken_;
  bool timerSet_ = false;
  Clock::time_point deadline_;
  Clock::time_point nextAsking_;
  std::vector<curl_socket_t> asked_;
  // Made with the socket callbacks above.
  HandlePool handles_{[this](CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSocketMade);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
  }};
  std::unordered_map<CURL*, std::unique_ptr<Running>> running_;
  bool closeIdleWaiting_ = false;
  std::thread thread_;
};

namespace {

// Every transfer loop alive, for stopAll(). Never destroyed, so that loops
// made static can still leave it during the process's exit.
struct LoopRegistry {
  std::mutex mutex;
  std::vector<HttpTransferLoop*> loops;
};

LoopRegistry& loopRegistry() {
  static auto* registry = new LoopRegistry;
  return *registry;
}

}  // namespace

HttpTransferLoop::HttpTransferLoop(long maxConnections) : loop_(std::make_unique<Loop>(maxConnections)) {
  std::lock_guard lock(loopRegistry().mutex);
  loopRegistry().loops.push_back(this);
}

HttpTransferLoop::~HttpTransferLoop() {
  {
    std::lock_guard lock(loopRegistry().mutex);
    std::erase(loopRegistry().loops, this);
  }
  loop_->stop();
}

void HttpTransferLoop::post(std::function<void()> work) {
  if (!loop_->tryPost(work)) work();
}

void HttpTransferLoop::send(HttpRequest request, HttpOptions options, Completion completion) {
  loop_->countSent();
  if (isLoopThread()) {
    loop_->start(std::move(request), std::move(options), std::move(completion));
    return;
  }
  auto held = std::make_shared<std::tuple<HttpRequest, HttpOptions, Completion>>(
      std::move(request), std::move(options), std::move(completion));
  std::function<void()> start = [this, held] {
    auto& [queuedRequest, queuedOptions, queuedCompletion] = *held;
    loop_->start(std::move(queuedRequest), std::move(queuedOptions), std::move(queuedCompletion));
  };
  if (!loop_->tryPost(start)) {
    // Stopped: the caller's thread does the work, as a worker pool's would.
    auto& [lateRequest, lateOptions, lateCompletion] = *held;
    HttpResponse response = HttpClient::shared().perform(lateRequest, lateOptions);
    loop_->countCompleted();
    lateCompletion(std::move(response));
  }
}

void HttpTransferLoop::sendOrPerform(HttpRequest request, HttpOptions options, Completion completion) {
  if (isLoopThread() || !loop_->countSentIfIdle())
    return send(std::move(request), std::move(options), std::move(completion));
  HttpResponse response = HttpClient::shared().perform(request, options);
  // Before the completion, which may send the next transfer the same way.
  loop_->countCompleted();
  completion(std::move(response));
}

void HttpTransferLoop::closeIdleConnections() { loop_->closeIdleConnections(); }

void HttpTransferLoop::stop() { loop_->stop(); }

bool HttpTransferLoop::isStopping() const { return loop_->isStopping(); }

bool HttpTransferLoop::isLoopThread() const { return loop_->isLoopThread(); }

void HttpTransferLoop::closeIdleConnectionsOfAll() {
  std::lock_guard lock(loopRegistry().mutex);
  for (HttpTransferLoop* loop : loopRegistry().loops) loop->closeIdleConnections();
}

void HttpTransferLoop::stopAll() {
  for (;;) {
    std::vector<HttpTransferLoop*> running;
    {
      std::lock_guard lock(loopRegistry().mutex);
      for (HttpTransferLoop* loop : loopRegistry().loops) {
        if (!loop->isStopping()) running.push_back(loop);
      }
    }
    if (running.empty()) return;
    for (HttpTransferLoop* loop : running) loop->stop();
  }
}

}  // namespace platform
