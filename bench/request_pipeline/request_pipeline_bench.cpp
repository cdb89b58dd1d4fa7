// Small GET requests mapped to models through QVAPIQueue, against a bare
// libcurl loop sending the same signed requests to the same loopback server.
// The server is bare too (a fixed answer, no signature checks, no request
// log), so that the figures show the client's cost.
// Each benchmark iteration is one request, so the reported time is the time
// per request; the ratio of the two is printed at the end.

#include "LoopbackHttpServer.h"
#include "main/isolated_environment.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "network/QVAPISettings.h"
#include "network/QVBaseAPI.h"
#include "platform/CredentialStore.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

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

void BM_Pipeline(benchmark::State& state) {
  for (auto _ : state) {
    auto api = std::make_shared<UserAPI>();
    std::shared_ptr<QVUserModel> user;
    api->setCompletionHandler(
        [&user](const QVMappedResponse& result) { user = result.object<QVUserModel>(); });
    api->addToQueue();
    api->waitUntilFinished();
    if (!user) state.SkipWithError("no user mapped");
    benchmark::DoNotOptimize(user);
  }
  // The main-queue work the requests posted (indicator, main callbacks).
  QCoreApplication::processEvents();
}
BENCHMARK(BM_Pipeline)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The way screens use the queue: many requests in flight at once. One
// iteration is kRequests requests, sent in batches of kInFlight added
// together; "per_request" is the wall time per request.
void BM_PipelineConcurrent(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<int> mapped{0};
    for (int sent = 0; sent < kRequests; sent += kInFlight) {
      for (int i = 0; i < kInFlight; ++i) {
        auto api = std::make_shared<UserAPI>();
        api->setCompletionHandler([&mapped](const QVMappedResponse& result) {
          if (result.object<QVUserModel>()) ++mapped;
        });
        api->addToQueue();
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
// hand-over, and the building and signing of the request alone.
void BM_PipelineOnCallingThread(benchmark::State& state) {
  for (auto _ : state) {
    auto api = std::make_shared<UserAPI>();
    std::shared_ptr<QVUserModel> user;
    api->setCompletionHandler(
        [&user](const QVMappedResponse& result) { user = result.object<QVUserModel>(); });
    api->start();
    if (!user) state.SkipWithError("no user mapped");
    benchmark::DoNotOptimize(user);
  }
  QCoreApplication::processEvents();
}
BENCHMARK(BM_PipelineOnCallingThread)
    ->Iterations(kRequests)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BuildSignedRequest(benchmark::State& state) {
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

// Prints the results as usual and then the pipeline's time per request
// relative to the bare loop's (medians over the repetitions, which shrug off
// a busy machine better than means).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") means_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto pipeline = means_.find("BM_Pipeline");
    const auto bare = means_.find("BM_BareCurl");
    if (pipeline == means_.end() || bare == means_.end()) return;
    std::cout << "\nper request: pipeline " << pipeline->second << " us, bare libcurl " << bare->second
              << " us, ratio " << pipeline->second / bare->second << "\n";
  }

 private:
  std::map<std::string, double> means_;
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
