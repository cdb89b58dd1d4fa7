/*
 * Renders one syllable. It reads the syllable's recording, may cross-fade a transition recording
 * into the recording's end, maps the consonant, vowel and release regions onto the output span,
 * and resynthesizes them with PSOLA to the note's pitch and loudness. renderNote runs the steps in
 * a fixed order: read the transition, read the unit, join, build segments, fill the source and
 * target contours, overlap-add, then write 16-bit output. RenderWorkspace carries every buffer
 * between the steps, so each helper reads what the step before it left there.
 */
#include "synthesis/engine/NoteRenderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "synthesis/engine/Lyrics.h"
#include "synthesis/engine/Numeric.h"
#include "synthesis/engine/Psola.h"
#include "synthesis/engine/SongScore.h"
#include "synthesis/engine/SqueezedFrames.h"

namespace engine {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

// A contour read past its end is silent.
float frameValue(std::span<const float> contour, int64_t frame) {
  return frame >= 0 && frame < static_cast<int64_t>(contour.size()) ? contour[static_cast<std::size_t>(frame)]
                                                                    : 0.0F;
}

int16_t saturate(double value) {
  // Values are clamped to the int16 range, so 40000 becomes 32767 and -40000 becomes -32768.
  const int32_t whole = truncateToInt32(value);
  return static_cast<int16_t>(
      std::clamp<int32_t>(whole, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

Segment mapRange(int32_t sourceBegin, int32_t sourceEnd, int32_t destinationBegin, int32_t destinationEnd) {
  // Converts begin/end pairs into begin/length pairs: (10, 30, 0, 50) gives {10, 20, 0, 50}.
  return {sourceBegin, sourceEnd - sourceBegin, destinationBegin, destinationEnd - destinationBegin};
}

// The transition recording, read before the unit's own; false (printed) when it cannot be read.
bool readTransitionWave(const NoteRenderRequest& request, RenderWorkspace& workspace) {
  const VoiceUnit& transition = *request.transition;
  workspace.transitionWave.resize(static_cast<std::size_t>(std::max(0, transition.sampleCount)));
  if (workspace.reader.read(request.library, transition.byteOffset, transition.byteLength,
                            workspace.transitionWave) != 1) {
    std::printf("Error: cannot extract trans-wave from voice:%s)\n", transition.unitName.c_str());
    return false;
  }
  return true;
}

// Moves the transition to the unit's pitch and level and cross-fades it into the unit's end.
void joinTransition(const NoteRenderRequest& request, RenderWorkspace& workspace) {
  std::vector<float>& wave = workspace.transitionWave;
  std::vector<float>& unitSamples = workspace.unitSamples;
  const auto m = static_cast<int32_t>(wave.size());
  const int32_t h = m / 2;
  // The transition is moved from its own f0 to the unit's f0, so the join does not jump in pitch.
  psolaShiftPitch(wave, 1, request.transition->f0, kRate, request.unit.f0, workspace.psola);

  const auto n = static_cast<int32_t>(unitSamples.size());
  float unitPeak = 0.0F;
  // unitPeak is the highest value in the unit's last h + 100 samples, never index 0; wavePeak is
  // the highest in the transition's first quarter. With m = 800, these are unit samples n-500..n-1
  // and wave samples 1..199.
  for (int32_t k = std::max(1, n - h - 100); k < n; ++k) unitPeak = std::max(unitPeak, unitSamples[k]);
  float wavePeak = 0.0F;
  for (int32_t k = 1; k < h / 2; ++k) wavePeak = std::max(wavePeak, wave[k]);
  // The level is matched only when both peaks are positive; a silent or all-negative stretch
  // leaves the transition unscaled.
  if (unitPeak > 0.0F && wavePeak > 0.0F) {
    const float gain = unitPeak / wavePeak;
    for (float& sample : wave) sample *= gain;
  }

  applyFades(unitSamples, 0, m, workspace.psola.tables);
  applyFades(wave, m, 0, workspace.psola.tables);
  // The wave is added onto the unit's last min(m, n) samples: with m = 800 and n = 500, only the
  // wave's first 500 samples land, covering the whole unit.
  const int32_t overlap = std::min(m, n);
  for (int32_t k = 0; k < overlap; ++k) unitSamples[n - overlap + k] += wave[k];
}

void fillSourcePitch(const VoiceUnit& unit, int32_t n, bool breath, std::vector<float>& pitch) {
  // Holds n + 1 values. A breath stays at 0 Hz throughout. A voiced onset has f0 from sample 0,
  // and any other onset only from consonantEnd on, clamped to 0..n+1.
  pitch.assign(static_cast<std::size_t>(n) + 1, 0.0F);
  if (breath) return;
  const bool voicedOnset = isVoicedOnsetClass(onsetClass(unit.unitName));
  const int32_t from = voicedOnset ? 0 : std::clamp(unit.consonantEnd, 0, n + 1);
  std::fill(pitch.begin() + from, pitch.end(), unit.f0);
}

void fillRun(std::vector<float>& values, int32_t from, int32_t to, float value) {
  std::fill(values.begin() + from, values.begin() + to, value);
}

// targetF0 and targetDyn: pitch and loudness per sample of the span.
void fillTargetContours(const NoteRenderRequest& request, int32_t length, bool breath,
                        RenderWorkspace& workspace) {
  const int32_t c = request.consonantLength;
  const auto size = static_cast<std::size_t>(length) + 1;
  std::vector<float>& f0 = workspace.targetF0;
  std::vector<float>& dynamics = workspace.targetDynamics;
  f0.assign(size, 0.0F);
  if (breath) {
    // Breaths keep their own loudness and have no pitch.
    dynamics.assign(size, 1.0F);
    return;
  }
  dynamics.resize(size);
  const bool voicedOnset = isVoicedOnsetClass(onsetClass(request.unit.unitName));
  const SqueezedFrames frames(length, c);
  // Dynamics, and the pitch too for voiced onsets, are filled in runs from k to frames.runEnd,
  // each run taking the contour value at frames.at(k), across all length + 1 samples.
  for (int32_t k = 0; k <= length;) {
    const int32_t end = frames.runEnd(k, length + 1);
    const int64_t frame = frames.at(k);
    fillRun(dynamics, k, end, frameValue(request.dynamicsContour, frame));
    if (voicedOnset) fillRun(f0, k, end, frameValue(request.pitchContour, frame));
    k = end;
  }
  if (!voicedOnset) {
    // The pitch starts at the consonant's end, frame by frame.
    const int64_t last = int64_t{length} - c;
    // Sample c + i takes frame i / kSamplesPerFrame, so frames count from the beat. A negative c
    // starts i at -c, so writing begins at index 0. Samples before c keep 0 Hz.
    for (int64_t i = std::max(0, -c); i <= last;) {
      const int64_t frame = i / kSamplesPerFrame;
      const int64_t end = std::min(last + 1, (frame + 1) * kSamplesPerFrame);
      fillRun(f0, static_cast<int32_t>(c + i), static_cast<int32_t>(c + end),
              frameValue(request.pitchContour, frame));
      i = end;
    }
  }
}

// Writes the rendered span: fade-in added, body replaced, tail faded out and added.
void writeSpan(const RenderWorkspace& workspace, int32_t length, int32_t fadeIn, int32_t tail,
               WindowTables& tables, std::span<int16_t> destination) {
  const std::vector<float>& span = workspace.spanSamples;
  const std::vector<float>& dynamics = workspace.targetDynamics;
  const auto writable = static_cast<int32_t>(std::min<std::size_t>(destination.size(), span.size()));
  const auto scaled = [&](int32_t k, double weight) {
    const auto weighted = static_cast<float>(span[k] * weight);
    return static_cast<double>(weighted * dynamics[k]) * 32767.0;
  };
  if (fadeIn >= 1 && length >= 1) {
    const std::span<const double> cosines = tables.halfCosine(fadeIn);
    for (int32_t k = 0; k < std::min(fadeIn, writable); ++k) {
      // The fade-in weight is 1 - (v + 1)/2 for each table value v, the mirror of the tail's (v +
      // 1)/2; the result is added onto what is already there.
      const double weight = 1.0 - (cosines[k] + 1.0) / 2.0;
      destination[k] = saturate(scaled(k, weight) + destination[k]);
    }
  }
  // The body between the fade-in and the tail replaces the destination: with length 1000, fadeIn
  // 100 and tail 200, it covers samples 100..799.
  for (int32_t k = std::max(0, fadeIn); k < std::min(length - tail, writable); ++k) {
    destination[k] = saturate(static_cast<double>(span[k] * dynamics[k]) * 32767.0);
  }
  // The tail starts at length - tail, or at 0 when the tail is longer than the span, and is faded
  // and added onto the destination.
  const int32_t fadeOutStart = std::max(length - tail, 0);
  const std::span<const double> cosines = tables.halfCosine(tail);
  for (int32_t k = 0; k < length - fadeOutStart && fadeOutStart + k < writable; ++k) {
    const double weight = (cosines[k] + 1.0) / 2.0;
    destination[fadeOutStart + k] =
        saturate(scaled(fadeOutStart + k, weight) + destination[fadeOutStart + k]);
  }
}

}  // namespace

int32_t renderNote(const NoteRenderRequest& request, std::span<int16_t> destination) {
  // Without a caller's workspace, the buffers and the reader last for this one note only.
  RenderWorkspace workspace;
  return renderNote(request, destination, workspace);
}

int32_t renderNote(const NoteRenderRequest& request, std::span<int16_t> destination,
                   RenderWorkspace& workspace) {
  const VoiceUnit& unit = request.unit;
  const int32_t length = std::max(0, request.spanLength);
  const int32_t c = request.consonantLength;
  const bool breath = isBreathUnit(unit.unitName);

  // Marks outside the recording (a broken index) are held to its ends.
  const int32_t n = std::max(0, unit.sampleCount);
  const int32_t consonantEnd = std::clamp(unit.consonantEnd, 0, n);
  const int32_t vowelEnd = std::clamp(unit.vowelEnd, 0, n);
  // The release is the part of the recording after vowelEnd. When the span after the consonant is
  // shorter than the recording after consonantEnd, the release shrinks by that ratio. With n =
  // 10000, consonantEnd 2000, vowelEnd 8000 and length - c = 4000, the release is 2000 × 4000/8000
  // = 1000.
  int32_t release = n - vowelEnd;
  if (length - c < n - consonantEnd) {
    release = truncateToInt32(static_cast<float>(release) *
                              (static_cast<float>(length - c) / static_cast<float>(n - consonantEnd)));
  }

  // A transition that cannot be read is dropped, and the unit is rendered alone; breaths never
  // take a transition.
  const bool joined = request.transition != nullptr && !breath && readTransitionWave(request, workspace);
  workspace.unitSamples.resize(static_cast<std::size_t>(n));
  if (workspace.reader.read(request.library, unit.byteOffset, unit.byteLength, workspace.unitSamples) != 1) {
    std::printf("Error: cannot extract wave from voice:%s)\n", unit.unitName.c_str());
    return -1;
  }
  if (joined) joinTransition(request, workspace);

  // Consonant, vowel and release (the release split where a transition was joined) onto the span.
  std::array<Segment, 4> segments{mapRange(0, consonantEnd, 0, c),
                                  mapRange(consonantEnd, vowelEnd, c, length - release)};
  // Three segments by default: the consonant onto [0, c), the vowel onto [c, length - release),
  // and the release onto the rest.
  std::size_t segmentCount = 3;
  if (joined) {
    // With a transition, the release splits at e = max(n - h, vowelEnd). The part before e ends q
    // = min(tailLength, release) samples early, and the joined part from e on fills the last q
    // samples.
    const auto h = static_cast<int32_t>(workspace.transitionWave.size() / 2);
    const int32_t e = std::max(n - h, vowelEnd);
    const int32_t q = std::min(request.tailLength, release);
    segments[2] = mapRange(vowelEnd, e, length - release, length - q);
    segments[3] = mapRange(e, n, length - q, length);
    segmentCount = 4;
  } else {
    segments[2] = mapRange(vowelEnd, n, length - release, length);
  }

  fillSourcePitch(unit, n, breath, workspace.sourceF0);
  fillTargetContours(request, length, breath, workspace);
  workspace.spanSamples.assign(static_cast<std::size_t>(length), 0.0F);
  // Breaths are stretched whole without segments; every other unit is overlap-added segment by
  // segment.
  if (breath) {
    psolaStretch(workspace.unitSamples, workspace.sourceF0, workspace.spanSamples, workspace.targetF0, 1,
                 kRate, workspace.psola);
  } else {
    psolaOverlapAdd(workspace.unitSamples, workspace.sourceF0, workspace.spanSamples, workspace.targetF0, 1,
                    std::span(segments.data(), segmentCount), kRate, workspace.psola);
  }
  writeSpan(workspace, length, request.fadeInLength, request.tailLength, workspace.psola.tables, destination);
  return 1;
}

}  // namespace engine
