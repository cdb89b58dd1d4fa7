/*
 * Reads a mapped result in typed form. `text` gives a single text result, `texts` keeps the text
 * elements of an array, and `array` returns the stored vector or a shared empty one.
 */
#include "network/QVMappedResponse.h"

std::optional<QString> QVMappedResponse::text() const {
  const auto* text = std::get_if<QString>(&value_);
  return text ? std::optional<QString>(*text) : std::nullopt;
}

std::vector<QString> QVMappedResponse::texts() const {
  std::vector<QString> result;
  // Model elements are skipped, so a mixed array yields only its texts, in order.
  for (const Element& element : array()) {
    if (const auto* text = std::get_if<QString>(&element)) result.push_back(*text);
  }
  return result;
}

const QVMappedResponse::Array& QVMappedResponse::array() const {
  // The empty array is a function-local static, so the returned reference stays valid even when
  // there is no array.
  static const Array empty;
  const auto* array = std::get_if<Array>(&value_);
  return array ? *array : empty;
}
