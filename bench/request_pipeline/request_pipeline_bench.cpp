// Small GET requests mapped to models through QVAPIQueue, against a bare
// libcurl loop sending the same signed requests to the same loopback server.
// The server is bare too (a fixed answer, no signature checks, no request
// log), so that the figures show the client's cost.
// Each benchmark iteration is one request, so the reported time is the time
// per request; the ratio of the two is printed at the end, with the ratio of
// the CPU time they take (see CostCounter).

#include "LoopbackHttpServer.h"
#include "main/isolated_environment.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "network/QVAPISettings.h"
#include "network/QVBaseAPI.h"
#include "network/QVRequestGroup.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/HttpTransferLoop.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::atomic<std::uint64_t> allocationCount{0};
}  // namespace

// Every heap allocation of the process is counted: operator new, Qt's
// containers, libcurl and the server all come down to these (glibc lets the
// program replace them).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(memory, size);
}
void free(void* memory) noexcept { __libc_free(memory); }
}

namespace {

// The process's CPU time (every thread: client, server and transfer loop)
// and its voluntary context switches so far.
struct ProcessUsage {
  double cpuMicroseconds = 0;
  double contextSwitches = 0;

  static ProcessUsage now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& time) { return time.tv_sec * 1e6 + time.tv_usec; };
    return {micros(usage.ru_utime) + micros(usage.ru_stime), static_cast<double>(usage.ru_nvcsw)};
  }
};

// Reports what the process spent while it lived, per request, when each
// iteration of `state` sends `requestsPerIteration`: heap allocations, CPU
// time on all threads (which a busy machine disturbs less than wall time)
// and voluntary context switches.
class CostCounter {
 public:
  explicit CostCounter(benchmark::State& state, int requestsPerIteration = 1)
      : state_(state),
        requestsPerIteration_(requestsPerIteration),
        allocations_(allocationCount.load()),
        usage_(ProcessUsage::now()) {}
  ~CostCounter() {
    const ProcessUsage usage = ProcessUsage::now();
    const auto perRequest = [this](double total) {
      return benchmark::Counter(total / requestsPerIteration_, benchmark::Counter::kAvgIterations);
    };
    state_.counters["allocs"] = perRequest(static_cast<double>(allocationCount.load() - allocations_));
    state_.counters["cpu_us"] = perRequest(usage.cpuMicroseconds - usage_.cpuMicroseconds);
    state_.counters["switches"] = perRequest(usage.contextSwitches - usage_.contextSwitches);
  }

 private:
  benchmark::State& state_;
  int requestsPerIteration_;
  std::uint64_t allocations_;
  ProcessUsage usage_;
};

constexpr int kRequests = 1000;
// Requests in flight at once in the concurrent run, as a screen with a few
// lists and many pictures might have.
constexpr int kInFlight = 100;
// One connection per request in flight, and some to spare.
constexpr std::size_t kServerThreads = 2 * kInFlight;
constexpr int kRepetitions = 5;

class UserAPI : public QVBaseAPI {
 public:
  QString apiPath() const override { return QStringLiteral("user/u1"); }
  QVMappedClass mappedClass() const override { return QVMappedClass::of<QVUserModel>(); }
};

enum class RunOn { Queue, CallingThread };

// One request per iteration, each sent when the last has finished. A run
// skipped before this does not send any.
void sendOneAtATime(benchmark::State& state, RunOn runOn) {
  const CostCounter cost(state);
  QVRequestGroup requests;
  for (auto _ : state) {
    auto api = std::make_shared<UserAPI>();
    std::shared_ptr<QVUserModel> user;
    api->setCompletionHandler(
        [&user](const QVMappedResponse& result) { user = result.object<QVUserModel>(); });
    if (runOn == RunOn::Queue) {
      requests.send(api);
      api->waitUntilFinished();
    } else {
      api->start();
    }
    if (!user) state.SkipWithError("no user mapped");
    benchmark::DoNotOptimize(user);
  }
  // The main-queue work the requests posted (indicator, main callbacks).
  QCoreApplication::processEvents();
}

void BM_Pipeline(benchmark::State& state) { sendOneAtATime(state, RunOn::Queue); }
BENCHMARK(BM_Pipeline)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One at a time as a signed-in user: every request reads the stored user and
// its token to sign itself. Argument 0 keeps the token in memory, 1 in the
// system's credential store (the Secret Service, as the app does).
void BM_PipelineSignedIn(benchmark::State& state) {
  const bool inKeychain = state.range(0) == 1;
  const auto inMemory = platform::CredentialStore::shared();
  if (inKeychain)
    platform::CredentialStore::setShared(std::make_shared<platform::KeychainCredentialStore>("TunoraBench"));
  auto signedIn = std::make_shared<QVUserModel>();
  signedIn->_id = QStringLiteral("u1");
  signedIn->token = QStringLiteral("bench-token");
  QVUserModel::saveCurrentUser(signedIn);
  const auto stored = QVUserModel::currentUser();
  if (!stored || stored->token != signedIn->token)
    state.SkipWithError("the credential store keeps no token here");
  sendOneAtATime(state, RunOn::Queue);
  QVUserModel::removeCurrentUser();
  platform::CredentialStore::setShared(inMemory);
}
BENCHMARK(BM_PipelineSignedIn)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The way screens use the queue: many requests in flight at once. One
// iteration is kRequests requests, sent in batches of kInFlight added
// together; "per_request" is the wall time per request. `sendBatch` sends
// one batch and answers how many came back whole; a batch before the
// measured ones opens the connections, which the run closes at its end.
void sendConcurrently(benchmark::State& state, const std::function<int()>& sendBatch) {
  sendBatch();
  const CostCounter cost(state, kRequests);
  for (auto _ : state) {
    int answered = 0;
    for (int sent = 0; sent < kRequests; sent += kInFlight) answered += sendBatch();
    if (answered != kRequests) state.SkipWithError("not every request answered");
    QCoreApplication::processEvents();
  }
  state.counters["per_request"] = benchmark::Counter(
      kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PipelineConcurrent(benchmark::State& state) {
  QVRequestGroup requests;
  sendConcurrently(state, [&requests] {
    std::atomic<int> mapped{0};
    for (int i = 0; i < kInFlight; ++i) {
      auto api = std::make_shared<UserAPI>();
      api->setCompletionHandler([&mapped](const QVMappedResponse& result) {
        if (result.object<QVUserModel>()) ++mapped;
      });
      requests.send(api);
    }
    QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
    return mapped.load();
  });
  // Idle kept-alive connections keep server threads polling: none are left
  // to disturb the other runs.
  platform::HttpClient::shared().closeIdleConnections();
}
BENCHMARK(BM_PipelineConcurrent)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Where the pipeline's time goes: the same run without the queue's thread
// hand-over, the hand-over alone, and the building and signing of the
// request alone.
void BM_PipelineOnCallingThread(benchmark::State& state) { sendOneAtATime(state, RunOn::CallingThread); }
BENCHMARK(BM_PipelineOnCallingThread)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The queue's hand-overs alone, with no transfer: work handed to another
// thread that wakes the waiting caller, as a request's end does. `handOver`
// runs its argument on the other thread.
void handOverAndWait(benchmark::State& state, const std::function<void(std::function<void()>)>& handOver) {
  std::mutex mutex;
  std::condition_variable doneChanged;
  const CostCounter cost(state);
  for (auto _ : state) {
    bool done = false;
    handOver([&] {
      {
        const std::lock_guard lock(mutex);
        done = true;
      }
      doneChanged.notify_all();
    });
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
  }
}

// To a transfer loop's thread, as a transfer sent while another is under way.
void BM_LoopHandOver(benchmark::State& state) {
  platform::HttpTransferLoop loop(1);
  handOverAndWait(state, [&loop](std::function<void()> work) { loop.post(std::move(work)); });
}
BENCHMARK(BM_LoopHandOver)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// To a worker of a pool, as every request sent to the queue.
void BM_WorkerHandOver(benchmark::State& state) {
  platform::WorkerPool workers(1);
  handOverAndWait(state, [&workers](std::function<void()> work) { workers.start(std::move(work)); });
}
BENCHMARK(BM_WorkerHandOver)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BuildSignedRequest(benchmark::State& state) {
  const CostCounter cost(state);
  const UserAPI api;
  for (auto _ : state) benchmark::DoNotOptimize(api.buildRequest());
}
BENCHMARK(BM_BuildSignedRequest)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BareCurl(benchmark::State& state) {
  // The same URL and headers the pipeline sends, made once.
  const auto request = UserAPI().buildRequest();
  const QByteArray url = request->url.toUtf8();
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request->headers) {
    headers = curl_slist_append(headers, (name + ": " + value).toUtf8().constData());
  }
  CURL* handle = curl_easy_init();
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, url.constData());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(
      handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  const CostCounter cost(state);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(handle) != CURLE_OK || body.empty()) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(body);
  }
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
}
BENCHMARK(BM_BareCurl)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The concurrent run's anchor: one thread driving kInFlight transfers of the
// same request at a time through a bare curl multi handle, with the queue's
// cap on connections, keeping the bodies.
class BareCurlMulti {
 public:
  explicit BareCurlMulti(long maxConnections) : multi_(curl_multi_init()) {
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, maxConnections);
    const auto request = UserAPI().buildRequest();
    url_ = request->url.toUtf8();
    for (const auto& [name, value] : request->headers)
      headers_ = curl_slist_append(headers_, (name + ": " + value).toUtf8().constData());
    for (Transfer& transfer : transfers_) {
      transfer.handle = curl_easy_init();
      curl_easy_setopt(transfer.handle, CURLOPT_URL, url_.constData());
      curl_easy_setopt(transfer.handle, CURLOPT_HTTPHEADER, headers_);
      curl_easy_setopt(transfer.handle, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(
          transfer.handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) {
            static_cast<std::string*>(target)->append(data, size * count);
            return size * count;
          });
      curl_easy_setopt(transfer.handle, CURLOPT_WRITEDATA, &transfer.body);
    }
  }
  ~BareCurlMulti() {
    for (Transfer& transfer : transfers_) curl_easy_cleanup(transfer.handle);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
  }
  BareCurlMulti(const BareCurlMulti&) = delete;
  BareCurlMulti& operator=(const BareCurlMulti&) = delete;

  // Sends every transfer at once and answers how many came back whole.
  int sendBatch() {
    for (Transfer& transfer : transfers_) {
      transfer.body.clear();
      curl_multi_add_handle(multi_, transfer.handle);
    }
    int answered = 0;
    int running = kInFlight;
    while (running > 0) {
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        if (message->data.result == CURLE_OK) ++answered;
        curl_multi_remove_handle(multi_, message->easy_handle);
      }
      if (running > 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (const Transfer& transfer : transfers_) {
      if (transfer.body.empty()) --answered;
    }
    return answered;
  }

 private:
  struct Transfer {
    CURL* handle = nullptr;
    std::string body;
  };
  CURLM* multi_;
  QByteArray url_;
  curl_slist* headers_ = nullptr;
  std::array<Transfer, kInFlight> transfers_;
};

void BM_BareCurlMulti(benchmark::State& state) {
  // As many connections as the queue allows itself.
  BareCurlMulti transfers(64);
  sendConcurrently(state, [&transfers] { return transfers.sendBatch(); });
}
BENCHMARK(BM_BareCurlMulti)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Prints the results as usual and then each pipeline run's time and CPU time
// per request relative to the bare loop's (medians over the repetitions,
// which shrug off a busy machine better than means).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string& name = run.run_name.function_name;
      const bool batched = name == "BM_PipelineConcurrent" || name == "BM_BareCurlMulti";
      const double requests = batched ? kRequests : 1;
      PerRequest& figures = medians_[name];
      figures.wallMicroseconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6 / requests;
      const auto cpu = run.counters.find("cpu_us");
      if (cpu != run.counters.end()) figures.cpuMicroseconds = cpu->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    compare("BM_BareCurl", {"BM_Pipeline", "BM_PipelineOnCallingThread"});
    compare("BM_BareCurlMulti", {"BM_PipelineConcurrent"});
  }

 private:
  struct PerRequest {
    double wallMicroseconds = 0;
    double cpuMicroseconds = 0;
  };

  void compare(const std::string& anchorName, std::initializer_list<const char*> names) const {
    const auto anchor = medians_.find(anchorName);
    if (anchor == medians_.end()) return;
    std::cout << "\nper request (us), against " << anchorName << " at " << anchor->second.wallMicroseconds
              << " wall, " << anchor->second.cpuMicroseconds << " cpu:\n";
    for (const char* name : names) {
      const auto run = medians_.find(name);
      if (run == medians_.end()) continue;
      std::cout << "  " << name << ": wall " << run->second.wallMicroseconds << " (x"
                << run->second.wallMicroseconds / anchor->second.wallMicroseconds << "), cpu "
                << run->second.cpuMicroseconds << " (x"
                << run->second.cpuMicroseconds / anchor->second.cpuMicroseconds << ")\n";
    }
  }
  std::map<std::string, PerRequest> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  QCoreApplication app(argc, argv);
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());

  tunora::test::LoopbackHttpServer server;
  server.serveKeptAliveClients(kServerThreads);
  server.routes().Get("/api/user/u1", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"code":0,"result":{"_id":"u1","nickname":"N","songCount":3}})",
                         "application/json");
  });
  server.start();
  QVAPISettings::replaceCurrent(QVAPISettings{server.baseUrl() + "/api/", QStringLiteral("benchkey"),
                                              QStringLiteral("5F0E3A9C1B7D2E4F6A8C0B1D3E5F7A9C"),
                                              QStringLiteral("1.0.0")});

  // Repetitions of the benchmarks take turns, so that a change in the
  // machine's load falls on all of them alike.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  server.stop();
  platform::joinWorkerThreads();
  return 0;
}
