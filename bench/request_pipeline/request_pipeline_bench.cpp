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
#include "platform/WorkerPool.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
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
// together; "per_request" is the wall time per request.
void BM_PipelineConcurrent(benchmark::State& state) {
  const CostCounter cost(state, kRequests);
  QVRequestGroup requests;
  for (auto _ : state) {
    std::atomic<int> mapped{0};
    for (int sent = 0; sent < kRequests; sent += kInFlight) {
      for (int i = 0; i < kInFlight; ++i) {
        auto api = std::make_shared<UserAPI>();
        api->setCompletionHandler([&mapped](const QVMappedResponse& result) {
          if (result.object<QVUserModel>()) ++mapped;
        });
        requests.send(api);
      }
      QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
    }
    if (mapped != kRequests) state.SkipWithError("not every user mapped");
    QCoreApplication::processEvents();
  }
  state.counters["per_request"] = benchmark::Counter(
      kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

// The queue's hand-over alone: work posted to a transfer loop's thread that
// wakes the waiting caller, as a request's end does, with no transfer.
void BM_LoopHandOver(benchmark::State& state) {
  platform::HttpTransferLoop loop(1);
  std::mutex mutex;
  std::condition_variable doneChanged;
  const CostCounter cost(state);
  for (auto _ : state) {
    bool done = false;
    loop.post([&] {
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
BENCHMARK(BM_LoopHandOver)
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
      const double requests = name == "BM_PipelineConcurrent" ? kRequests : 1;
      PerRequest& figures = medians_[name];
      figures.wallMicroseconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6 / requests;
      const auto cpu = run.counters.find("cpu_us");
      if (cpu != run.counters.end()) figures.cpuMicroseconds = cpu->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto bare = medians_.find("BM_BareCurl");
    if (bare == medians_.end()) return;
    std::cout << "\nper request (us), against bare libcurl at " << bare->second.wallMicroseconds << " wall, "
              << bare->second.cpuMicroseconds << " cpu:\n";
    for (const char* name : {"BM_Pipeline", "BM_PipelineOnCallingThread", "BM_PipelineConcurrent"}) {
      const auto run = medians_.find(name);
      if (run == medians_.end()) continue;
      std::cout << "  " << name << ": wall " << run->second.wallMicroseconds << " (x"
                << run->second.wallMicroseconds / bare->second.wallMicroseconds << "), cpu "
                << run->second.cpuMicroseconds << " (x"
                << run->second.cpuMicroseconds / bare->second.cpuMicroseconds << ")\n";
    }
  }

 private:
  struct PerRequest {
    double wallMicroseconds = 0;
    double cpuMicroseconds = 0;
  };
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
  platform::joinWorkerThreads();
  return 0;
}
