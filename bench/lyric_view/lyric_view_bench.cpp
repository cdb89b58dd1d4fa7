/*
 * Times updateLyricWithTimepoint on a 375×375 QVSongLyricView set up with 45 lines, each running
 * from i*4 to i*4+4 seconds, under two patterns: 0.1 s steps near 90 s, and 4 s jumps that land in
 * a new line on every call.
 */
#include "screens/QVSongLyricView.h"

#include <benchmark/benchmark.h>

namespace {

// A three-minute song of 45 four-second lines.
std::vector<std::shared_ptr<QVLyricModel>> song() {
  std::vector<std::shared_ptr<QVLyricModel>> lines;
  for (int i = 0; i < 45; ++i) {
    auto line = std::make_shared<QVLyricModel>();
    line->startTime = i * 4.0;
    line->endTime = i * 4.0 + 4.0;
    line->startPosition = static_cast<quint64>(i) * 8;
    line->lyric = QStringLiteral("第%1行的歌词在这里").arg(i);
    lines.push_back(line);
  }
  return lines;
}

void insideTheShownLine(benchmark::State& state) {
  QVSongLyricView view(QRect(0, 0, 375, 375));
  view.setUpWithLyrics(song());
  view.updateLyricWithTimepoint(90.0);
  double time = 90.0;
  for (auto _ : state) {
    // Cycles from 90.0 to about 94.0 s, crossing from the 88–92 s line into the 92–96 s one.
    time = time < 93.9 ? time + 0.1 : 90.0;
    view.updateLyricWithTimepoint(time);
  }
}
BENCHMARK(insideTheShownLine);

void movingToAnotherLine(benchmark::State& state) {
  QVSongLyricView view(QRect(0, 0, 375, 375));
  view.setUpWithLyrics(song());
  double time = 0.5;
  for (auto _ : state) {
    // Runs 4.5, 8.5, …, 176.5 (inside the last line, 176–180 s), then back to 0.5.
    time = time < 176 ? time + 4.0 : 0.5;
    view.updateLyricWithTimepoint(time);
  }
}
BENCHMARK(movingToAnotherLine);

}  // namespace
