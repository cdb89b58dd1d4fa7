// Any body the API server might send: decoding, the envelope and mapping
// into models must never crash, whatever the bytes. What decodes nests no
// deeper than the limit and holds no null member at any depth.

#include "model/QVSongModel.h"
#include "model/QVUserModel.h"
#include "network/QVAPIAnswer.h"
#include "network/QVResponseMapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Walks the tree with a stack of its own, so that the check itself never
// runs out of stack, and checks both rules on the way.
void requireBoundedAndWithoutNullMembers(const nlohmann::json& answer) {
  std::vector<std::pair<const nlohmann::json*, int>> pending{{&answer, 1}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    require(depth <= QVAPIAnswer::kDeepestNesting);
    for (const auto& element : *value) {
      if (value->is_object()) require(!element.is_null());
      if (element.is_structured()) pending.emplace_back(&element, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto answer = QVAPIAnswer::decode(body);
  if (!answer) return 0;
  requireBoundedAndWithoutNullMembers(*answer);
  if (QVAPIAnswer::failure(*answer)) return 0;
  const nlohmann::json result = QVAPIAnswer::result(*answer);
  for (const auto type : {QVMappingTypeObject, QVMappingTypeArray}) {
    QVResponseMapper::map(result, QVMappedClass::of<QVUserModel>(), type);
    QVResponseMapper::map(result, QVMappedClass::of<QVSongModel>(), type);
    QVResponseMapper::map(result, QVMappedClass::string(), type);
  }
  return 0;
}
