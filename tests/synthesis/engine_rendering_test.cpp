/*
 * Tests the raised-cosine fades, the overlap-add, pitch shift and stretch, and the rendering of
 * one syllable into a 16-bit buffer. The overlap-add tests work on float buffers of constant
 * level, so their output reads directly as the gain that the frames add up to. The rendering tests
 * write a small voice to a temporary folder in SetUp and load it with engineCreateVoice. They then
 * call renderNote with contours held in fixture members, so each render call also refreshes the
 * pitch and dynamics that later requests reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "engine_fixtures.h"
#include "synthesis/engine/NoteRenderer.h"
#include "synthesis/engine/Psola.h"

namespace engine {
namespace {

using test::FixtureUnit;
using test::TempFolder;

// Divides by 32767, so full scale maps to about ±1 and -32768 lands just below -1.
std::vector<float> toFloats(const std::vector<int16_t>& samples) {
  std::vector<float> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](int16_t s) { return static_cast<float>(s / 32767.0); });
  return out;
}

// Clamps to [-1, 1] before scaling, so a loud float saturates at ±32767 instead of overflowing the
// int16 cast.
std::vector<int16_t> toInts(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
    return static_cast<int16_t>(std::lround(std::clamp(s, -1.0F, 1.0F) * 32767.0F));
  });
  return out;
}

// Sum of squares over [from, to), accumulated in double so that many squared 16-bit samples cannot
// overflow; it is zero only when every sample in the range is zero.
double energy(const std::vector<int16_t>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t k = from; k < to; ++k) sum += static_cast<double>(samples[k]) * samples[k];
  return sum;
}

// ---- fades ----

TEST(EngineFades, RaisedCosineFadesInPlace) {
  // Each weight is a raised cosine: the fade-out weight at step k of n is (cos(pi k / n) + 1) / 2.
  // "both over the whole buffer" multiplies the in and out weights, so at k = 2 it is 0.146447 ×
  // 0.853553 = 0.125. "longer than the buffer" shows a fade of 20 clipped to the 8 samples, so k =
  // 4 gives 0.5.
  const struct {
    const char* name;
    int32_t fadeIn;
    int32_t fadeOut;
    std::vector<float> expected;
  } cases[] = {
      {"none", 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"out over 4", 0, 4, {1, 1, 1, 1, 1, 0.853553F, 0.5F, 0.146447F}},
      {"in over 4", 4, 0, {0, 0.146447F, 0.5F, 0.853553F, 1, 1, 1, 1}},
      {"both over the whole buffer",
       8,
       8,
       {0, 0.036612F, 0.125F, 0.213388F, 0.25F, 0.213388F, 0.125F, 0.036612F}},
      {"longer than the buffer",
       0,
       20,
       {1, 0.961940F, 0.853553F, 0.691342F, 0.5F, 0.308658F, 0.146447F, 0.038060F}},
  };
  for (const auto& c : cases) {
    // A buffer of ones makes every output sample equal to its fade weight.
    std::vector<float> buffer(8, 1.0F);
    applyFades(buffer, c.fadeIn, c.fadeOut);
    for (std::size_t k = 0; k < buffer.size(); ++k)
      EXPECT_NEAR(buffer[k], c.expected[k], 1e-5) << c.name << " " << k;
  }
}

// ---- overlap-add ----

std::vector<float> overlapAddConstant(float pitch, int32_t sourceLength, int32_t destinationLength) {
  // Pitch arrays carry one entry more than their buffers, as in every call below.
  const std::vector<float> source(static_cast<std::size_t>(sourceLength), 1.0F);
  const std::vector<float> sourcePitch(source.size() + 1, pitch);
  std::vector<float> destination(static_cast<std::size_t>(destinationLength), 0.0F);
  const std::vector<float> destinationPitch(destination.size() + 1, pitch);
  // A single segment maps the whole source onto the whole destination.
  const Segment whole{0, sourceLength, 0, destinationLength};
  psolaOverlapAdd(source, sourcePitch, destination, destinationPitch, 1, std::span(&whole, 1), 44100.0F);
  return destination;
}

TEST(EngineOverlapAdd, UnvoicedAndLowPitchesUseFramesOfTwoHundredSamples) {
  // Hamming frames of 200 samples every 100 samples add up to 1.08 inside the span.
  for (const float pitch : {0.0F, 30.0F, 50.0F}) {
    // 300 samples are skipped at each end, where fewer overlapping frames reach the output.
    const std::vector<float> out = overlapAddConstant(pitch, 2000, 2000);
    for (std::size_t k = 300; k < 1700; k += 37) EXPECT_NEAR(out[k], 1.08F, 0.01F) << pitch << " " << k;
  }
  // At 51 Hz the period is about 44100 / 51 ≈ 864 samples, so the 100-sample spacing and its 1.08
  // sum no longer apply.
  const std::vector<float> voiced = overlapAddConstant(51.0F, 2000, 2000);  // a period of 864 samples
  EXPECT_GT(std::abs(voiced[300] - 1.08F), 0.05F);
}

TEST(EngineOverlapAdd, ASourceNoLongerThanOnePeriodAddsNothing) {
  // 100 samples are exactly one unvoiced period and produce no frame, while 150 leave room for one
  // mark. An empty destination stays empty.
  const std::vector<float> tooShort = overlapAddConstant(0.0F, 100, 1000);
  EXPECT_TRUE(std::all_of(tooShort.begin(), tooShort.end(), [](float s) { return s == 0.0F; }));
  const std::vector<float> oneMark = overlapAddConstant(0.0F, 150, 1000);
  EXPECT_TRUE(std::any_of(oneMark.begin(), oneMark.end(), [](float s) { return s != 0.0F; }));
  EXPECT_TRUE(overlapAddConstant(0.0F, 1000, 0).empty());
}

TEST(EngineOverlapAdd, SegmentsMapSourceStretchesOntoTheDestination) {
  // Source: 1000 samples of 1.0 then 1000 of 0.0; the loud half is stretched over most of the output.
  std::vector<float> source(2000, 0.0F);
  std::fill(source.begin(), source.begin() + 1000, 1.0F);
  const std::vector<float> pitch(2001, 0.0F);
  std::vector<float> destination(4000, 0.0F);
  const std::vector<float> destinationPitch(4001, 0.0F);
  // Segments read as source start, source length, destination start and destination length. The
  // loud 1000 samples go onto 3500, and the silent 1000 go onto the last 500.
  const Segment segments[] = {{0, 1000, 0, 3500}, {1000, 1000, 3500, 500}};
  psolaOverlapAdd(source, pitch, destination, destinationPitch, 1, segments, 44100.0F);
  // The level stays 1.08 even when stretched 3.5 times, because frames are spaced by the
  // destination period; from 3700 on only the silent part is reached.
  for (std::size_t k = 300; k < 3300; k += 101) EXPECT_NEAR(destination[k], 1.08F, 0.01F) << k;
  for (std::size_t k = 3700; k < 4000; k += 13) EXPECT_NEAR(destination[k], 0.0F, 1e-6F) << k;
}

TEST(EngineOverlapAdd, ShiftsPitchAndKeepsTheLength) {
  const struct {
    double from;
    double to;
  } cases[] = {{220.0, 330.0}, {440.0, 220.0}, {300.0, 300.0}, {150.0, 400.0}};
  for (const auto& c : cases) {
    // The pitch is measured over 12000 samples starting at 4000, away from the buffer's ends.
    std::vector<float> buffer = toFloats(test::harmonicTone(c.from, 20000, 0.5));
    psolaShiftPitch(buffer, 1, static_cast<float>(c.from), 44100.0F, static_cast<float>(c.to));
    ASSERT_EQ(buffer.size(), 20000u);
    const std::vector<int16_t> shifted = toInts(buffer);
    const double measured = test::measurePitch(shifted.data() + 4000, 12000);
    EXPECT_LT(std::abs(test::cents(measured, c.to)), 20.0) << c.from << " -> " << c.to << ": " << measured;
  }
}

TEST(EngineOverlapAdd, StretchNeverLengthensABreath) {
  const std::vector<float> breath = toFloats(test::noise(10000, 0.5));
  const std::vector<float> pitch(breath.size() + 1, 0.0F);
  std::vector<float> longSpan(30000, 0.0F);
  const std::vector<float> longPitch(longSpan.size() + 1, 0.0F);
  // The 10000-sample breath is laid onto the last 10000 of 30000 samples, so it starts at 20000.
  psolaStretch(breath, pitch, longSpan, longPitch, 1, 44100.0F);
  const std::vector<int16_t> longOut = toInts(longSpan);
  EXPECT_EQ(energy(longOut, 0, 19800), 0.0);  // silent up to the breath, give or take half a frame
  EXPECT_GT(energy(longOut, 20000, 30000), 1e9);

  std::vector<float> shortSpan(5000, 0.0F);
  const std::vector<float> shortPitch(shortSpan.size() + 1, 0.0F);
  // A span shorter than the breath squeezes the breath instead, so both halves carry sound.
  psolaStretch(breath, pitch, shortSpan, shortPitch, 1, 44100.0F);
  const std::vector<int16_t> shortOut = toInts(shortSpan);
  EXPECT_GT(energy(shortOut, 0, 2500), 1e8);  // squeezed over the whole span
  EXPECT_GT(energy(shortOut, 2500, 5000), 1e8);
}

// ---- rendering one syllable ----

class EngineRenderNote : public ::testing::Test {
 protected:
  // The noise units are unvoiced, and "sa" has only 50 samples, less than one 100-sample unvoiced
  // period.
  void SetUp() override {
    test::VoiceFixture voice(folder);
    voice.add(test::syllableUnit("la", 220.0, 2000, 12000, 4000))
        .add(test::syllableUnit("ka", 220.0, 3000, 12000, 4000, 0.9))
        .add({"br", test::noise(10000, 0.3), 0, 10000, 0.0})
        .add({"sa", test::noise(50, 0.3), 0, 50, 0.0})
        .add(test::syllableUnit("a-l", 220.0, 0, 3000, 1000))
        .write();
    library = engineCreateVoice(voice.indexPath(), voice.voicePath());
    ASSERT_NE(library, nullptr);
  }

  const VoiceUnit& unit(const std::string& name) const { return test::unitNamed(*library, name); }

  // Renders `name` over `length` samples at 220 Hz and the given loudness.
  int32_t render(const std::string& name, int32_t length, std::vector<int16_t>& out, int32_t fadeIn = 0,
                 int32_t tail = 0, float loudness = 1.0F, const VoiceUnit* transition = nullptr) {
    // One contour value per 441 samples plus two spare, so 15000 samples get 36 frames covering
    // 15876.
    const std::size_t frames = static_cast<std::size_t>(length / 441 + 2);
    pitch.assign(frames, 220.0F);
    dynamics.assign(frames, loudness);
    // Every render uses a consonant of 1000 samples.
    const NoteRenderRequest request{*library, unit(name), 1000,   length,    pitch,
                                    dynamics, tail,       fadeIn, transition};
    return renderNote(request, out);
  }

  TempFolder folder;
  VoiceLibraryPtr library;
  std::vector<float> pitch;
  std::vector<float> dynamics;
};

// Rendering onto a buffer prefilled with 1000 shows where output is added (difference 1000) and
// where it replaces (difference 0). With 9000 of fade-in and 9000 of tail over 15000 samples,
// every sample is added.
TEST_F(EngineRenderNote, BodyReplacesWhileFadeInAndTailAddToWhatIsThere) {
  const struct {
    const char* name;
    int32_t fadeIn;
    int32_t tail;
  } cases[] = {{"no fades", 0, 0}, {"fade-in", 800, 0}, {"tail", 0, 1500}, {"both overlapping", 9000, 9000}};
  for (const auto& c : cases) {
    std::vector<int16_t> onSilence(15000, 0);
    std::vector<int16_t> onOld(15000, 1000);
    ASSERT_EQ(render("la", 15000, onSilence, c.fadeIn, c.tail), 1);
    ASSERT_EQ(render("la", 15000, onOld, c.fadeIn, c.tail), 1);
    for (int32_t k = 0; k < 15000; ++k) {
      const bool added = k < c.fadeIn || k >= 15000 - c.tail;
      ASSERT_NEAR(onOld[k] - onSilence[k], added ? 1000 : 0, 2) << c.name << " at " << k;
    }
  }
}

TEST_F(EngineRenderNote, TailFadesOutOntoSilence) {
  std::vector<int16_t> out(16000, 0);
  // The last 200 samples of the 4000-sample tail must fall below a fiftieth of the body's peak.
  ASSERT_EQ(render("la", 16000, out, 0, 4000), 1);
  const auto peak = [&](std::size_t from, std::size_t to) {
    return std::abs(*std::max_element(out.begin() + from, out.begin() + to,
                                      [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
  };
  EXPECT_GT(peak(6000, 10000), 5000);
  EXPECT_LT(peak(15800, 16000), peak(6000, 10000) / 50);
}

TEST_F(EngineRenderNote, LoudSamplesSaturateInsteadOfWrapping) {
  std::vector<int16_t> quiet(15000, 0);
  std::vector<int16_t> loud(15000, 0);
  ASSERT_EQ(render("ka", 15000, quiet, 0, 0, 0.5F), 1);
  // Loudness 8 drives the output past full scale, so both extremes must be reached exactly. Signs
  // are compared only where the quiet render exceeds 500, away from zero crossings.
  ASSERT_EQ(render("ka", 15000, loud, 0, 0, 8.0F), 1);
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
  EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);
  for (std::size_t k = 0; k < quiet.size(); ++k) {
    if (std::abs(quiet[k]) > 500) {
      ASSERT_EQ(quiet[k] > 0, loud[k] > 0) << "sign flipped at " << k;
    }
  }
}

TEST_F(EngineRenderNote, BreathsKeepTheirLengthAtTheEndOfTheSpan) {
  std::vector<int16_t> out(30000, 0);
  ASSERT_EQ(render("br", 30000, out), 1);
  // Same placement as the stretch test: silent until the breath's 10000 samples begin at 20000.
  EXPECT_EQ(energy(out, 0, 19800), 0.0);
  EXPECT_GT(energy(out, 20000, 30000), 1e9);
}

TEST_F(EngineRenderNote, ARecordingShorterThanOnePeriodRendersSilence) {
  std::vector<int16_t> out(5000, 0);
  ASSERT_EQ(render("sa", 5000, out), 1);
  EXPECT_EQ(energy(out, 0, out.size()), 0.0);
}

TEST_F(EngineRenderNote, WritesNothingBeyondTheDestination) {
  std::vector<int16_t> out(20000, 0);
  // The first render only fills the pitch and dynamics members that the request below reuses; the
  // span then exposes 5000 of the 20000 samples.
  const std::span<int16_t> shortDestination(out.data(), 5000);
  ASSERT_EQ(render("la", 15000, out, 0, 0), 1);
  std::fill(out.begin(), out.end(), int16_t{0});
  const NoteRenderRequest request{*library, unit("la"), 1000, 15000, pitch, dynamics, 0, 0, nullptr};
  ASSERT_EQ(renderNote(request, shortDestination), 1);
  EXPECT_GT(energy(out, 0, 5000), 0.0);
  EXPECT_EQ(energy(out, 5000, out.size()), 0.0);
}

TEST_F(EngineRenderNote, UnreadableRecordingsArePrinted) {
  // A negative byte offset makes only the transition unreadable. The note is still sung, and the
  // message is printed.
  VoiceUnit missingTransition = unit("a-l");
  missingTransition.byteOffset = -4;
  std::vector<int16_t> out(15000, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(render("la", 15000, out, 0, 1000, 1.0F, &missingTransition), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: cannot extract trans-wave from voice:a-l)\n");
  EXPECT_GT(energy(out, 0, out.size()), 0.0);  // sung without the transition

  // With the voice file removed, the syllable itself cannot be read either. Both messages print in
  // this order, renderNote returns -1 and the buffer keeps its 77s.
  std::filesystem::remove(folder.file("voice.n"));
  std::vector<int16_t> untouched(15000, 77);
  testing::internal::CaptureStdout();
  EXPECT_EQ(render("la", 15000, untouched, 0, 1000, 1.0F, &unit("a-l")), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error: cannot extract trans-wave from voice:a-l)\nError: cannot extract wave from voice:la)\n");
  EXPECT_EQ(untouched, std::vector<int16_t>(15000, 77));
}

TEST_F(EngineRenderNote, ATransitionJoinsTheEndOfTheSyllable) {
  const VoiceUnit& transition = unit("a-l");
  std::vector<int16_t> without(15000, 0);
  std::vector<int16_t> with(15000, 0);
  // Both renders use the same 1000-sample tail, so only the transition differs.
  ASSERT_EQ(render("la", 15000, without, 0, 1000), 1);
  ASSERT_EQ(render("la", 15000, with, 0, 1000, 1.0F, &transition), 1);
  EXPECT_NE(energy(with, 11000, 15000), energy(without, 11000, 15000));
  // The body before the joined part is the same recording.
  for (std::size_t k = 1000; k < 6000; k += 97) EXPECT_NEAR(with[k], without[k], 2) << k;
}

}  // namespace
}  // namespace engine
