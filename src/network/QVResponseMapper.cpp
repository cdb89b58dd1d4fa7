/*
 * Maps a JSON result onto the response the callbacks get. The mapping type is looked at only after
 * the string and no-class checks, and array results are mapped by the helper below. An object
 * result goes through the class's makeModel, and an empty model becomes an empty response.
 */
#include "network/QVResponseMapper.h"

#include <nlohmann/json.hpp>

namespace {

// Walks the array in order and skips anything it cannot map, so the result may be shorter than the
// input. Numbers, nulls, nested arrays, strings under a non-string class and objects whose
// makeModel fails are all dropped.
QVMappedResponse mapArray(const nlohmann::json& array, const QVMappedClass& mappedClass) {
  QVMappedResponse::Array elements;
  for (const auto& element : array) {
    if (element.is_object()) {
      if (auto model = mappedClass.makeModel(element)) elements.emplace_back(std::move(model));
    } else if (element.is_string() && mappedClass.isString()) {
      elements.emplace_back(QString::fromStdString(element.get<std::string>()));
    }
  }
  return QVMappedResponse(std::move(elements));
}

}  // namespace

QVMappedResponse QVResponseMapper::map(const nlohmann::json& result, const QVMappedClass& mappedClass,
                                       QVMappingType mappingType) {
  if (result.is_string()) return QVMappedResponse(QString::fromStdString(result.get<std::string>()));
  // This check comes before the mapping type, so with no class an array result gives an empty
  // response, not an empty array.
  if (mappedClass.isNone()) return {};
  if (mappingType == QVMappingTypeArray)
    return result.is_array() ? mapArray(result, mappedClass) : QVMappedResponse();
  if (!result.is_object()) return {};
  auto model = mappedClass.makeModel(result);
  return model ? QVMappedResponse(std::move(model)) : QVMappedResponse();
}
