#pragma once

// Percentiles of measured times, and one printed line of them.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace bench {

// The value below which `share` (0 to 1) of `values` lie.
inline double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// "what  p50 .. ms  p95 .. ms  max .. ms  (goal)" for times in milliseconds.
inline void report(const char* what, const std::vector<double>& values, const char* goal) {
  std::printf("%-36s p50 %.3f ms  p95 %.3f ms  max %.3f ms  (%s)\n", what, percentile(values, 0.5),
              percentile(values, 0.95), *std::max_element(values.begin(), values.end()), goal);
}

}  // namespace bench
