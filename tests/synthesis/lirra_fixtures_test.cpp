/*
 * Tests the helpers that build the test voice and notes. It checks analyzeUnit's marks on
 * synthetic units made of noise and sawtooth waves, trimSilence, and the line layout that
 * notesFileText writes. It also checks that the generated index describes the generated sample
 * file back to back and holds the syllables the other tests use.
 */
#include "NotesFile.h"
#include "VoiceAnalysis.h"
#include "lirra_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

namespace {

using lirra::test::fixture;
using lirra::test::readAll;
using soundmaking::analyzeUnit;

// phase rises from 0 to 1 once per period at 44100 samples a second and is mapped to the range -1
// to 1. At 150 Hz and i = 147, phase is 0.5 and the sample is 0.
std::vector<int16_t> sawtooth(double frequency, int count, double amplitude) {
  std::vector<int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    const double phase = std::fmod(i * frequency / 44100.0, 1.0);
    samples[i] = static_cast<int16_t>(32767 * amplitude * (2 * phase - 1));
  }
  return samples;
}

std::vector<int16_t> noise(int count, double amplitude) {
  // The fixed seed 7 makes every call with the same count return the same samples.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
  std::vector<int16_t> samples(count);
  for (auto& s : samples) s = static_cast<int16_t>(32767 * uniform(random));
  return samples;
}

TEST(LirraFixtureAnalysis, FindsTheVowelAfterAConsonantAndItsPitch) {
  for (const double f0 : {90.0, 150.0, 320.0}) {
    std::vector<int16_t> unit = noise(4410, 0.2);  // a 100 ms fricative
    const auto vowel = sawtooth(f0, 22050, 0.5);
    unit.insert(unit.end(), vowel.begin(), vowel.end());
    const auto tail = noise(2205, 0.01);
    unit.insert(unit.end(), tail.begin(), tail.end());

    const soundmaking::UnitMarks marks = analyzeUnit(unit);
    // The tolerances are 2 * 441 = 882 samples for the consonant end, 4 * 441 = 1764 for the vowel
    // end, and 1% of the pitch.
    EXPECT_NEAR(marks.consonantEnd, 4410, 2 * 441) << f0;
    EXPECT_NEAR(marks.vowelEnd, 4410 + 22050, 4 * 441) << f0;
    EXPECT_NEAR(marks.f0, f0, f0 * 0.01) << f0;
  }
}

TEST(LirraFixtureAnalysis, NoiseHasNoVowel) {
  const auto unit = noise(22050, 0.3);
  const soundmaking::UnitMarks marks = analyzeUnit(unit);
  EXPECT_EQ(marks.consonantEnd, 0);
  // For noise, the test expects the vowel end at 9/10 of the length: 22050 * 9 / 10 = 19845.
  EXPECT_EQ(marks.vowelEnd, 22050 * 9 / 10);
  EXPECT_EQ(marks.f0, 0.0F);
}

TEST(LirraFixtureAnalysis, TrimmingKeepsTenMillisecondsAroundTheSound) {
  std::vector<int16_t> samples(10000, 0);
  // Sound lies in samples 3000 to 5999, so 3000 + 2 * 441 = 3882 samples are expected to survive.
  for (int i = 3000; i < 6000; ++i) samples[i] = (i % 2) ? 8000 : -8000;
  const auto trimmed = soundmaking::trimSilence(samples);
  EXPECT_EQ(trimmed.size(), 3000u + 2 * 441);
  // An input that is silent throughout is expected to trim to nothing.
  EXPECT_EQ(soundmaking::trimSilence(std::vector<int16_t>(500, 0)).size(), 0u);
}

TEST(LirraFixtureNotes, LinesHoldFourteenFieldsWithHundredAndOneValueLists) {
  soundmaking::Note note;
  note.placeholder = "chang";
  note.start = 64;
  note.length = 16;
  note.row = 29;
  note.vibratoLength = 50;
  note.bends[99] = 75;
  // Two copies of the note, so the count line reads "2".
  std::istringstream text(soundmaking::notesFileText(120, {note, note}));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "120 4 4");
  std::getline(text, line);
  EXPECT_EQ(line, "2");
  std::getline(text, line);
  std::istringstream fields(line);
  std::vector<std::string> parts;
  for (std::string field; fields >> field;) parts.push_back(field);
  ASSERT_EQ(parts.size(), 14u);
  EXPECT_EQ(parts[1], "chang");
  EXPECT_EQ(parts[2], "64");
  EXPECT_EQ(parts[4], "29");
  EXPECT_EQ(parts[8], "50");
  // 100 commas means field 11 lists 101 values.
  EXPECT_EQ(std::count(parts[11].begin(), parts[11].end(), ','), 100);
  EXPECT_EQ(parts[12].substr(parts[12].size() - 3), ",75");
}

// The generated library itself: every line inside "voice.n", marks in order,
// the names the test lyrics and the engine's selection need.
TEST(LirraFixtureLibrary, IndexMatchesTheSampleFile) {
  const QByteArray voice = readAll(fixture("voice.n"));
  std::istringstream index(readAll(fixture("inf.n")).toStdString());
  int count = 0;
  index >> count;
  std::map<std::string, int> recordings;
  // Each entry must start where the previous one ended, and after the loop the total must equal
  // the size of voice.n, so the units lie back to back with no gap.
  int64_t expectedOffset = 0;
  for (int i = 0; i < count; ++i) {
    std::string name;
    int64_t offset = 0, length = 0;
    int consonantEnd = 0, vowelEnd = 0, reserved1 = 0, reserved2 = 0;
    double f0 = 0;
    ASSERT_TRUE(index >> name >> offset >> length >> consonantEnd >> vowelEnd >> f0 >> reserved1 >>
                reserved2);
    EXPECT_EQ(offset, expectedOffset) << name;
    EXPECT_EQ(length % 2, 0) << name;
    EXPECT_LE(0, consonantEnd) << name;
    EXPECT_LT(consonantEnd, vowelEnd) << name;
    // The marks are compared with length / 2, and an even length keeps that half whole.
    EXPECT_LE(vowelEnd, length / 2) << name;
    // The text before the first '_' groups numbered takes, so "la_1" counts toward "la".
    const std::string base = name.substr(0, name.find('_'));
    // Names beginning with "br" skip the pitch range check.
    if (base.rfind("br", 0) != 0) {
      EXPECT_GT(f0, 70) << name;
      EXPECT_LT(f0, 500) << name;
    }
    ++recordings[base];
    expectedOffset += length;
  }
  EXPECT_EQ(expectedOffset, voice.size());
  for (const char* syllable : {"wo", "men", "yi", "qi", "chang", "ge", "a", "br"}) {
    EXPECT_GE(recordings[syllable], 1) << syllable;
  }
  // Exact counts, not just at least one, for "a" and "chang".
  EXPECT_EQ(recordings["a"], 3);
  EXPECT_EQ(recordings["chang"], 2);
  for (const char* transition : {"o-m", "n-y", "g-g", "e-a", "a-zh"}) {
    EXPECT_EQ(recordings[transition], 1) << transition;
  }
}

}  // namespace
