// Mixes a three-minute vocal with a three-minute mp3 backing track into AAC,
// once through AudioComposition and once through the ffmpeg command line, and
// reports both times and their ratio (goal: a ratio of 1 or below).

#include "synthesis/AudioComposition.h"
#include "synthesis/QVLirraHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>

namespace {

// Both inputs are cut to this many seconds, and it is reported as audio_s.
constexpr double kSeconds = 180.0;

// The folder is fixed when the benchmark is built.
QString fixture(const char* name) { return QStringLiteral(TUNORA_BENCH_FIXTURES "/") + name; }

// Sings the whole notes file into "temp.wav" in `folder` (equal start and
// end times: no mix). Answers the vocal's path, or an empty text.
QString singVocal(const QString& folder) {
  QFile lyricsFile(fixture("song-lyrics.txt"));
  QFile notesFile(fixture("song.txt"));
  if (!lyricsFile.open(QIODevice::ReadOnly) || !notesFile.open(QIODevice::ReadOnly)) return {};
  // The notes file's first line is skipped; its second line is read as the range length.
  notesFile.readLine();
  QVLirraHelper::Request request;
  request.lyrics = QString::fromUtf8(lyricsFile.readAll()).trimmed();
  request.rangeLength = notesFile.readLine().trimmed().toInt();
  request.bgmPath = fixture("backing.mp3");
  request.infPath = fixture("inf.n");
  request.voicePath = fixture("voice.n");
  request.songPath = fixture("song.txt");
  // Set before the request so the vocal is written in the benchmark's temporary folder.
  QVLirraHelper::shared().setDataFolder(folder);
  std::promise<QString> result;
  QVLirraHelper::shared().mixSongWithBGMPath(
      request, [&](const QString& path) { result.set_value(path); },
      [&](const LirraError& error) {
        std::fprintf(stderr, "synthesis failed: %s\n", qPrintable(error.description));
        result.set_value({});
      });
  // get() blocks until one of the two blocks sets the value; on failure that value is an empty
  // text.
  return result.get_future().get();
}

// Returns −1 when the work reports failure, which callers detect with < 0.
double secondsOf(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool mixWithComposition(const QString& vocal, const QString& out) {
  synthesis::AudioComposition composition;
  // A nonzero return from addTrack is treated as failure; each track starts at 0 and lasts
  // kSeconds.
  if (composition.addTrack(fixture("backing.mp3").toStdString(), 0, kSeconds)) return false;
  if (composition.addTrack(vocal.toStdString(), 0, kSeconds)) return false;
  // exportM4a is treated as successful when it returns zero.
  return !composition.exportM4a(out.toStdString());
}

bool mixWithCommandLine(const QString& vocal, const QString& out) {
  const QString duration = QString::number(kSeconds);
  QProcess ffmpeg;
  // The -t placed before each -i limits that input to 180 s. amix with normalize=0 sums the two
  // inputs without scaling them down, and duration=longest keeps going until both end.
  ffmpeg.start("ffmpeg", {"-v",
                          "error",
                          "-y",
                          "-t",
                          duration,
                          "-i",
                          fixture("backing.mp3"),
                          "-t",
                          duration,
                          "-i",
                          vocal,
                          "-filter_complex",
                          "amix=inputs=2:duration=longest:normalize=0",
                          "-c:a",
                          "aac",
                          "-b:a",
                          "128k",
                          "-ar",
                          "44100",
                          out});
  // Waits with no timeout. If ffmpeg cannot start or crashes, or it exits with a nonzero code, the
  // mix counts as failed.
  return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

void MixAgainstCommandLine(benchmark::State& state) {
  QTemporaryDir folder;
  // Sung once, before the loop, so only mixing is timed.
  const QString vocal = singVocal(folder.path());
  if (vocal.isEmpty()) {
    state.SkipWithError("the vocal could not be sung");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double mix = secondsOf([&] { return mixWithComposition(vocal, folder.filePath("ours.m4a")); });
    const double cli = secondsOf([&] { return mixWithCommandLine(vocal, folder.filePath("cli.m4a")); });
    // A failure of either path stops the whole benchmark.
    if (mix < 0 || cli < 0) {
      state.SkipWithError(mix < 0 ? "the mix failed" : "the ffmpeg command failed");
      return;
    }
    // With UseManualTime, the reported time is the AudioComposition mix only; the command-line
    // time goes only into the counters.
    state.SetIterationTime(mix);
    ours += mix;
    theirs += cli;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["mix_s"] = ours / runs;
  state.counters["ffmpeg_cli_s"] = theirs / runs;
  // Below 1 means AudioComposition was faster; for example, 2.4 s against 3.0 s gives 0.8.
  state.counters["ratio"] = ours / theirs;
  state.counters["audio_s"] = kSeconds;
}

BENCHMARK(MixAgainstCommandLine)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Created before any benchmark runs and kept for the whole run, so the Qt objects inside them
  // have an application.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
