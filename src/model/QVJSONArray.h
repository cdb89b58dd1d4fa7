#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>

// A JSON array kept as it came, for model fields whose elements are not
// mapped. It sits behind a pointer so that the headers declaring such a field
// need only the JSON library's declarations; copies share the one array,
// which never changes.
class QVJSONArray {
 public:
  // `array` must be a JSON array.
  explicit QVJSONArray(nlohmann::json array);

  const nlohmann::json& json() const { return *array_; }
  std::size_t size() const;

  friend bool operator==(const QVJSONArray& a, const QVJSONArray& b);

 private:
  std::shared_ptr<const nlohmann::json> array_;
};
