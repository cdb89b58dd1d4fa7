#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine_fixtures.h"
#include "synthesis/engine/Engine.h"

namespace engine {
namespace {

using test::FixtureNote;
using test::FixtureUnit;
using test::TempFolder;

// ---- selection ----

VoiceUnit candidate(const std::string& name, double note, int32_t samples, int32_t tag) {
  VoiceUnit unit;
  unit.unitName = name;
  unit.f0 = static_cast<float>(noteFrequency(note));
  unit.sampleCount = samples;
  unit.reserved1 = tag;  // tells the candidates apart
  return unit;
}

TEST(EngineSelection, PicksTheCheapestRecordingOfTheName) {
  const struct {
    const char* name;
    std::vector<VoiceUnit> units;
    int32_t targetNote;
    int32_t targetLength;
    int32_t count;
    int32_t chosenTag;  // -1: untouched
  } cases[] = {
      {"no recording", {candidate("ba", 57, 1000, 1)}, 57, 1000, 0, -1},
      {"the only one, however far", {candidate("la", 30, 90000, 1)}, 57, 1000, 1, 1},
      {"nearest pitch",
       {candidate("la", 50, 1000, 1), candidate("la", 58, 1000, 2), candidate("la", 62, 1000, 3)},
       57,
       1000,
       3,
       2},
      {"pitch outweighs a second of length",
       {candidate("la", 59, 1000, 1), candidate("la", 57, 45100, 2)},
       57,
       1000,
       2,
       2},
      {"nearest length at equal pitch",
       {candidate("la", 57, 30000, 1), candidate("la", 57, 9000, 2), candidate("la", 57, 100, 3)},
       57,
       10000,
       3,
       2},
      {"equal cost: the first listed",
       {candidate("ba", 57, 1000, 9), candidate("la", 57, 900, 1), candidate("la", 57, 1100, 2)},
       57,
       1000,
       2,
       1},
      {"less than a semitone counts as none",
       {candidate("la", 57.9, 1000, 1), candidate("la", 57.0, 1000, 2)},
       57,
       1000,
       2,
       1},
      {"no usable pitch anywhere: the first",
       {candidate("la", -1e9, 1000, 1), candidate("la", -1e9, 1000, 2)},
       57,
       1000,
       2,
       1},
  };
  for (const auto& c : cases) {
    VoiceLibrary library;
    library.units = c.units;
    library.unitCount = static_cast<int32_t>(c.units.size());
    VoiceUnit chosen;
    chosen.reserved1 = -1;
    EXPECT_EQ(selectVoiceUnit(library, "la", c.targetNote, c.targetLength, chosen), c.count) << c.name;
    EXPECT_EQ(chosen.reserved1, c.chosenTag) << c.name;
  }
}

TEST(EngineSelection, ConsidersEveryRecordingBeyondTwenty) {
  VoiceLibrary library;
  for (int32_t i = 0; i < 30; ++i) library.units.push_back(candidate("la", i == 25 ? 57 : 40, 1000, i));
  VoiceUnit chosen;
  EXPECT_EQ(selectVoiceUnit(library, "la", 57, 1000, chosen), 30);
  EXPECT_EQ(chosen.reserved1, 25);
}

// ---- the driver ----

struct CallbackCall {
  int64_t offset;  // into the score's samples; -1 for none
  int32_t count;
  int32_t position;
  int32_t total;
  bool operator==(const CallbackCall&) const = default;
};

class EngineSynthesis : public ::testing::Test {
 protected:
  void writeVoice(const std::vector<FixtureUnit>& units) {
    test::VoiceFixture fixture(folder);
    for (const FixtureUnit& unit : units) fixture.add(unit);
    fixture.write();
    voice = engineCreateVoice(fixture.indexPath(), fixture.voicePath());
    ASSERT_NE(voice, nullptr);
  }

  // Loads the notes (a range when `first` >= 0), binds the syllables and synthesizes.
  int32_t sing(double tempo, const std::vector<FixtureNote>& notes, const std::vector<std::string>& syllables,
               int32_t first = -1, int32_t end = 0) {
    const std::string path = folder.file("notes.txt");
    test::writeText(path, test::notesText(tempo, notes));
    score = first < 0 ? engineLoadSong(path) : engineLoadSongRange(path, first, end);
    if (score == nullptr) return -100;
    const int16_t* base = score->samples.data();
    const WaveWriteCallback record = [this, base](const int16_t* samples, int32_t count, int32_t position,
                                                  int32_t total) {
      calls.push_back({samples == nullptr ? -1 : samples - base, count, position, total});
      return 1;
    };
    if (engineSetLyrics(score.get(), voice.get(), syllables, record) != 1) return -101;
    return engineSynthesize(score.get());
  }

  // The stretches follow each other from sample 0, positions never decrease and the last one
  // reaches the end (or the end call does).
  void expectContiguousStretches() const {
    ASSERT_GE(calls.size(), 2u);
    const int32_t total = score->sampleCount;
    EXPECT_EQ(calls.front(), (CallbackCall{-1, 0, 0, total}));
    int64_t position = 0;
    for (std::size_t i = 1; i < calls.size(); ++i) {
      const CallbackCall& call = calls[i];
      EXPECT_EQ(call.total, total);
      if (call.offset < 0) {
        EXPECT_EQ(i, calls.size() - 1) << "only the last call may be the end call";
        EXPECT_EQ(call, (CallbackCall{-1, 0, total, total}));
        continue;
      }
      EXPECT_EQ(call.offset, position) << "call " << i;
      EXPECT_GE(call.count, 0) << "call " << i;
      position = call.offset + call.count;
      EXPECT_EQ(call.position, position) << "call " << i;
      EXPECT_LE(position, total);
    }
    EXPECT_TRUE(calls.back().position == total) << calls.back().position << " of " << total;
  }

  TempFolder folder;
  VoiceLibraryPtr voice;
  SongScorePtr score;
  std::vector<CallbackCall> calls;
};

TEST_F(EngineSynthesis, AConsonantTakesAtMostSevenTenthsOfAPrecedingRest) {
  writeVoice({test::syllableUnit("ka", 220.0, 4000, 20000, 4000)});
  // Tempo 75: a tick is 10 frames (4410 samples); the first note starts after one tick of rest.
  ASSERT_EQ(sing(75, {FixtureNote{.start = 1, .length = 8}}, {"ka"}), 1);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], (CallbackCall{0, 4410 - 3087, 4410 - 3087, score->sampleCount}));
  // The syllable spans 80 frames plus its consonant; its release (4000 of 28000 samples, scaled to
  // the span) goes out with the closing rest, which therefore begins that much before its start.
  const int32_t span = 80 * 441 + 3087;
  const int32_t tail = span / 7;
  EXPECT_EQ(calls[2], (CallbackCall{1323, span - tail, 1323 + span - tail, score->sampleCount}));
  EXPECT_EQ(calls[3].offset, int64_t{score->unitStart.back()} - tail);
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, AConsonantTakesAtMostThreeTenthsOfAPrecedingSyllable) {
  writeVoice({test::syllableUnit("ka", 220.0, 2205, 20000, 4000),
              test::syllableUnit("ga", 220.0, 4000, 20000, 4000)});
  // Tempo 150: a tick is 5 frames (2205 samples). "ka" spans 6615 + its own consonant 2205 = 8820
  // samples, so "ga" may take 0.3 × 6615 of it.
  ASSERT_EQ(
      sing(150, {FixtureNote{.start = 2, .length = 3}, FixtureNote{.start = 5, .length = 8}}, {"ka", "ga"}),
      1);
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1].count, 4410 - 2205);
  EXPECT_EQ(calls[2].offset, 2205);
  EXPECT_EQ(calls[2].count, 8820 - 1984);
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, ARangeCannotMoveItsFirstConsonantBeforeTheBeat) {
  writeVoice({test::syllableUnit("ka", 220.0, 4000, 20000, 4000)});
  std::vector<FixtureNote> notes;
  for (int32_t i = 0; i < 4; ++i) notes.push_back({.start = 8 + 8 * i, .length = 8});
  ASSERT_EQ(sing(120, notes, {"ka", "ka"}, 2, 4), 1);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], (CallbackCall{0, 0, 0, score->sampleCount}));  // the empty first rest
  EXPECT_EQ(calls[2].offset, 0);
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, AHeldSyllableIsChosenForTheMeanPitchOfItsNotes) {
  // Three recordings of "la" for notes 60, 62 and 64; only the one for 62 is loud.
  writeVoice({test::syllableUnit("la_60", noteFrequency(60), 1000, 20000, 3000, 0.02),
              test::syllableUnit("la_62", noteFrequency(62), 1000, 20000, 3000, 0.6),
              test::syllableUnit("la_64", noteFrequency(64), 1000, 20000, 3000, 0.02)});
  const std::vector<FixtureNote> notes = {{.start = 8, .length = 8, .row = 11},
                                          {.placeholder = "-", .start = 16, .length = 8, .row = 9},
                                          {.placeholder = "-", .start = 24, .length = 8, .row = 7}};
  ASSERT_EQ(sing(120, notes, {"la"}), 1);
  const auto loudest = std::max_element(score->samples.begin(), score->samples.end(),
                                        [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
  EXPECT_GT(std::abs(*loudest), 8000);
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, ASustainedNoteSoundsWithinTwentyCentsOfItsPitch) {
  writeVoice(
      {test::syllableUnit("la", 220.0, 1500, 30000, 5000), test::syllableUnit("a", 300.0, 0, 30000, 5000)});
  const struct {
    const char* syllable;
    int32_t row;
  } cases[] = {{"la", 14}, {"la", 19}, {"a", 11}, {"a", 26}, {"la", 31}};
  for (const auto& c : cases) {
    calls.clear();
    // Two seconds at tempo 120; half a second in the middle is measured. Periods are whole samples,
    // so notes stay within 20 cents up to about 500 Hz.
    ASSERT_EQ(sing(120, {FixtureNote{.start = 8, .length = 32, .row = c.row}}, {c.syllable}), 1);
    const double target = noteFrequency(71 - c.row);
    const double measured = test::measurePitch(score->samples.data() + 44100 + 22050, 22050);
    EXPECT_LT(std::abs(test::cents(measured, target)), 20.0)
        << c.syllable << " row " << c.row << ": " << measured << " Hz for " << target;
    expectContiguousStretches();
  }
}

TEST_F(EngineSynthesis, RestsStaySilentAndStretchesCoverTheWholeSong) {
  writeVoice({test::syllableUnit("la", 220.0, 1500, 20000, 4000),
              test::syllableUnit("ka", 250.0, 2500, 20000, 4000),
              test::syllableUnit("a-k", 240.0, 0, 2000, 1000),
              {"br", test::noise(8000, 0.2), 0, 8000, 0.0}});
  const std::vector<FixtureNote> notes = {
      {.placeholder = "x", .start = 4, .length = 8, .row = 14, .overlap = 50},
      {.placeholder = "x", .start = 12, .length = 8, .row = 12, .vibratoLength = 60, .vibratoDepth = 50},
      {.placeholder = "-", .start = 20, .length = 8, .row = 10, .bend = 70, .bendRange = 1},
      {.placeholder = "sp", .start = 28, .length = 8},
      {.placeholder = "x", .start = 48, .length = 8, .row = 14},  // after a gap of 12 ticks
      {.placeholder = "x", .start = 56, .length = 8, .row = 16, .dynamics = 80},
  };
  ASSERT_EQ(sing(120, notes, {"la", "ka", "br", "la"}), 1);
  EXPECT_EQ(score->unitNames,
            (std::vector<std::string>{"sil", "la", "ka", "-", "sp", "sp", "br", "la", "sil"}));
  expectContiguousStretches();

  const auto energyOf = [&](int64_t from, int64_t to) {
    double sum = 0.0;
    for (int64_t k = from; k < to; ++k) sum += std::abs(score->samples[static_cast<std::size_t>(k)]);
    return sum;
  };
  // The notated rest and the gap after it: silent up to where the breath may start.
  const int64_t restStart = score->unitStart[4];
  const int64_t gapEnd = score->unitStart[6];
  EXPECT_EQ(energyOf(restStart, restStart + (gapEnd - restStart) * 3 / 10), 0.0);
  EXPECT_GT(energyOf(score->unitStart[1], score->unitStart[3]), 0.0);
  EXPECT_GT(energyOf(score->unitStart[7], score->unitStart[8]), 0.0);
}

TEST_F(EngineSynthesis, ContinuationsOfASyllableWithoutRecordingStayCovered) {
  writeVoice({test::syllableUnit("la", 220.0, 1500, 20000, 4000)});
  const std::vector<FixtureNote> notes = {{.start = 8, .length = 8},
                                          {.placeholder = "-", .start = 16, .length = 8},
                                          {.placeholder = "-", .start = 24, .length = 8},
                                          {.start = 32, .length = 8}};
  ASSERT_EQ(sing(120, notes, {"zzz", "la"}), 1);  // no recording of "zzz": a pause
  EXPECT_EQ(score->unitNames[1], "sp");
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, LeftoverNotesAndUnknownCharactersArePauses) {
  writeVoice({test::syllableUnit("la", 220.0, 1500, 20000, 4000)});
  std::string unknown;
  ASSERT_EQ(characterToPinyin("丂", unknown), 1);
  ASSERT_EQ(sing(120, {FixtureNote{.start = 8}, FixtureNote{.start = 16}, FixtureNote{.start = 24}},
                 {unknown, "la"}),
            1);
  EXPECT_EQ(score->unitNames, (std::vector<std::string>{"sil", "sp", "la", "sp", "sil"}));
  expectContiguousStretches();
}

TEST_F(EngineSynthesis, UnusableScoresOnlyGetTheEndCall) {
  writeVoice({test::syllableUnit("la", 220.0, 1500, 20000, 4000)});
  const struct {
    const char* name;
    std::vector<std::string> units;
    std::size_t startEntries;  // entries of unitStart
    bool withVoice;
  } cases[] = {
      {"begins with a syllable", {"la", "sil"}, 2, true},
      {"ends with a syllable", {"sil", "la"}, 2, true},
      {"no units", {}, 0, true},
      {"arrays shorter than the units", {"sil", "la", "sil"}, 2, true},
      {"no voice library", {"sil", "la", "sil"}, 3, false},
  };
  for (const auto& c : cases) {
    SongScore song;
    song.unitNames = c.units;
    song.unitCount = static_cast<int32_t>(c.units.size());
    song.unitStart.assign(c.startEntries, 0);
    song.unitLength.assign(c.units.size(), 441);
    song.unitPitch.assign(c.units.size(), 57);
    song.overlapScale.assign(c.units.size(), 1.0F);
    song.consonantScale.assign(c.units.size(), 1.0F);
    song.samples.assign(882, 5);
    song.sampleCount = 882;
    std::vector<CallbackCall> seen;
    song.writeCallback = [&seen](const int16_t* samples, int32_t count, int32_t position, int32_t total) {
      seen.push_back({samples == nullptr ? -1 : 0, count, position, total});
      return 1;
    };
    song.voice = c.withVoice ? voice.get() : nullptr;
    EXPECT_EQ(engineSynthesize(&song), -1) << c.name;
    EXPECT_EQ(seen, (std::vector<CallbackCall>{{-1, 0, 882, 882}})) << c.name;
    EXPECT_EQ(song.samples, std::vector<int16_t>(882, 5)) << c.name;
  }
  EXPECT_EQ(engineSynthesize(nullptr), -1);
}

TEST_F(EngineSynthesis, AnEmptyScoreRendersNothing) {
  writeVoice({test::syllableUnit("la", 220.0, 1500, 20000, 4000)});
  ASSERT_EQ(sing(120, {}, {"la"}), 1);
  // The start call and the two empty rests; there is no buffer to point into.
  EXPECT_EQ(calls, std::vector<CallbackCall>(3, CallbackCall{-1, 0, 0, 0}));
}

// ---- joins, consonants and contours ----

// The whole rendered song for each library; only what the library holds differs between runs.
class EngineSyllableJoins : public EngineSynthesis {
 protected:
  std::vector<int16_t> sungWith(const std::vector<FixtureUnit>& units, const std::vector<FixtureNote>& notes,
                                double tempo = 120) {
    writeVoice(units);
    calls.clear();
    EXPECT_EQ(sing(tempo, notes, {"la", "ka"}), 1);
    return score == nullptr ? std::vector<int16_t>{} : score->samples;
  }

  static FixtureUnit transition(const std::string& indexName, double note, int32_t length) {
    return test::syllableUnit(indexName, noteFrequency(note), 0, length - 300, 300);
  }

  const FixtureUnit la = test::syllableUnit("la", 220.0, 1500, 12000, 3000);
  const FixtureUnit ka = test::syllableUnit("ka", 220.0, 2000, 12000, 3000);
};

TEST_F(EngineSyllableJoins, ATransitionIsNamedByTheTailOfOneSyllableAndTheInitialOfTheNext) {
  const std::vector<FixtureNote> notes = {{.start = 8, .length = 8},
                                          {.start = 16, .length = 8, .overlap = 50}};
  const std::vector<int16_t> alone = sungWith({la, ka}, notes);
  EXPECT_NE(sungWith({la, ka, transition("a-k", 57, 1500)}, notes), alone);
  EXPECT_EQ(sungWith({la, ka, transition("k-a", 57, 1500)}, notes), alone);
}

TEST_F(EngineSyllableJoins, ATransitionIsChosenForTheLastNoteOfItsSyllable) {
  // "la" on note 57 held over note 61, then "ka" on note 64.
  const std::vector<FixtureNote> notes = {{.start = 8, .length = 8, .row = 14},
                                          {.placeholder = "-", .start = 16, .length = 8, .row = 10},
                                          {.start = 24, .length = 8, .row = 7, .overlap = 50}};
  const FixtureUnit forFirstNote = transition("a-k_1", 57, 3000);
  const FixtureUnit forNextSyllable = transition("a-k_2", 64, 4500);
  const FixtureUnit forLastNote = transition("a-k_3", 61, 1500);
  const std::vector<int16_t> expected = sungWith({la, ka, forLastNote}, notes);
  EXPECT_NE(sungWith({la, ka, forFirstNote}, notes), expected);
  EXPECT_NE(sungWith({la, ka, forNextSyllable}, notes), expected);
  EXPECT_EQ(sungWith({la, ka, forFirstNote, forNextSyllable, forLastNote}, notes), expected);
}

TEST_F(EngineSyllableJoins, ASyllableReachesIntoTheNextConsonantByItsOverlap) {
  // Tempo 75: a tick is 4410 samples. "ka" keeps its whole consonant of 2000 samples, so it starts
  // rendering 2000 samples before its beat, and "la" reaches overlap / 50 of that into it.
  const auto notes = [](int32_t overlap) {
    return std::vector<FixtureNote>{{.start = 2, .length = 4}, {.start = 6, .length = 4, .overlap = overlap}};
  };
  const std::vector<int16_t> without = sungWith({la, ka}, notes(0), 75);
  const int64_t kaStart = 6 * 4410 - 2000;
  const struct {
    int32_t overlap;
    int64_t tail;
  } cases[] = {{25, 1000}, {50, 2000}, {100, 4000}};
  for (const auto& c : cases) {
    const std::vector<int16_t> with = sungWith({la, ka}, notes(c.overlap), 75);
    ASSERT_EQ(with.size(), without.size());
    auto last = static_cast<int64_t>(with.size()) - 1;
    while (last >= 0 && with[static_cast<std::size_t>(last)] == without[static_cast<std::size_t>(last)])
      --last;
    // The first syllable sounds on into the tail, over the next one's consonant fading in; after the
    // tail the next syllable's body replaces whatever was there.
    const auto loudness = [&](const std::vector<int16_t>& samples) {
      double sum = 0.0;
      for (int64_t k = kaStart; k < kaStart + c.tail / 4; ++k)
        sum += std::abs(samples[static_cast<std::size_t>(k)]);
      return sum;
    };
    EXPECT_GT(loudness(with), 2 * loudness(without)) << c.overlap;
    EXPECT_GE(last, kaStart + c.tail * 3 / 4) << c.overlap;
    EXPECT_LT(last, kaStart + c.tail) << c.overlap;
  }
}

TEST_F(EngineSynthesis, TheConsonantValueScalesTheRecordedConsonantUpToItsLimit) {
  writeVoice({test::syllableUnit("ka", 220.0, 2000, 20000, 4000)});
  // Tempo 75: the rest before the note is 4410 samples, so a consonant takes at most 3087 of it.
  const struct {
    int32_t consonantValue;
    int32_t consonant;
  } cases[] = {{50, 2000}, {25, 1000}, {0, 0}, {75, 3000}, {100, 3087}};
  for (const auto& c : cases) {
    calls.clear();
    ASSERT_EQ(sing(75, {FixtureNote{.start = 1, .length = 8, .consonant = c.consonantValue}}, {"ka"}), 1);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1].count, 4410 - c.consonant) << c.consonantValue;
  }
}

TEST_F(EngineSynthesis, TheContoursOfASyllableStartAtItsBeat) {
  // The rest before a note has no loudness: contours read from where the consonant starts instead
  // of from the beat would silence the consonant.
  writeVoice({test::syllableUnit("la", 220.0, 3000, 12000, 3000),
              test::syllableUnit("ka", 220.0, 3000, 12000, 3000)});
  for (const char* syllable : {"la", "ka"}) {
    calls.clear();
    ASSERT_EQ(sing(75, {FixtureNote{.start = 2, .length = 8}}, {syllable}), 1);
    const auto consonant = score->samples.begin() + (2 * 4410 - 3000);
    const auto silent = std::count(consonant + 400, consonant + 3000, int16_t{0});
    EXPECT_LT(silent, 100) << syllable;
  }
}

TEST_F(EngineSynthesis, TheContoursFromTheBeatOnAreSqueezedOverTheWholeSpan) {
  // A syllable of 3000 consonant samples held over a continuation note that is sung louder. The
  // loudness steps up at the continuation's first frame, 80 frames after the beat; squeezed over the
  // span of L = 2 x 8 x 4410 + 3000 samples from its first sample on, that frame begins at sample
  // 80 x 441 x (L + 1) / (L + 1 - 3000), whatever the onset.
  writeVoice({test::syllableUnit("la", 220.0, 3000, 12000, 3000),
              test::syllableUnit("ka", 220.0, 3000, 12000, 3000)});
  const auto sung = [&](const char* syllable, int32_t continuationLoudness) {
    calls.clear();
    const std::vector<FixtureNote> notes = {
        {.start = 2, .length = 8},
        {.placeholder = "-", .start = 10, .length = 8, .dynamics = continuationLoudness}};
    EXPECT_EQ(sing(75, notes, {syllable}), 1);
    return score->samples;
  };
  const double span = 2 * 8 * 4410 + 3000 + 1;
  const auto stepAt =
      static_cast<std::ptrdiff_t>(2 * 4410 - 3000 + std::ceil(80 * 441 * span / (span - 3000)));
  for (const char* syllable : {"la", "ka"}) {
    const std::vector<int16_t> even = sung(syllable, 50);
    const std::vector<int16_t> stepped = sung(syllable, 100);
    ASSERT_EQ(even.size(), stepped.size());
    const auto firstLouder = std::mismatch(even.begin(), even.end(), stepped.begin()).first - even.begin();
    EXPECT_NEAR(static_cast<double>(firstLouder), static_cast<double>(stepAt), 5) << syllable;
  }
}

}  // namespace
}  // namespace engine
