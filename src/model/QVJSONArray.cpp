#include "model/QVJSONArray.h"

#include <nlohmann/json.hpp>

QVJSONArray::QVJSONArray(nlohmann::json array)
    : array_(std::make_shared<const nlohmann::json>(std::move(array))) {}

std::size_t QVJSONArray::size() const { return array_->size(); }

bool operator==(const QVJSONArray& a, const QVJSONArray& b) {
  // Copies share one array, so a pointer match settles equality before the deep JSON comparison.
  return a.array_ == b.array_ || *a.array_ == *b.array_;
}
