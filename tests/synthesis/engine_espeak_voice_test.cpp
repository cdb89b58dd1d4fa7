// The engine on the generated espeak-ng voice library and notes files of tools/fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixtures.h"
#include "synthesis/engine/Engine.h"

namespace engine {
namespace {

std::string fixture(const char* name) { return std::string(TUNORA_SYNTHESIS_FIXTURES "/") + name; }

// Each case loads the fixtures' voice library first; sing() then builds and renders a score whose
// samples the other helpers read.
class EngineEspeakVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    voice = engineCreateVoice(fixture("inf.n"), fixture("voice.n"));
    ASSERT_NE(voice, nullptr);
  }

  // Sings `notes` to the lyrics (UTF-8, three bytes a character), recording the stretches' ends.
  void sing(const char* notes, const std::string& lyrics) {
    score = engineLoadSong(fixture(notes));
    ASSERT_NE(score, nullptr);
    std::vector<std::string> syllables;
    // Three bytes make one character, so "我们" (six bytes) gives two syllables; a trailing partial
    // character is dropped.
    for (std::size_t at = 0; at + 3 <= lyrics.size(); at += 3) {
      std::string syllable;
      ASSERT_EQ(engineCharacterToPinyin(lyrics.substr(at, 3), syllable), 1);
      syllables.push_back(syllable);
    }
    // Each non-null stretch the engine reports must start where the last one ended, and give its
    // end as the position. So the stretches arrive in order, without gaps, and must reach
    // sampleCount.
    const int16_t* base = score->samples.data();
    ASSERT_EQ(engineSetLyrics(score.get(), voice.get(), syllables,
                              [this, base](const int16_t* samples, int32_t count, int32_t position, int32_t) {
                                if (samples != nullptr) {
                                  EXPECT_EQ(samples - base, reached);
                                  reached = samples - base + count;
                                  EXPECT_EQ(position, reached);
                                }
                                return 1;
                              }),
              1);
    ASSERT_EQ(engineSynthesize(score.get()), 1);
    EXPECT_EQ(reached, score->sampleCount);
  }

  // Gives the mean absolute sample at 44100 Hz. For example, 0.0 to 0.3 s averages samples 0 to
  // 13229.
  double loudness(double fromSeconds, double toSeconds) const {
    double sum = 0.0;
    const auto from = static_cast<std::size_t>(fromSeconds * 44100);
    const auto to = static_cast<std::size_t>(toSeconds * 44100);
    for (std::size_t k = from; k < to; ++k) sum += std::abs(score->samples[k]);
    return sum / static_cast<double>(to - from);
  }

  VoiceLibraryPtr voice;
  SongScorePtr score;
  int64_t reached = 0;
};

TEST_F(EngineEspeakVoice, ASustainedNoteKeepsItsPitch) {
  sing("sustained.txt", "啊");
  // Note 40 from 1 s to 4 s; the middle second is measured.
  const double measured = test::measurePitch(score->samples.data() + 2 * 44100, 44100);
  // 20 cents is about a 1.2 % frequency error.
  EXPECT_LT(std::abs(test::cents(measured, noteFrequency(40))), 20.0) << measured << " Hz";
}

TEST_F(EngineEspeakVoice, APhraseIsSungSyllableBySyllableAndRestsStaySilent) {
  sing("line.txt", "我们一起唱歌啊");
  EXPECT_EQ(score->unitNames, (std::vector<std::string>{"sil", "wo", "men", "-", "yi", "sp", "qi", "sp",
                                                        "chang", "ge", "a", "sil"}));
  EXPECT_EQ(loudness(0.0, 0.3), 0.0);              // the leading rest, before any consonant may start
  // This stretch runs from 2.5 s to 2.65 s.
  EXPECT_EQ(loudness(2.5, 2.5 + 0.3 * 0.5), 0.0);  // the gap after "yi"
  const double sung[][2] = {{0.5, 1.0}, {1.0, 2.0}, {2.0, 2.5}, {3.0, 3.5},
                            {4.0, 5.0}, {5.0, 5.5}, {5.5, 6.5}};
  // Each stretch must average above 100 in absolute value, so none of the seven sung syllables is
  // silent.
  for (const auto& [from, to] : sung) EXPECT_GT(loudness(from, to), 100.0) << from << " s";
}

}  // namespace
}  // namespace engine
