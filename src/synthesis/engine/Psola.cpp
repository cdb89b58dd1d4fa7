/*
 * Resamples float sample spans by pitch-synchronous overlap-add and applies fades. Analysis marks
 * are placed one source period apart. Synthesis marks then walk the destination by its own pitch,
 * and each is mapped through its segment to a source position. The analysis mark at or before that
 * position supplies a Hamming-windowed frame, which is added around the synthesis mark. Pitch
 * shift and stretch only build constant pitch arrays or one segment, then call the overlap-add.
 * The overloads taking a workspace overwrite its marks and shift buffers.
 */
#include "synthesis/engine/Psola.h"

#include <algorithm>
#include <vector>

#include "synthesis/engine/Numeric.h"

namespace engine {
namespace {

constexpr float kUnvoicedBelowHz = 50.0F;
constexpr int64_t kUnvoicedPeriod = 100;

// Period in samples at position x. At least one sample, so that the marks always move forward
// even for a pitch above the sample rate.
int64_t periodAt(std::span<const float> pitch, int64_t x, int32_t step, float sampleRate) {
  // An x beyond the pitch array reads 0 Hz and a NaN fails the test below, so both give the
  // unvoiced period. At 44100 Hz, 220 Hz gives trunc(200.45) = 200 samples.
  const auto index = static_cast<std::size_t>(x / step);
  const float hz = index < pitch.size() ? pitch[index] : 0.0F;
  if (!(hz > kUnvoicedBelowHz)) return kUnvoicedPeriod;
  return std::max<int64_t>(1, truncateToInt32(sampleRate / hz));
}

void findAnalysisMarks(int64_t length, std::span<const float> pitch, int32_t step, float sampleRate,
                       std::vector<int64_t>& marks) {
  // Marks start one period in, not at 0, and strictly increase; a source no longer than that first
  // period leaves the list empty.
  marks.clear();
  for (int64_t x = periodAt(pitch, 0, step, sampleRate); x < length;
       x += periodAt(pitch, x, step, sampleRate)) {
    marks.push_back(x);
  }
}

// Scales the first `count` samples by w(cos(πk / count)), each weight taken to single precision.
template <typename Weight>
void scaleByHalfCosine(float* samples, int64_t count, WindowTables& tables, Weight weight) {
  const std::span<const double> cosines = tables.halfCosine(count);
  for (int64_t k = 0; k < count; ++k) {
    samples[k] *= static_cast<float>(weight(cosines[static_cast<std::size_t>(k)]));
  }
}

int64_t sourcePosition(int64_t mark, const Segment& segment) {
  // With segment {0, 1000, 500, 2000}, mark 1500 maps to 1000 / 2000 * 1000 + 0 = 500. A zero
  // destination length divides by zero, and truncateToInt32 turns the resulting infinity or NaN
  // into a saturated value or 0.
  const float position = static_cast<float>(mark - segment.destinationStart) /
                             static_cast<float>(segment.destinationLength) *
                             static_cast<float>(segment.sourceLength) +
                         static_cast<float>(segment.sourceStart);
  return truncateToInt32(position);
}

}  // namespace

void psolaOverlapAdd(std::span<const float> source, std::span<const float> sourcePitch,
                     std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                     std::span<const Segment> segments, float sampleRate) {
  PsolaWorkspace workspace;
  psolaOverlapAdd(source, sourcePitch, destination, destinationPitch, step, segments, sampleRate, workspace);
}

void psolaOverlapAdd(std::span<const float> source, std::span<const float> sourcePitch,
                     std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                     std::span<const Segment> segments, float sampleRate, PsolaWorkspace& workspace) {
  // periodAt divides by step, so a step below 1 must not reach it.
  if (step < 1 || segments.empty()) return;
  const auto sourceLength = static_cast<int64_t>(source.size());
  const auto destinationLength = static_cast<int64_t>(destination.size());
  std::vector<int64_t>& marks = workspace.marks;
  findAnalysisMarks(sourceLength, sourcePitch, step, sampleRate, marks);
  if (marks.empty()) return;

  // Both indices only move forward, so a later mark mapping to an earlier source position reuses
  // the current analysis mark instead of going back.
  std::size_t segment = 0;
  std::size_t analysis = 0;
  int64_t mark = 0;
  // Marks before the first segment have no source: a stretched breath leaves the span before it silent.
  const int64_t firstDestination = segments.front().destinationStart;
  while (mark < destinationLength) {
    // The period is added before the mark is used, so the first frame lands one destination period
    // in. A mark pushed past the end gets an empty copy range before the loop exits.
    mark += periodAt(destinationPitch, mark, step, sampleRate);
    if (mark < firstDestination) continue;
    // A mark past the last segment stays with it, and its source position is extrapolated beyond
    // that segment's span.
    while (segment + 1 < segments.size() &&
           mark > int64_t{segments[segment].destinationStart} + segments[segment].destinationLength) {
      ++segment;
    }
    const int64_t wanted = sourcePosition(mark, segments[segment]);
    while (analysis + 1 < marks.size() && marks[analysis + 1] < wanted) ++analysis;

    const int64_t centre = marks[analysis];
    int64_t half = analysis == 0 ? marks[0] : marks[analysis] - marks[analysis - 1];
    // The half width is the period ending at the centre; for the first mark it is marks[0], so
    // that frame starts at source sample 0. Near the source end the frame is cut so it stays
    // inside the source, and a centre at sourceLength - 2 or later leaves half below 1, so the
    // frame is skipped.
    if (centre + half > sourceLength) half = sourceLength - 1 - centre;
    if (half < 1) continue;
    const std::span<const double> weights = workspace.tables.hamming(half);
    // Only the part of the frame that lands inside the destination is added.
    const int64_t first = std::max<int64_t>(0, half - mark);
    const int64_t end = std::min<int64_t>(2 * half, destinationLength - mark + half);
    const int64_t from = centre - half;
    const int64_t to = mark - half;
    for (int64_t k = first; k < end; ++k) {
      destination[static_cast<std::size_t>(to + k)] += static_cast<float>(
          source[static_cast<std::size_t>(from + k)] * weights[static_cast<std::size_t>(k)]);
    }
  }
}

void psolaShiftPitch(std::span<float> buffer, int32_t step, float sourcePitch, float sampleRate,
                     float targetPitch) {
  PsolaWorkspace workspace;
  psolaShiftPitch(buffer, step, sourcePitch, sampleRate, targetPitch, workspace);
}

void psolaShiftPitch(std::span<float> buffer, int32_t step, float sourcePitch, float sampleRate,
                     float targetPitch, PsolaWorkspace& workspace) {
  if (step < 1) return;
  // One entry more than size / step, so index x / step is inside the arrays for every x below the
  // size.
  const std::size_t entries = buffer.size() / static_cast<std::size_t>(step) + 1;
  workspace.shiftFrom.assign(entries, sourcePitch);
  workspace.shiftTo.assign(entries, targetPitch);
  // The overlap-add reads the input while it writes, so the result goes to a separate zeroed
  // buffer and is copied back over the input afterwards.
  workspace.shifted.assign(buffer.size(), 0.0F);
  const auto length = static_cast<int32_t>(buffer.size());
  // One identity segment: positions are kept and only the period spacing changes.
  const Segment whole{0, length, 0, length};
  psolaOverlapAdd(buffer, workspace.shiftFrom, workspace.shifted, workspace.shiftTo, step,
                  std::span(&whole, 1), sampleRate, workspace);
  std::copy(workspace.shifted.begin(), workspace.shifted.end(), buffer.begin());
}

void psolaStretch(std::span<const float> source, std::span<const float> sourcePitch,
                  std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                  float sampleRate) {
  PsolaWorkspace workspace;
  psolaStretch(source, sourcePitch, destination, destinationPitch, step, sampleRate, workspace);
}

void psolaStretch(std::span<const float> source, std::span<const float> sourcePitch,
                  std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                  float sampleRate, PsolaWorkspace& workspace) {
  const auto sourceLength = static_cast<int32_t>(source.size());
  const auto destinationLength = static_cast<int32_t>(destination.size());
  // A longer destination gets the source at its end with unchanged length, and marks before
  // destinationLength - sourceLength are skipped, so that span keeps its previous content.
  // Otherwise the whole source is squeezed into the destination.
  const Segment segment = destinationLength > sourceLength
                              ? Segment{0, sourceLength, destinationLength - sourceLength, sourceLength}
                              : Segment{0, sourceLength, 0, destinationLength};
  psolaOverlapAdd(source, sourcePitch, destination, destinationPitch, step, std::span(&segment, 1),
                  sampleRate, workspace);
}

void applyFades(std::span<float> buffer, int32_t fadeInLength, int32_t fadeOutLength) {
  WindowTables tables;
  applyFades(buffer, fadeInLength, fadeOutLength, tables);
}

void applyFades(std::span<float> buffer, int32_t fadeInLength, int32_t fadeOutLength, WindowTables& tables) {
  const auto length = static_cast<int64_t>(buffer.size());
  // Both lengths are clamped to [0, size], and where the fades overlap a sample gets both weights.
  // For a count of 4 the fade-out weights are 1, 0.854, 0.5 and 0.146, never reaching 0; the
  // fade-in uses 0, 0.146, 0.5 and 0.854.
  const int64_t fadeOut = std::clamp<int64_t>(fadeOutLength, 0, length);
  scaleByHalfCosine(buffer.data() + (length - fadeOut), fadeOut, tables,
                    [](double cosine) { return (cosine + 1.0) / 2.0; });
  const int64_t fadeIn = std::clamp<int64_t>(fadeInLength, 0, length);
  scaleByHalfCosine(buffer.data(), fadeIn, tables, [](double cosine) { return 1.0 - (cosine + 1.0) / 2.0; });
}

}  // namespace engine
