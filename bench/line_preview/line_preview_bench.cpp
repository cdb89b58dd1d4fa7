// The lyric editor's line preview with the espeak-ng test voice: the time from
// the listen press to the sung line handed to the player (goal under 300 ms),
// and the synthesis of the line alone (goal under 10 ms for the first line, 5 ms after).
// Run on one core:
//   taskset -c 0 build/bin/bench_line_preview

#include "creation/QVCreationFlow.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSongCreateHelper.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "synthesis/QVLirraHelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <vector>

namespace {

const QString kWords = QStringLiteral("我们一起唱歌啊");
// The fixtures' phrase: nine note lines, sung from 0.5 s to 6.5 s.
const QString kLyricText = QStringLiteral("[0 6.5 0 9]") + kWords;

QString fixture(const char* name) { return QStringLiteral(TUNORA_SYNTHESIS_FIXTURES "/") + name; }

std::shared_ptr<QVFileModel> file(const QString& id, const QString& name) {
  auto model = std::make_shared<QVFileModel>();
  model->_id = id;
  model->name = name;
  return model;
}

bool place(const char* from, const std::optional<QString>& to) {
  if (!to) return false;
  QDir().mkpath(QFileInfo(*to).absolutePath());
  QFile::remove(*to);
  return QFile::copy(fixture(from), *to);
}

// The creation state of a tune and singer whose files are the fixtures.
bool setUpCreationState(QVSongCreateHelper& state) {
  auto tune = std::make_shared<QVTuneModel>();
  tune->_id = QStringLiteral("bench-tune");
  tune->lrc = kLyricText;
  tune->setBgm(file(QStringLiteral("bench-bgm"), QStringLiteral("backing.mp3")));
  tune->notes = file(QStringLiteral("bench-notes"), QStringLiteral("line.txt"));
  auto singer = std::make_shared<QVSingerModel>();
  singer->_id = QStringLiteral("bench-singer");
  singer->name = QStringLiteral("小薇");
  singer->sound = file(QStringLiteral("bench-sound"), QStringLiteral("voice.zip"));
  state.setTune(tune);
  state.setSinger(singer);
  return place("backing.mp3", state.bgmPath()) && place("line.txt", state.notesPath()) &&
         place("inf.n", state.infPath()) && place("voice.n", state.voicePath());
}

void ListenPressToPlayer(benchmark::State& benchState) {
  const auto flow = QVCreationFlow::make();
  if (!setUpCreationState(flow->state())) {
    benchState.SkipWithError("cannot place the fixtures");
    return;
  }
  platform::ui::Window window;
  auto* editor = new QVLyricEditVC();
  editor->setCreationFlow(flow);
  window.setRootScreen(new platform::ui::NavigationController(editor));
  window.makeKeyAndVisible();
  if (!QTest::qWaitFor([&] { return !editor->lyricEditViews().empty(); }, 5000)) {
    benchState.SkipWithError("the editor shows no line");
    return;
  }
  QVLyricEditView* line = editor->lyricEditViews().front();
  line->editTextField()->setText(kWords);
  line->lyric()->draft = kWords;
  line->setUpWithDraft(kWords);
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();

  for (auto _ : benchState) {
    player->stop();
    editor->resetPreviousPlayingIndex();
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(line->listenBtn(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return player->isPlaying(); }, 10000)) {
      benchState.SkipWithError("the line was not played");
      return;
    }
    benchState.SetIterationTime(static_cast<double>(elapsed.nsecsElapsed()) / 1e9);
  }
  player->stop();
}
BENCHMARK(ListenPressToPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// The first line heard in a fresh process, before anything the mix needs is loaded. It means that
// only when run alone (--benchmark_filter=ListenPressToPlayerFirstInProcess), in as many processes as
// medians need.
BENCHMARK(ListenPressToPlayer)
    ->Name("ListenPressToPlayerFirstInProcess")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same line sung by the wrapper without the mix (equal start and end), by the singer in
// `singerFolders`, taken in turn: with one folder the loaded singer is kept from line to line, with
// two every line is the first of its singer and loads the library.
void singLines(benchmark::State& benchState, const std::vector<QString>& singerFolders) {
  QTemporaryDir folder;
  QVLirraHelper::shared().setDataFolder(folder.path());
  QVLirraHelper::Request request;
  request.lyrics = kWords;
  request.rangeLength = 9;
  request.songPath = fixture("line.txt");
  std::size_t turn = 0;
  for (auto _ : benchState) {
    const QString& singer = singerFolders[turn++ % singerFolders.size()];
    request.infPath = singer + "/inf.n";
    request.voicePath = singer + "/voice.n";
    std::promise<bool> sung;
    QVLirraHelper::shared().mixSongWithBGMPath(
        request, [&](const QString&) { sung.set_value(true); },
        [&](const LirraError&) { sung.set_value(false); });
    if (!sung.get_future().get()) {
      benchState.SkipWithError("synthesis failed");
      break;
    }
  }
  QVLirraHelper::shared().setDataFolder({});
}

// The very first line of a fresh process: the library is loaded and no buffer or table exists yet.
// It means that only when run alone, e.g. --benchmark_filter=LineSynthesisFirstInProcess, in as many
// processes as medians need.
void LineSynthesisFirstInProcess(benchmark::State& benchState) {
  singLines(benchState, {QStringLiteral(TUNORA_SYNTHESIS_FIXTURES)});
}
BENCHMARK(LineSynthesisFirstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

void LineSynthesis(benchmark::State& benchState) {
  singLines(benchState, {QStringLiteral(TUNORA_SYNTHESIS_FIXTURES)});
}
BENCHMARK(LineSynthesis)->Unit(benchmark::kMillisecond);

void LineSynthesisFirstOfItsSinger(benchmark::State& benchState) {
  QTemporaryDir copies;
  std::vector<QString> singers;
  for (const char* name : {"a", "b"}) {
    const QString singer = copies.filePath(name);
    QDir().mkpath(singer);
    if (!QFile::copy(fixture("inf.n"), singer + "/inf.n") ||
        !QFile::copy(fixture("voice.n"), singer + "/voice.n")) {
      benchState.SkipWithError("cannot copy the singer");
      return;
    }
    singers.push_back(singer);
  }
  singLines(benchState, singers);
}
BENCHMARK(LineSynthesisFirstOfItsSinger)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Everything the editor writes goes to a scratch data folder.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  qputenv("XDG_CACHE_HOME", home.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
