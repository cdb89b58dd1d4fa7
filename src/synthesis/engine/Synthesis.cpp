#include "synthesis/engine/Synthesis.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "synthesis/engine/Lyrics.h"
#include "synthesis/engine/NoteRenderer.h"
#include "synthesis/engine/Numeric.h"

namespace engine {
namespace {

// What pass 1 settles for one unit of the score.
struct UnitPlan {
  int64_t renderStart = 0;      // where rendering starts in the output
  int64_t renderLength = 0;     // samples up to the next unit's start
  int32_t consonantLength = 0;  // consonant samples moved in front of the beat
  std::string initial;
  std::string tail;               // tail phoneme of the final, names transitions
  int32_t continuationCount = 0;  // "-" units right after the syllable
  VoiceUnit selectedUnit;
};

int32_t continuationsAfter(const std::vector<std::string>& names, std::size_t i) {
  int32_t count = 0;
  while (i + 1 + count < names.size() && isContinuationUnit(names[i + 1 + count])) ++count;
  return count;
}

int64_t spanOfContinuations(const std::vector<UnitPlan>& plans, std::size_t i, int32_t count) {
  int64_t total = 0;
  for (int32_t j = 1; j <= count; ++j) total += plans[i + j].renderLength;
  return total;
}

// Hands finished stretches to the score's callback, never outside the sample buffer.
class StretchWriter {
 public:
  explicit StretchWriter(SongScore& score) : score_(score) {}

  void start() const { call(nullptr, 0, 0); }
  // Positions and lengths are converted from ticks separately, so the closing rest can reach a frame
  // past the buffer: stretches and positions stop at its end.
  void deliver(int64_t begin, int64_t count, int64_t position) const {
    const int64_t first = std::clamp<int64_t>(begin, 0, score_.sampleCount);
    const int64_t last = std::clamp<int64_t>(begin + count, first, score_.sampleCount);
    call(score_.samples.data() + first, static_cast<int32_t>(last - first),
         static_cast<int32_t>(std::min<int64_t>(position, score_.sampleCount)));
  }
  void finish() const { call(nullptr, 0, score_.sampleCount); }

 private:
  void call(const int16_t* samples, int32_t count, int32_t position) const {
    if (score_.writeCallback) score_.writeCallback(samples, count, position, score_.sampleCount);
  }
  SongScore& score_;
};

class SongSynthesizer {
 public:
  SongSynthesizer(SongScore& score, RenderWorkspace& workspace)
      : score_(score), plans_(score.unitNames.size()), workspace_(workspace) {}

  void planTiming();
  void render();

 private:
  void planSyllable(std::size_t i);
  void renderSyllable(std::size_t i, int64_t& position, int32_t& carriedTail);

  SongScore& score_;
  std::vector<UnitPlan> plans_;
  RenderWorkspace& workspace_;
};

void SongSynthesizer::planTiming() {
  const std::vector<std::string>& names = score_.unitNames;
  for (std::size_t i = 0; i < names.size(); ++i) {
    plans_[i].renderStart = score_.unitStart[i];
    // Every unit spans up to the next one's start (never backwards, for notes out of order).
    plans_[i].renderLength =
        i + 1 < names.size() ? std::max<int64_t>(0, int64_t{score_.unitStart[i + 1]} - score_.unitStart[i])
                             : int64_t{score_.unitLength[i]};
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!isSilenceUnit(names[i]) && !isContinuationUnit(names[i])) planSyllable(i);
  }
}

void SongSynthesizer::planSyllable(std::size_t i) {
  UnitPlan& plan = plans_[i];
  std::string final;
  splitSyllable(score_.unitNames[i], plan.initial, final);
  plan.tail = final;
  finalTailPhoneme(final, plan.tail);
  plan.continuationCount = continuationsAfter(score_.unitNames, i);

  // A held syllable is chosen for the mean pitch and the whole length of its notes.
  const int32_t k = plan.continuationCount;
  float pitchSum = 0.0F;
  for (int32_t j = 0; j <= k; ++j) pitchSum += static_cast<float>(score_.unitPitch[i + j]);
  const int32_t targetNote = truncateToInt32(pitchSum / static_cast<float>(k + 1));
  const int64_t targetLength = plan.renderLength + spanOfContinuations(plans_, i, k);
  if (selectVoiceUnit(*score_.voice, score_.unitNames[i], targetNote, truncateToInt32(targetLength),
                      plan.selectedUnit) == 0) {
    score_.unitNames[i] = "sp";  // no recording: sung as a pause
    return;
  }

  // The consonant moves in front of the beat, taking at most part of the unit before.
  int32_t c = std::max(
      0, truncateToInt32(static_cast<float>(plan.selectedUnit.consonantEnd) * score_.consonantScale[i]));
  UnitPlan& previous = plans_[i - 1];
  const double limit = isSilenceUnit(score_.unitNames[i - 1])
                           ? 0.7 * static_cast<double>(previous.renderLength)
                           : 0.3 * static_cast<double>(previous.renderLength - previous.consonantLength);
  if (c > limit) c = std::max(0, truncateToInt32(limit));
  plan.consonantLength = c;
  previous.renderLength -= c;
  plan.renderStart -= c;
  plan.renderLength += c;
}

void SongSynthesizer::render() {
  const StretchWriter writer(score_);
  writer.start();
  int64_t position = 0;
  int32_t carriedTail = 0;
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    const std::string& name = score_.unitNames[i];
    if (isSilenceUnit(name)) {
      // Continuation notes of a syllable that became a pause belong to the rest, so the vocal keeps
      // its timing.
      const int64_t held = spanOfContinuations(plans_, i, continuationsAfter(score_.unitNames, i));
      const UnitPlan& rest = plans_[i];
      position = rest.renderStart + rest.renderLength + held;
      writer.deliver(rest.renderStart - carriedTail, rest.renderLength + held + carriedTail, position);
      carriedTail = 0;
    } else if (!isContinuationUnit(name)) {
      renderSyllable(i, position, carriedTail);
    }
  }
  if (position < score_.sampleCount) writer.finish();
}

void SongSynthesizer::renderSyllable(std::size_t i, int64_t& position, int32_t& carriedTail) {
  const UnitPlan& plan = plans_[i];
  const int32_t k = plan.continuationCount;
  int64_t length = plan.renderLength + spanOfContinuations(plans_, i, k);
  const std::size_t next = i + static_cast<std::size_t>(k) + 1;
  int32_t tail = 0;
  VoiceUnit transition;
  bool transitionFound = false;
  if (isSilenceUnit(score_.unitNames[next])) {
    // The release is held back and goes out with the rest.
    const auto s = static_cast<float>(plan.selectedUnit.sampleCount);
    tail = truncateToInt32(static_cast<float>(length) *
                           ((s - static_cast<float>(plan.selectedUnit.vowelEnd)) / s));
    tail = static_cast<int32_t>(std::clamp<int64_t>(tail, 0, length));
  } else {
    const std::string transitionName = plan.tail + "-" + plans_[next].initial;
    transitionFound =
        selectVoiceUnit(*score_.voice, transitionName, score_.unitPitch[i + k], 0, transition) > 0;
    tail = std::max(
        0, truncateToInt32(score_.overlapScale[next] * static_cast<float>(plans_[next].consonantLength)));
    length += tail;
  }

  const int64_t beatFrame = (plan.consonantLength + plan.renderStart) / kSamplesPerFrame;
  const auto contourFrom = static_cast<std::size_t>(std::clamp<int64_t>(beatFrame, 0, score_.frameCount));
  const auto spanFrom =
      static_cast<std::size_t>(std::clamp<int64_t>(plan.renderStart, 0, score_.sampleCount));
  const NoteRenderRequest request{*score_.voice,
                                  plan.selectedUnit,
                                  plan.consonantLength,
                                  truncateToInt32(static_cast<double>(length)),
                                  std::span<const float>(score_.f0Contour).subspan(contourFrom),
                                  std::span<const float>(score_.dynamicsContour).subspan(contourFrom),
                                  tail,
                                  carriedTail,
                                  transitionFound ? &transition : nullptr};
  // A syllable whose samples cannot be read leaves its span as it was.
  renderNote(request, std::span<int16_t>(score_.samples).subspan(spanFrom), workspace_);

  position += length - tail;
  StretchWriter(score_).deliver(plan.renderStart, length - tail, position);
  carriedTail = tail;
}

// Every per-unit array has one entry per unit and the buffers have their stated sizes.
bool isConsistent(const SongScore& score) {
  const std::size_t units = score.unitNames.size();
  return std::cmp_equal(score.unitCount, units) && score.unitStart.size() == units &&
         score.unitLength.size() == units && score.unitPitch.size() == units &&
         score.overlapScale.size() == units && score.consonantScale.size() == units &&
         std::cmp_equal(score.samples.size(), score.sampleCount) &&
         std::cmp_equal(score.f0Contour.size(), score.frameCount) &&
         std::cmp_equal(score.dynamicsContour.size(), score.frameCount);
}

bool beginsAndEndsWithRest(const SongScore& score) {
  return !score.unitNames.empty() && isSilenceUnit(score.unitNames.front()) &&
         isSilenceUnit(score.unitNames.back());
}

}  // namespace

int32_t synthesizeSong(SongScore& score) {
  RenderWorkspace workspace;
  return synthesizeSong(score, workspace);
}

int32_t synthesizeSong(SongScore& score, RenderWorkspace& workspace) {
  if (score.voice == nullptr || !isConsistent(score) || !beginsAndEndsWithRest(score)) {
    StretchWriter(score).finish();
    return -1;
  }
  SongSynthesizer synthesizer(score, workspace);
  synthesizer.planTiming();
  synthesizer.render();
  // A voice file replaced before the next synthesis must be read anew.
  workspace.reader.close();
  return 1;
}

int32_t engineSynthesize(SongScore* score) { return score == nullptr ? -1 : synthesizeSong(*score); }

int32_t selectVoiceUnit(const VoiceLibrary& library, std::string_view name, int32_t targetNote,
                        int32_t targetLength, VoiceUnit& chosen) {
  // Every recording of the name is considered, however many the library holds.
  std::vector<const VoiceUnit*> candidates;
  for (const VoiceUnit& unit : library.units) {
    if (unit.unitName == name) candidates.push_back(&unit);
  }
  if (candidates.empty()) return 0;
  const VoiceUnit* best = candidates.front();
  float bestCost = 999999.0F;
  for (const VoiceUnit* candidate : candidates) {
    const auto estimate = static_cast<float>(12.0 * std::log2(candidate->f0 / 440.0) + 69.0 - 12.0);
    const double semitones = std::trunc(static_cast<double>(estimate) - targetNote);
    const double lengthDifference =
        std::abs(static_cast<double>(candidate->sampleCount) - static_cast<double>(targetLength));
    const auto cost = static_cast<float>(lengthDifference / 44100.0 * 3.0 + std::abs(semitones) * 10.0);
    if (cost < bestCost) {
      bestCost = cost;
      best = candidate;
    }
  }
  chosen = *best;
  return static_cast<int32_t>(candidates.size());
}

}  // namespace engine
