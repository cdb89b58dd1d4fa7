#pragma once

#include <algorithm>
#include <cstdint>

#include "synthesis/engine/Numeric.h"

namespace engine {

// The contour frame that each sample of a span reads: the contours from the beat on are squeezed
// over the whole span, consonant included. The frame only ever moves one way as k grows, so the
// samples reading one frame form a run, found by search instead of computing every sample's frame.
class SqueezedFrames {
 public:
  SqueezedFrames(int32_t length, int32_t consonantLength)
      : scale_(static_cast<float>(length + 1 - consonantLength)), divisor_(static_cast<float>(length + 1)) {}

  int64_t at(int32_t k) const {
    const float scaled = scale_ * (static_cast<float>(k) / divisor_);
    return truncateToInt32(scaled / 441.0);
  }

  // The first sample after k, at most `end`, that reads another frame than k.
  int32_t runEnd(int32_t k, int32_t end) const {
    const int64_t frame = at(k);
    int32_t low = k;  // reads `frame`
    int32_t high = k + 1;
    for (int64_t step = 1; high < end && at(high) == frame; step *= 2) {
      low = high;
      high = static_cast<int32_t>(std::min<int64_t>(end, low + step));
    }
    while (high - low > 1) {
      const int32_t middle = low + (high - low) / 2;
      (at(middle) == frame ? low : high) = middle;
    }
    return high;
  }

 private:
  float scale_;
  float divisor_;
};

}  // namespace engine
