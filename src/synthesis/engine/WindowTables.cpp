#include "synthesis/engine/WindowTables.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Fades of long tails have lengths of their own; past this many entries the tables start afresh so
// that a long song cannot make them grow without bound.
constexpr std::size_t kMostEntries = std::size_t{1} << 21;

double hammingWeight(int64_t k, int64_t size) {
  return 0.54 -
         0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size - 1));
}

double halfCosineEntry(int64_t k, int64_t length) {
  return std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(length));
}

}  // namespace

std::span<const double> WindowTables::hamming(int64_t half) {
  return lookUp(hamming_, 2 * half, hammingWeight);
}

std::span<const double> WindowTables::halfCosine(int64_t length) {
  return lookUp(halfCosine_, length, halfCosineEntry);
}

std::span<const double> WindowTables::lookUp(Tables& tables, int64_t length,
                                             double (*entry)(int64_t k, int64_t length)) {
  if (length <= 0) return {};
  if (const auto found = tables.find(length); found != tables.end()) return found->second;
  const auto size = static_cast<std::size_t>(length);
  if (entries_ + size > kMostEntries) {
    hamming_.clear();
    halfCosine_.clear();
    entries_ = 0;
  }
  std::vector<double> table(size);
  for (int64_t k = 0; k < length; ++k) table[static_cast<std::size_t>(k)] = entry(k, length);
  entries_ += size;
  return tables.emplace(length, std::move(table)).first->second;
}

}  // namespace engine
