// Sings and mixes a whole song as the cover screen asks for it, and
// reports how long it takes until something can be played: with the plain
// PCM preview that is the preview, without it the M4A. The M4A's time is
// reported in both runs (it is what gets published).

#include "synthesis/QVLirraHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The three-minute fixtures of the build, or those in $TUNORA_BENCH_FIXTURES
// (tunora-fixtures DIR --backing-seconds 240 --song-seconds 240 makes a
// four-minute song).
QString fixture(const char* name) {
  return qEnvironmentVariable("TUNORA_BENCH_FIXTURES", QStringLiteral(TUNORA_BENCH_FIXTURES)) + "/" + name;
}

// The whole song, as the cover screen's request names it.
std::optional<QVLirraHelper::Request> wholeSongRequest() {
  QFile lyricsFile(fixture("song-lyrics.txt"));
  if (!lyricsFile.open(QIODevice::ReadOnly)) return std::nullopt;
  QVLirraHelper::Request request;
  request.lyrics = QString::fromUtf8(lyricsFile.readAll()).trimmed();
  request.isWhole = true;
  request.bgmPath = fixture("backing.mp3");
  request.infPath = fixture("inf.n");
  request.voicePath = fixture("voice.n");
  request.songPath = fixture("song.txt");
  return request;
}

struct Times {
  double preview = -1;  // seconds to the preview, when asked for
  double m4a = -1;      // seconds to the finished M4A
};

// One request; negative times when it failed.
Times mixOnce(QVLirraHelper::Request request, const QString& folder, bool withPreview) {
  QVLirraHelper::shared().setDataFolder(folder);
  const auto start = Clock::now();
  const auto since = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  Times times;
  if (withPreview) {
    request.previewPath = folder + QStringLiteral("/preview.wav");
    request.previewBlock = [&](const QString&) { times.preview = since(); };
  }
  std::promise<bool> done;
  const bool accepted = QVLirraHelper::shared().mixSongWithBGMPath(
      request, [&](const QString&) { done.set_value(true); },
      [&](const LirraError& error) {
        std::fprintf(stderr, "the mix failed: %s\n", qPrintable(error.description));
        done.set_value(false);
      });
  if (accepted && done.get_future().get()) times.m4a = since();
  return times;
}

void WholeSongFirstPlayable(benchmark::State& state) {
  const bool withPreview = state.range(0) == 1;
  const auto request = wholeSongRequest();
  QTemporaryDir folder;
  if (!request || !folder.isValid()) {
    state.SkipWithError("no fixtures");
    return;
  }
  double toPlayable = 0, toM4a = 0;
  for (auto _ : state) {
    const Times times = mixOnce(*request, folder.path(), withPreview);
    const double playable = withPreview ? times.preview : times.m4a;
    if (playable < 0 || times.m4a < 0) {
      state.SkipWithError("no preview or no M4A");
      return;
    }
    state.SetIterationTime(playable);
    toPlayable += playable;
    toM4a += times.m4a;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["playable_s"] = toPlayable / runs;
  state.counters["m4a_s"] = toM4a / runs;
}

// 0: the M4A is the first playable file (as before); 1: the preview is.
BENCHMARK(WholeSongFirstPlayable)
    ->ArgName("preview")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The whole song as the first mix of a fresh process, before anything the mix needs is loaded. It
// means that only when run alone (--benchmark_filter=WholeSongFirstPlayableFirstInProcess).
BENCHMARK(WholeSongFirstPlayable)
    ->Name("WholeSongFirstPlayableFirstInProcess")
    ->ArgName("preview")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
