// Parsing and writing a long timed lyric text.
#include "model/QVLrcHelper.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

QString lyricText(int lineCount) {
  QStringList lines;
  lines.reserve(lineCount);
  for (int i = 0; i < lineCount; ++i) {
    lines.append(
        QStringLiteral("[%1 %2 %3 7]春眠不觉晓处处")
            .arg(QString::number(i * 2.125), QString::number(i * 2.125 + 1.875), QString::number(i * 7)));
  }
  return lines.join(u'\n');
}

// The text is built before the loop, so only parseLyric is timed; each line counts as one item,
// which gives a lines-per-second rate.
void BM_ParseLyric(benchmark::State& state) {
  const QString text = lyricText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lines = QVLrcHelper::parseLyric(text);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseLyric)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildLrc(benchmark::State& state) {
  auto lines = *QVLrcHelper::parseLyric(lyricText(static_cast<int>(state.range(0))));
  // Each draft is set to its lyric once, outside the timed loop.
  for (auto& line : lines) line->draft = line->lyric;
  for (auto _ : state) {
    auto text = QVLrcHelper::buildLrcWithLyrics(lines);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildLrc)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
