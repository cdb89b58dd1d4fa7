// A 50 MB file from a loopback file host: the download helper against the
// curl command writing the same file (`curl -s -o`), and the bytes a resumed
// download asks for again. The ratio of the two times and the re-sent bytes
// are printed at the end.

#include "LoopbackFileServer.h"
#include "main/isolated_environment.h"
#include "making/QVDownloadHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

namespace {

constexpr qsizetype kSize = 50 * 1024 * 1024;

tunora::test::LoopbackFileServer& host() {
  static tunora::test::LoopbackFileServer server;
  return server;
}

const QString& fileUrl() {
  static const QString url = host().serve("/big.bin", QByteArray(kSize, '\x5a'), "application/octet-stream");
  return url;
}

// Downloads `url` into `folder` with a new helper and waits for the end.
std::optional<platform::Error> downloadOnce(const QString& url, const QString& folder) {
  QVDownloadHelper helper;
  std::atomic<bool> done{false};
  std::optional<platform::Error> outcome;
  helper.downloadWithUrl(url, folder, "file", "big.bin", [&](const QString&, const auto& error) {
    outcome = error;
    done = true;
  });
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return outcome;
}

void BM_DownloadHelper(benchmark::State& state) {
  const QString url = fileUrl();
  for (auto _ : state) {
    QTemporaryDir folder;
    if (downloadOnce(url, folder.path())) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_DownloadHelper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlCommand(benchmark::State& state) {
  const QString url = fileUrl();
  for (auto _ : state) {
    QTemporaryDir folder;
    if (QProcess::execute("curl", {"-s", "-o", folder.path() + "/big.bin", url}) != 0) {
      state.SkipWithError("curl failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// An interrupted download resumed: the counter is the bytes sent again of
// those already present (0 when the resume asks only for the rest).
void BM_Resume(benchmark::State& state) {
  static const QString url = host().serve("/resume.bin", QByteArray(kSize, '\x33'),
                                          "application/octet-stream", {.dropAfter = kSize / 2});
  qint64 resent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir folder;
    host().setServing("/resume.bin", {.dropAfter = kSize / 2});
    downloadOnce(url, folder.path());
    const qint64 kept = QFile(folder.path() + "/file/big.bin.part").size();
    host().setServing("/resume.bin", {});
    const qint64 before = host().bytesSent();
    state.ResumeTiming();
    if (downloadOnce(url, folder.path())) state.SkipWithError("resume failed");
    resent += (host().bytesSent() - before) - (kSize - kept);
  }
  state.counters["bytes_sent_again"] = static_cast<double>(resent);
}
BENCHMARK(BM_Resume)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto helper = times_.find("BM_DownloadHelper/iterations:5/real_time");
    const auto curl = times_.find("BM_CurlCommand/iterations:5/real_time");
    if (helper != times_.end() && curl != times_.end()) {
      std::cout << "download helper / curl -o: " << helper->second / curl->second << "\n";
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
