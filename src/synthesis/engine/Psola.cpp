#include "synthesis/engine/Psola.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "synthesis/engine/Numeric.h"

namespace engine {
namespace {

constexpr float kUnvoicedBelowHz = 50.0F;
constexpr int64_t kUnvoicedPeriod = 100;

// Period in samples at position x. At least one sample, so that the marks always move forward
// even for a pitch above the sample rate.
int64_t periodAt(std::span<const float> pitch, int64_t x, int32_t step, float sampleRate) {
  const auto index = static_cast<std::size_t>(x / step);
  const float hz = index < pitch.size() ? pitch[index] : 0.0F;
  if (!(hz > kUnvoicedBelowHz)) return kUnvoicedPeriod;
  return std::max<int64_t>(1, truncateToInt32(sampleRate / hz));
}

std::vector<int64_t> analysisMarks(int64_t length, std::span<const float> pitch, int32_t step,
                                   float sampleRate) {
  std::vector<int64_t> marks;
  for (int64_t x = periodAt(pitch, 0, step, sampleRate); x < length;
       x += periodAt(pitch, x, step, sampleRate)) {
    marks.push_back(x);
  }
  return marks;
}

// Hamming weights of a frame of 2·half samples, kept while consecutive frames share a size.
class HammingWindow {
 public:
  const std::vector<double>& weights(int64_t half) {
    if (half != half_) {
      half_ = half;
      const auto size = static_cast<std::size_t>(2 * half);
      weights_.resize(size);
      const double denominator = static_cast<double>(2 * half - 1);
      for (std::size_t k = 0; k < size; ++k) {
        weights_[k] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / denominator);
      }
    }
    return weights_;
  }

 private:
  int64_t half_ = -1;
  std::vector<double> weights_;
};

int64_t sourcePosition(int64_t mark, const Segment& segment) {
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
  if (step < 1 || segments.empty()) return;
  const auto sourceLength = static_cast<int64_t>(source.size());
  const auto destinationLength = static_cast<int64_t>(destination.size());
  const std::vector<int64_t> marks = analysisMarks(sourceLength, sourcePitch, step, sampleRate);
  if (marks.empty()) return;

  HammingWindow window;
  std::size_t segment = 0;
  std::size_t analysis = 0;
  int64_t mark = 0;
  // Marks before the first segment have no source: a stretched breath leaves the span before it silent.
  const int64_t firstDestination = segments.front().destinationStart;
  while (mark < destinationLength) {
    mark += periodAt(destinationPitch, mark, step, sampleRate);
    if (mark < firstDestination) continue;
    while (segment + 1 < segments.size() &&
           mark > int64_t{segments[segment].destinationStart} + segments[segment].destinationLength) {
      ++segment;
    }
    const int64_t wanted = sourcePosition(mark, segments[segment]);
    while (analysis + 1 < marks.size() && marks[analysis + 1] < wanted) ++analysis;

    const int64_t centre = marks[analysis];
    int64_t half = analysis == 0 ? marks[0] : marks[analysis] - marks[analysis - 1];
    if (centre + half > sourceLength) half = sourceLength - 1 - centre;
    if (half < 1) continue;
    const std::vector<double>& weights = window.weights(half);
    for (int64_t k = 0; k < 2 * half; ++k) {
      const int64_t target = mark - half + k;
      if (target < 0 || target >= destinationLength) continue;
      destination[static_cast<std::size_t>(target)] += static_cast<float>(
          source[static_cast<std::size_t>(centre - half + k)] * weights[static_cast<std::size_t>(k)]);
    }
  }
}

void psolaShiftPitch(std::span<float> buffer, int32_t step, float sourcePitch, float sampleRate,
                     float targetPitch) {
  if (step < 1) return;
  const std::size_t entries = buffer.size() / static_cast<std::size_t>(step) + 1;
  const std::vector<float> from(entries, sourcePitch);
  const std::vector<float> to(entries, targetPitch);
  std::vector<float> shifted(buffer.size(), 0.0F);
  const auto length = static_cast<int32_t>(buffer.size());
  const Segment whole{0, length, 0, length};
  psolaOverlapAdd(buffer, from, shifted, to, step, std::span(&whole, 1), sampleRate);
  std::copy(shifted.begin(), shifted.end(), buffer.begin());
}

void psolaStretch(std::span<const float> source, std::span<const float> sourcePitch,
                  std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                  float sampleRate) {
  const auto sourceLength = static_cast<int32_t>(source.size());
  const auto destinationLength = static_cast<int32_t>(destination.size());
  const Segment segment = destinationLength > sourceLength
                              ? Segment{0, sourceLength, destinationLength - sourceLength, sourceLength}
                              : Segment{0, sourceLength, 0, destinationLength};
  psolaOverlapAdd(source, sourcePitch, destination, destinationPitch, step, std::span(&segment, 1),
                  sampleRate);
}

void applyFades(std::span<float> buffer, int32_t fadeInLength, int32_t fadeOutLength) {
  const auto length = static_cast<int64_t>(buffer.size());
  const int64_t fadeOut = std::clamp<int64_t>(fadeOutLength, 0, length);
  for (int64_t k = 0; k < fadeOut; ++k) {
    const double angle = std::numbers::pi * static_cast<float>(k) / static_cast<float>(fadeOut);
    buffer[static_cast<std::size_t>(length - fadeOut + k)] *=
        static_cast<float>((std::cos(angle) + 1.0) / 2.0);
  }
  const int64_t fadeIn = std::clamp<int64_t>(fadeInLength, 0, length);
  for (int64_t k = 0; k < fadeIn; ++k) {
    const double angle = std::numbers::pi * static_cast<float>(k) / static_cast<float>(fadeIn);
    buffer[static_cast<std::size_t>(k)] *= static_cast<float>(1.0 - (std::cos(angle) + 1.0) / 2.0);
  }
}

}  // namespace engine
