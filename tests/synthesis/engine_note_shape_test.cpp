#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine_fixtures.h"
#include "synthesis/engine/NoteRenderer.h"

// Sample-level checks of how one syllable is laid out. The recordings are flat levels (a few thousand
// samples), so the overlap-add passes them through at a gain that depends only on the ratio of the
// source period to the target period: Hamming frames of two source periods added one target period
// apart sum to 1.08 times the ratio. Each frame is taken around the analysis mark just before its
// source position, so at equal periods of 100 the output trails the source by 100 samples. Pitches 0 and up
// to 50 Hz give 100 samples, 441 Hz 100, 220.5 Hz 200 and 147 Hz 300.

namespace engine {
namespace {

using test::FixtureUnit;
using test::TempFolder;

constexpr float kLevel = 0.3F;
constexpr double kPlain = 1.08;  // overlap-add gain at equal periods
constexpr int32_t kTrail = 100;

std::vector<int16_t> flat(int32_t count, double level) {
  return std::vector<int16_t>(static_cast<std::size_t>(count),
                              static_cast<int16_t>(std::lround(level * 32767)));
}

std::vector<int16_t> joined(std::vector<int16_t> first, const std::vector<int16_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Mean of out[from, to) in full-scale units, relative to the recording's level.
double gainOver(const std::vector<int16_t>& out, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t k = from; k < to; ++k) sum += out[k];
  return sum / static_cast<double>(to - from) / 32767.0 / kLevel;
}

// First sample at or after `from` that is negative.
std::size_t firstNegative(const std::vector<int16_t>& out, std::size_t from) {
  while (from < out.size() && out[from] >= 0) ++from;
  return from;
}

double fadeOutWeight(double k, double length) {
  return (std::cos(std::numbers::pi * k / length) + 1.0) / 2.0;
}

class EngineNoteShape : public ::testing::Test {
 protected:
  void writeVoice(const std::vector<FixtureUnit>& units) {
    test::VoiceFixture fixture(folder);
    for (const FixtureUnit& unit : units) fixture.add(unit);
    fixture.write();
    library = engineCreateVoice(fixture.indexPath(), fixture.voicePath());
    ASSERT_NE(library, nullptr);
  }

  const VoiceUnit& unit(const std::string& name) const { return test::unitNamed(*library, name); }

  struct Render {
    std::string name;
    int32_t consonant = 0;
    int32_t length = 0;
    int32_t tail = 0;
    int32_t fadeIn = 0;
    const char* transition = nullptr;
  };

  // Renders onto silence with the given per-frame pitch and loudness 1.0.
  std::vector<int16_t> render(const Render& r, std::vector<float> pitch = {}) {
    const auto frames = static_cast<std::size_t>(r.length / 441 + 2);
    pitch.resize(frames, pitch.empty() ? 0.0F : pitch.back());
    const std::vector<float> loudness(frames, 1.0F);
    std::vector<int16_t> out(static_cast<std::size_t>(r.length), 0);
    const NoteRenderRequest request{
        *library, unit(r.name), r.consonant,
        r.length, pitch,        loudness,
        r.tail,   r.fadeIn,     r.transition == nullptr ? nullptr : &unit(r.transition)};
    EXPECT_EQ(renderNote(request, out), 1);
    return out;
  }

  TempFolder folder;
  VoiceLibraryPtr library;
};

// The unit (flat, consonant to 500, vowel to 2500, 4000 samples) is laid onto a span of its own
// length, so every source sample lands on itself and the join can be read off the output directly.
TEST_F(EngineNoteShape, ATransitionIsCrossFadedIntoTheUnitsEndAtTheUnitsLevel) {
  const struct {
    const char* name;
    double transitionLevel;
    double transitionGain;  // applied to the shifted transition
  } cases[] = {
      // A negative recording has no positive peak, so its level is left alone.
      {"below zero: its own level", -0.2, 1.0},
      // A quieter one is raised to the unit's peak before the last 600 samples.
      {"quieter: raised to the unit", 0.1, kLevel / (kPlain * 0.1)},
  };
  for (const auto& c : cases) {
    writeVoice(
        {{"la", flat(4000, kLevel), 500, 2500, 0.0}, {"a-k", flat(1000, c.transitionLevel), 0, 1000, 0.0}});
    const std::vector<int16_t> out =
        render({.name = "la", .consonant = 500, .length = 4000, .tail = 500, .transition = "a-k"});
    // The transition covers the unit's last 1000 samples: the unit fades out, the transition in.
    for (const int32_t k : {2800, 3150, 3200, 3300, 3400, 3480}) {
      const int32_t source = k - kTrail;
      const double unitWeight = source < 3000 ? 1.0 : fadeOutWeight(source - 3000, 1000);
      const double transitionPart =
          source < 3000 ? 0.0 : (1.0 - unitWeight) * kPlain * c.transitionLevel * c.transitionGain;
      const double expected = kPlain * (kLevel * unitWeight + transitionPart);
      EXPECT_NEAR(out[static_cast<std::size_t>(k)] / 32767.0, expected, 0.015) << c.name << " at " << k;
    }
  }
}

// The recording: +level up to `split`, -level after it, so the output turns negative where the
// source sample `split` lands.
TEST_F(EngineNoteShape, ReleaseAndJoinLandWhereTheSegmentMapPutsThem) {
  const struct {
    const char* name;
    FixtureUnit unit;
    Render render;
    std::size_t turnsNegativeAt;
  } cases[] = {
      // The release (3000 of 8000 samples) shrinks with the span: (4500 - 1000) / 7000 of it.
      {"release scaled on a short span",
       {"la", joined(flat(5000, kLevel), flat(3000, -kLevel)), 1000, 5000, 0.0},
       {.name = "la", .consonant = 1000, .length = 4500},
       4500 - 1500},
      {"release kept on a long span",
       {"la", joined(flat(5000, kLevel), flat(3000, -kLevel)), 1000, 5000, 0.0},
       {.name = "la", .consonant = 1000, .length = 9000},
       9000 - 3000},
      // With a transition of 1000 samples the release splits at 500 before the unit's end, and
      // that last part is laid onto the tail (100 samples).
      {"last half-transition onto the tail",
       {"la", joined(flat(3500, kLevel), flat(500, -kLevel)), 500, 2500, 0.0},
       {.name = "la", .consonant = 500, .length = 6000, .tail = 100, .transition = "a-k"},
       6000 - 100},
  };
  for (const auto& c : cases) {
    writeVoice({c.unit, {"a-k", flat(1000, 0.0), 0, 1000, 0.0}});
    const std::vector<int16_t> out = render(c.render);
    const std::size_t turn = firstNegative(out, 200);
    EXPECT_NEAR(static_cast<double>(turn), static_cast<double>(c.turnsNegativeAt), 150) << c.name;
  }
}

// Source pitch 220.5 Hz (periods of 200), target 147 Hz (300) for four frames, then 441 Hz (100).
TEST_F(EngineNoteShape, PitchFollowsTheOnsetClassAndTheContourFromTheRightSample) {
  const std::vector<float> contour = {147.0F, 147.0F, 147.0F, 147.0F, 441.0F};
  const struct {
    const char* name;
    std::size_t from;
    std::size_t to;
    double gain;
  } cases[] = {
      // Voiced onset: source pitch throughout, and the contour squeezed over the whole span, so
      // frame 4 begins at 4 x 441 x 6001 / 4001 = 2646.
      {"la", 400, 2200, kPlain * 200 / 300},
      {"la", 3000, 4800, kPlain * 200 / 100},
      // Unvoiced onset: no pitch in the consonant, the contour from its end on, unsqueezed, so
      // frame 4 begins at 2000 + 4 x 441 = 3764.
      {"ka", 400, 1600, kPlain},
      {"ka", 2400, 3300, kPlain * 200 / 300},
      {"ka", 4100, 5000, kPlain * 200 / 100},
  };
  writeVoice({{"la", flat(6000, kLevel), 2000, 5000, 220.5}, {"ka", flat(6000, kLevel), 2000, 5000, 220.5}});
  for (const auto& c : cases) {
    const std::vector<int16_t> out = render({.name = c.name, .consonant = 2000, .length = 6000}, contour);
    EXPECT_NEAR(gainOver(out, c.from, c.to), c.gain, 0.06 * c.gain) << c.name << " " << c.from << "-" << c.to;
  }
}

TEST_F(EngineNoteShape, FadeInAndTailFollowRaisedCosines) {
  writeVoice({{"la", flat(4000, kLevel), 500, 2500, 0.0}});
  const std::vector<int16_t> plain = render({.name = "la", .consonant = 500, .length = 4000});
  const struct {
    const char* name;
    Render render;
    int32_t from;
    int32_t length;
    bool fadingIn;
  } cases[] = {
      {"fade-in", {.name = "la", .consonant = 500, .length = 4000, .fadeIn = 1000}, 0, 1000, true},
      {"tail", {.name = "la", .consonant = 500, .length = 4000, .tail = 1500}, 2500, 1500, false},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> faded = render(c.render);
    for (int32_t k = 0; k < c.length; k += 50) {
      const double outWeight = fadeOutWeight(k, c.length);
      const double weight = c.fadingIn ? 1.0 - outWeight : outWeight;
      const auto at = static_cast<std::size_t>(c.from + k);
      EXPECT_NEAR(faded[at], weight * plain[at], 2.0) << c.name << " at " << k;
    }
  }
}

}  // namespace
}  // namespace engine
