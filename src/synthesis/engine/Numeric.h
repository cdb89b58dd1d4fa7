#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

// Truncates toward zero as a C cast does, but saturates values beyond the int32 range and reads NaN
// as 0, so that a degenerate division (x / 0, 0 / 0) gives a defined result.
inline int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Same for a value that is known to be far inside the range of int64 in practice.
inline int64_t truncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace engine
