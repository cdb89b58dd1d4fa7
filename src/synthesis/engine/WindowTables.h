#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace engine {

// Window and fade curves computed once per length and reused for a whole synthesis, so that the
// overlap-add and the fades look their weights up instead of calling cos for every sample. The
// entries equal the per-sample formulas exactly, so what is sung does not change. A table stays
// valid until the next look-up.
class WindowTables {
 public:
  // Hamming weights 0.54 - 0.46 cos(2πk / (2·half - 1)) of a frame of 2·half samples.
  std::span<const double> hamming(int64_t half);
  // cos(πk / length) for k = 0 .. length - 1: the raised-cosine fades.
  std::span<const double> halfCosine(int64_t length);

 private:
  using Tables = std::unordered_map<int64_t, std::vector<double>>;
  std::span<const double> lookUp(Tables& tables, int64_t length, double (*entry)(int64_t k, int64_t length));

  Tables hamming_;
  Tables halfCosine_;
  std::size_t entries_ = 0;
};

}  // namespace engine
