// Any body the API server might send: decoding, the envelope and mapping
// into models must never crash, whatever the bytes.

#include "model/QVUserModel.h"
#include "network/QVAPIAnswer.h"
#include "network/QVResponseMapper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto answer = QVAPIAnswer::decode(body);
  if (!answer) return 0;
  if (QVAPIAnswer::failure(*answer)) return 0;
  const nlohmann::json result = QVAPIAnswer::result(*answer);
  for (const auto type : {QVMappingTypeObject, QVMappingTypeArray}) {
    QVResponseMapper::map(result, QVMappedClass::of<QVUserModel>(), type);
    QVResponseMapper::map(result, QVMappedClass::string(), type);
  }
  return 0;
}
