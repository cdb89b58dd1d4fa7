// Sings three-minute notes files whole and reports the engine's real-time factor (engine time /
// audio duration) and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "synthesis/engine/Engine.h"

namespace {

using engine::test::FixtureNote;

// Ten syllables. writeVoice records three takes of each, and the generated lyrics cycle through
// them.
const std::vector<std::string> kSyllables = {"la", "ma", "ni", "hao", "zhang", "shi", "yi", "wo", "ai", "da"};
// 180 × 16 = 2880 ticks. song() places no note that starts at or after tick 2848.
constexpr int32_t kSongTicks = 180 * 16;  // three minutes at tempo 120

// Writes 30 syllable units and 10 transition units into the folder. Units are named syllable_take;
// for example "shi" (i = 5), take 2 becomes "shi_2" with 260.0, 1500 + 200 × 1 = 1700, 25000 and
// 4000. The second and fourth values step with the take, and the third cycles with i % 4.
void writeVoice(const engine::test::TempFolder& folder) {
  engine::test::VoiceFixture voice(folder);
  for (std::size_t i = 0; i < kSyllables.size(); ++i) {
    for (int take = 0; take < 3; ++take) {
      voice.add(engine::test::syllableUnit(kSyllables[i] + "_" + std::to_string(take), 180.0 + 40.0 * take,
                                           1500 + 200 * static_cast<int32_t>(i % 4), 15000 + 5000 * take,
                                           4000));
    }
  }
  // Each name joins the end of one syllable in kSyllables to the start of the next, wrapping
  // around: la→ma gives "a-m" and da→la gives "a-l".
  for (const char* transition : {"a-m", "a-n", "i-h", "o-zh", "g-sh", "i-y", "i-w", "o-a", "i-d", "a-l"}) {
    voice.add(engine::test::syllableUnit(transition, 200.0, 0, 2000, 800));
  }
  // Runs once, after all forty units are added.
  voice.write();
}

// Notes of one or two beats with continuations, rests and gaps, vibrato and bends.
std::vector<FixtureNote> song() {
  std::vector<FixtureNote> notes;
  // The first note starts at tick 16, and notes keep coming while the next start is below 2848.
  int32_t tick = 16;
  for (int32_t i = 0; tick < kSongTicks - 32; ++i) {
    FixtureNote note;
    note.start = tick;
    // Every third note (i = 0, 3, 6…) is 16 ticks long; the rest are 8.
    note.length = i % 3 == 0 ? 16 : 8;
    // Rows cycle through 10..21 in steps of 7 mod 12: 10, 17, 12, 19…
    note.row = 10 + (i * 7) % 12;
    note.overlap = 40;
    // The "-" test comes first, so i = 114 (114 % 5 = 4 and 114 % 23 = 22) gets "-" and not "sp".
    // i = 22 gets "sp" and i = 4 gets "-".
    note.placeholder = i % 5 == 4 ? "-" : (i % 23 == 22 ? "sp" : "la");
    note.vibratoLength = i % 2 == 0 ? 40 : 0;
    note.vibratoDepth = 40;
    note.vibratoRate = 30;
    note.bend = 45 + i % 10;
    note.bendRange = 1;
    notes.push_back(note);
    // Every eleventh note leaves an 8-tick gap: note 10 starts at tick 128, is 8 long, and the
    // next note starts at 144.
    tick += note.length + (i % 11 == 10 ? 8 : 0);
  }
  return notes;
}

// Loads, binds and sings the song once per iteration; reports the real-time factor and peak memory.
void singWhole(benchmark::State& state, const std::string& indexPath, const std::string& voicePath,
               const std::string& notesPath, const std::vector<std::string>& lyrics) {
  double audioSeconds = 0.0;
  double engineSeconds = 0.0;
  // Each iteration times the loading of both files as well as the singing, so the rtf includes
  // load cost.
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const engine::VoiceLibraryPtr voice = engine::engineCreateVoice(indexPath, voicePath);
    const engine::SongScorePtr score = engine::engineLoadSong(notesPath);
    if (voice == nullptr || score == nullptr) {
      // Ends the benchmark from inside the loop; no counters are set.
      state.SkipWithError("cannot load the voice library or the notes file");
      return;
    }
    int64_t delivered = 0;
    engine::engineSetLyrics(score.get(), voice.get(), lyrics,
                            [&delivered](const int16_t*, int32_t count, int32_t, int32_t) {
                              delivered += count;
                              return 1;
                            });
    engine::engineSynthesize(score.get());
    // Keeps the sample count live, so the callback's work is not optimised away.
    benchmark::DoNotOptimize(delivered);
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Derived from the score's sample count at 44100 per second. Each iteration overwrites it, so
    // the last run's length is reported.
    audioSeconds = score->sampleCount / 44100.0;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["audio_s"] = audioSeconds;
  // Mean engine time over the audio length. For example, 9 s over three iterations of a 180 s song
  // gives 3 / 180 ≈ 0.017.
  state.counters["rtf"] = engineSeconds / static_cast<double>(state.iterations()) / audioSeconds;
  // ru_maxrss is taken as kibibytes (as Linux reports it), so dividing by 1024 gives MiB.
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A generated library of harmonic tones, three recordings per syllable.
void BM_SingThreeMinuteSong(benchmark::State& state) {
  const engine::test::TempFolder folder;
  writeVoice(folder);
  const std::string notesPath = folder.file("notes.txt");
  // The notes file is written at tempo 120, which matches kSongTicks.
  engine::test::writeText(notesPath, engine::test::notesText(120, song()));
  std::vector<std::string> lyrics;
  for (int32_t i = 0; i < 400; ++i)
    lyrics.push_back(kSyllables[static_cast<std::size_t>(i * 3) % kSyllables.size()]);
  singWhole(state, folder.file("inf.n"), folder.file("voice.n"), notesPath, lyrics);
}
BENCHMARK(BM_SingThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The espeak-ng voice library and three-minute song of tools/fixtures.
void BM_SingEspeakSong(benchmark::State& state) {
  const std::string folder = TUNORA_SYNTHESIS_FIXTURES;
  std::ifstream lyricsFile(folder + "/song-lyrics.txt");
  const std::string text((std::istreambuf_iterator<char>(lyricsFile)), std::istreambuf_iterator<char>());
  std::vector<std::string> lyrics;
  // Steps three bytes at a time, the UTF-8 length of one CJK character. A trailing chunk shorter
  // than three bytes is dropped.
  for (std::size_t at = 0; at + 3 <= text.size(); at += 3) {
    std::string syllable;
    engine::engineCharacterToPinyin(text.substr(at, 3), syllable);
    lyrics.push_back(syllable);
  }
  singWhole(state, folder + "/inf.n", folder + "/voice.n", folder + "/song.txt", lyrics);
}
BENCHMARK(BM_SingEspeakSong)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// Supplies main(); no Qt application is created for this benchmark.
BENCHMARK_MAIN();
